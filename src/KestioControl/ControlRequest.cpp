#include "KestioControl/ControlRequest.h"

#include "ControlJson.h"

#include <KestioControl/ControlFailure.h>
#include <KestioControl/ControlReply.h>

#include <limits>
#include <ostream>

namespace kestio {

using detail::ControlJson;

ControlRequest::ControlRequest(std::string name, std::map<std::string, std::string> values)
    : command(std::move(name))
    , arguments(std::move(values))
{}

std::string ControlRequest::encoded() const
{
    validate();
    ControlJson object = ControlJson::object();
    object["version"] = version;
    object["command"] = command;
    ControlJson args = ControlJson::object();
    for (const auto &[name, value] : arguments) {
        args[name] = value;
    }
    object["arguments"] = std::move(args);
    std::string text;
    try {
        text = detail::writeControlJson(object);
    } catch (const ControlEncodingError &) {
        // Only text that is not UTF-8 gets here; sending it repaired would name another
        // file than the caller meant.
        throw ControlFailure::malformedMessage();
    }
    if (text.size() > kMaxMessageSize) {
        throw ControlFailure::malformedMessage();
    }
    return text;
}

ControlRequest ControlRequest::decode(std::string_view bytes)
{
    if (bytes.size() > kMaxMessageSize) {
        throw ControlFailure::malformedMessage();
    }
    const std::optional<ControlJson> parsed = detail::parseControlJson(bytes);
    if (!parsed || !parsed->is_object()) {
        throw ControlFailure::malformedMessage();
    }
    const auto version = parsed->find("version");
    const auto command = parsed->find("command");
    const auto args = parsed->find("arguments");
    // Exact types: 1.0 is not an integer version, and an unsigned value beyond the
    // signed range does not fit.
    if (version == parsed->end() || !version->is_number_integer()
        || (version->is_number_unsigned()
            && version->get<std::uint64_t>()
                   > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        || command == parsed->end() || !command->is_string() || args == parsed->end()
        || !args->is_object()) {
        throw ControlFailure::malformedMessage();
    }
    ControlRequest request;
    request.version = version->is_number_unsigned()
                          ? static_cast<std::int64_t>(version->get<std::uint64_t>())
                          : version->get<std::int64_t>();
    request.command = command->get<std::string>();
    for (auto it = args->begin(); it != args->end(); ++it) {
        if (!it.value().is_string()) {
            throw ControlFailure::malformedMessage();
        }
        request.arguments.emplace(it.key(), it.value().get<std::string>());
    }
    request.validate();
    return request;
}

void PrintTo(const ControlRequest &request, std::ostream *out)
{
    *out << "ControlRequest{" << request.version << ", " << request.command << ", {";
    bool first = true;
    for (const auto &[name, value] : request.arguments) {
        *out << (first ? "" : ", ") << name << ": \"" << value << "\"";
        first = false;
    }
    *out << "}}";
}

} // namespace kestio
