#include "ControlJson.h"

#include <KestioControl/ControlReply.h>
#include <KestioJson/JsonText.h>

namespace kestio::detail {

std::string writeControlJson(const ControlJson &value)
{
    try {
        return writeJsonText(value, JsonTextKeyOrder::Declared, JsonTextInvalidUtf8::Refuse);
    } catch (const JsonTextError &e) {
        if (e.fault() == JsonTextFault::BinaryValue) {
            throw ControlEncodingError("Unable to encode binary data as JSON.");
        }
        throw ControlEncodingError(e.what());
    }
}

std::optional<ControlJson> parseControlJson(std::string_view text)
{
    try {
        return parseJsonText(text);
    } catch (const JsonTextError &) {
        return std::nullopt;
    }
}

} // namespace kestio::detail
