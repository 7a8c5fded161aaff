#include <KestioApplication/RecordingID.h>

namespace kestio {

std::optional<RecordingID> RecordingID::fromFolderName(std::string_view text)
{
    if (const std::optional<Uuid> uuid = Uuid::parse(text)) {
        return RecordingID(*uuid);
    }
    return std::nullopt;
}

Json toJson(const RecordingID &id)
{
    Json json = Json::object();
    json["rawValue"] = json::fromUuid(id.rawValue());
    return json;
}

RecordingID recordingIDFromJson(const Json &json)
{
    json::requireObject(json, "RecordingID");
    return RecordingID(json::toUuid(json::requireMember(json, "rawValue"), "rawValue"));
}

} // namespace kestio
