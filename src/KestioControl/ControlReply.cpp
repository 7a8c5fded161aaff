#include "KestioControl/ControlReply.h"

#include "ControlJson.h"

#include <KestioControl/ControlRequest.h>

#include <limits>

namespace kestio {

using detail::ControlJson;

namespace {

// A "version" that is an integer of the signed 64-bit range, or nothing.
std::optional<std::int64_t> integerVersion(const ControlJson &value)
{
    if (!value.is_number_integer()) {
        return std::nullopt;
    }
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(v);
    }
    return value.get<std::int64_t>();
}

std::optional<ControlFailure> readFailureObject(const ControlJson &value)
{
    if (!value.is_object()) {
        return std::nullopt;
    }
    const auto code = value.find("code");
    const auto message = value.find("message");
    const auto recovery = value.find("recovery");
    if (code == value.end() || !code->is_string() || message == value.end()
        || !message->is_string()) {
        return std::nullopt;
    }
    std::optional<std::string> recoveryText;
    if (recovery != value.end() && !recovery->is_null()) {
        if (!recovery->is_string()) {
            return std::nullopt;
        }
        recoveryText = recovery->get<std::string>();
    }
    return ControlFailure(code->get<std::string>(), message->get<std::string>(), recoveryText);
}

ControlReply successEnvelope(const ControlJson &result)
{
    ControlJson envelope = ControlJson::object();
    envelope["version"] = ControlRequest::kProtocolVersion;
    envelope["ok"] = true;
    envelope["result"] = result;
    return ControlReply::decode(detail::writeControlJson(envelope));
}

} // namespace

ControlReply::ControlReply(std::string data, std::optional<ControlFailure> error)
    : m_data(std::move(data))
    , m_error(std::move(error))
{}

ControlReply ControlReply::success(const nlohmann::ordered_json &result)
{
    return successEnvelope(result);
}

ControlReply ControlReply::successObject(const nlohmann::ordered_json &object)
{
    if (!object.is_object()) {
        throw ControlEncodingError("A reply object must be a JSON object.");
    }
    return successEnvelope(object);
}

ControlReply ControlReply::failure(const ControlFailure &failure)
{
    ControlJson error = ControlJson::object();
    error["code"] = failure.code();
    error["message"] = failure.message();
    if (failure.recovery()) {
        error["recovery"] = *failure.recovery();
    }
    ControlJson envelope = ControlJson::object();
    envelope["version"] = ControlRequest::kProtocolVersion;
    envelope["ok"] = false;
    envelope["error"] = std::move(error);
    try {
        return {detail::writeControlJson(envelope), failure};
    } catch (const ControlEncodingError &) {
        return {std::string(kFallbackFailure), failure};
    }
}

ControlReply ControlReply::failureFor(const std::exception &error)
{
    if (const auto *failure = dynamic_cast<const ControlFailure *>(&error)) {
        return ControlReply::failure(*failure);
    }
    return ControlReply::failure(ControlFailure("command_failed", error.what()));
}

ControlReply ControlReply::failureFor(std::exception_ptr error)
{
    try {
        std::rethrow_exception(std::move(error));
    } catch (const std::exception &e) {
        return failureFor(e);
    } catch (...) {
        return ControlReply::failure(
            ControlFailure("command_failed", "The operation could not be completed."));
    }
}

ControlReply ControlReply::decode(std::string_view bytes)
{
    if (bytes.size() > ControlRequest::kMaxMessageSize) {
        throw ControlFailure::malformedMessage();
    }
    const std::optional<ControlJson> parsed = detail::parseControlJson(bytes);
    if (!parsed || !parsed->is_object()) {
        throw ControlFailure::malformedMessage();
    }
    const auto versionIt = parsed->find("version");
    const auto okIt = parsed->find("ok");
    if (versionIt == parsed->end() || okIt == parsed->end() || !okIt->is_boolean()) {
        throw ControlFailure::malformedMessage();
    }
    const std::optional<std::int64_t> version = integerVersion(*versionIt);
    if (!version) {
        throw ControlFailure::malformedMessage();
    }
    const bool hasResult = parsed->contains("result");
    std::optional<ControlFailure> error;
    if (const auto errorIt = parsed->find("error");
        errorIt != parsed->end() && !errorIt->is_null()) {
        error = readFailureObject(*errorIt);
        if (!error) {
            throw ControlFailure::malformedMessage();
        }
    }
    if (*version != ControlRequest::kProtocolVersion) {
        throw ControlFailure::incompatibleVersion();
    }
    const bool ok = okIt->get<bool>();
    if (ok != hasResult || ok == error.has_value()) {
        throw ControlFailure::malformedMessage();
    }
    return {std::string(bytes), std::move(error)};
}

} // namespace kestio
