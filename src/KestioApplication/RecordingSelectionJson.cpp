#include <KestioApplication/RecordingSelection.h>

namespace kestio {

Json toJson(const RecordingPrimary &primary)
{
    return std::visit(
        [](const auto &payload) {
            using Payload = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<Payload, RecordingPrimary::Window>) {
                return json::makeCase("window", Json{{"_0", payload.windowID}});
            } else if constexpr (std::is_same_v<Payload, RecordingPrimary::Application>) {
                return json::makeCase("application", Json{{"_0", payload.processID}});
            } else {
                return json::makeCase("display", Json{{"_0", payload.displayID}});
            }
        },
        primary.value);
}

RecordingPrimary recordingPrimaryFromJson(const Json &json)
{
    const json::EnumCase found = json::readCase(json, {"window", "application", "display"});
    const Json &number = json::payloadValue(*found.payload, 0);
    switch (found.index) {
    case 0:
        return RecordingPrimary::window(json::toInt<std::uint32_t>(number, "window"));
    case 1:
        return RecordingPrimary::application(json::toInt<std::int32_t>(number, "application"));
    default:
        return RecordingPrimary::display(json::toInt<std::uint32_t>(number, "display"));
    }
}

Json toJson(const RecordingSelection &selection)
{
    Json json = Json::object();
    json["primary"] = toJson(selection.primary);
    json["displayID"] = selection.displayID;
    if (selection.additionalAppPID) {
        json["additionalAppPID"] = *selection.additionalAppPID;
    }
    if (selection.expectedOwnerPID) {
        json["expectedOwnerPID"] = *selection.expectedOwnerPID;
    }
    if (selection.expectedBundleIdentifier) {
        json["expectedBundleIdentifier"] = *selection.expectedBundleIdentifier;
    }
    return json;
}

namespace {

std::optional<std::int32_t> readOptionalPID(const Json &object, std::string_view key)
{
    if (const Json *value = json::member(object, key)) {
        return json::toInt<std::int32_t>(*value, key);
    }
    return std::nullopt;
}

} // namespace

RecordingSelection recordingSelectionFromJson(const Json &json)
{
    json::requireObject(json, "RecordingSelection");
    RecordingSelection selection;
    selection.primary = recordingPrimaryFromJson(json::requireMember(json, "primary"));
    selection.displayID =
        json::toInt<std::uint32_t>(json::requireMember(json, "displayID"), "displayID");
    selection.additionalAppPID = readOptionalPID(json, "additionalAppPID");
    selection.expectedOwnerPID = readOptionalPID(json, "expectedOwnerPID");
    selection.expectedBundleIdentifier = json::readOptionalString(json, "expectedBundleIdentifier");
    return selection;
}

} // namespace kestio
