#pragma once

#include <KestioControl/ControlFailure.h>

#include <nlohmann/json.hpp>

#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace kestio {

// The outcome of one request: the exact bytes of its envelope and, for a failure
// reply, the failure it reports. Made only by the factories below; a receiver passes
// `data` on unchanged and never writes a reply again from its fields. Pure, usable on
// any thread.
class ControlReply
{
public:
    // The envelope written when a failure cannot be encoded (94 bytes).
    static constexpr std::string_view kFallbackFailure =
        R"({"version":1,"ok":false,"error":{"code":"internal_error","message":"Unable to encode error."}})";

    const std::string &data() const noexcept { return m_data; }
    const std::optional<ControlFailure> &error() const noexcept { return m_error; }

    // {"version":1,"ok":true,"result":<result>}, read back like a received reply, so
    // a text over the size limit throws "malformed_message". A result that cannot be
    // written (a non-finite number, invalid UTF-8) throws ControlEncodingError.
    static ControlReply success(const nlohmann::ordered_json &result);
    // The same for a result assembled as an object; anything else throws
    // ControlEncodingError.
    static ControlReply successObject(const nlohmann::ordered_json &object);

    // Never fails: falls back to kFallbackFailure, keeping `failure` as the error.
    static ControlReply failure(const ControlFailure &failure);
    // A ControlFailure unchanged; any other error as "command_failed" with its text.
    static ControlReply failureFor(const std::exception &error);
    static ControlReply failureFor(std::exception_ptr error);

    // Checks the size on the raw bytes, reads the head and the shape; keeps the bytes.
    static ControlReply decode(std::string_view bytes);

private:
    ControlReply(std::string data, std::optional<ControlFailure> error);

    std::string m_data;
    std::optional<ControlFailure> m_error;
};

// A value that the control writer cannot put into JSON text.
class ControlEncodingError : public std::exception
{
public:
    explicit ControlEncodingError(std::string message)
        : m_message(std::move(message))
    {}
    const char *what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

} // namespace kestio
