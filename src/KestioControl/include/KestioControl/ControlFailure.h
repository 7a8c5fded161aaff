#pragma once

#include <exception>
#include <iosfwd>
#include <optional>
#include <string>

namespace kestio {

// A failure of the control channel, and the error type of everything in KestioControl:
// a snake-case code, one sentence for the user or agent, and an optional hint. Its
// description (what()) is the message. A plain value, usable on any thread.
class ControlFailure : public std::exception
{
public:
    ControlFailure(std::string code,
                   std::string message,
                   std::optional<std::string> recovery = std::nullopt);

    const std::string &code() const noexcept { return m_code; }
    const std::string &message() const noexcept { return m_message; }
    const std::optional<std::string> &recovery() const noexcept { return m_recovery; }
    const char *what() const noexcept override { return m_message.c_str(); }

    friend bool operator==(const ControlFailure &a, const ControlFailure &b)
    {
        return a.m_code == b.m_code && a.m_message == b.m_message && a.m_recovery == b.m_recovery;
    }

    // A refused argument: "invalid_arguments" with the help recovery.
    static ControlFailure usage(std::string message);

    // "malformed_message", the answer to every text that is not a readable envelope.
    static ControlFailure malformedMessage();
    // "incompatible_version", for a request or reply of another protocol version.
    static ControlFailure incompatibleVersion();

    // What the session bus said about a failed call: the D-Bus error name (a local
    // failure carries the name the transport gives it), the errno and the text.
    struct TransportError
    {
        std::string name;
        int errorNumber = 0;
        std::string message;
    };

    // The one table from bus errors to the channel's codes.
    static ControlFailure transport(const TransportError &error);

private:
    std::string m_code;
    std::string m_message;
    std::optional<std::string> m_recovery;
};

// Debug output for tests and assertions.
void PrintTo(const ControlFailure &failure, std::ostream *out);

} // namespace kestio
