#include "RecordingDocuments.h"

#include <KestioDomain/ReferenceDate.h>

namespace kestio::detail {

namespace {

std::int64_t readVersion(const Json &object)
{
    return json::toInteger(json::requireMember(object, "version"),
                           std::numeric_limits<std::int64_t>::min(),
                           std::numeric_limits<std::int64_t>::max(),
                           "version");
}

std::chrono::system_clock::time_point readDate(const Json &object, std::string_view key)
{
    return dateFromReferenceSeconds(json::readDouble(object, key));
}

} // namespace

std::chrono::system_clock::time_point documentDate(std::chrono::system_clock::time_point date)
{
    return dateFromReferenceSeconds(secondsSinceReferenceDate(date));
}

std::optional<std::int64_t> probeDocumentVersion(std::string_view text)
{
    try {
        const Json document = parseJson(text);
        return readVersion(json::requireObject(document, "document"));
    } catch (const JsonError &) {
        return std::nullopt;
    }
}

HeaderDocument decodeHeader(std::string_view text)
{
    const Json parsed = parseJson(text);
    const Json &object = json::requireObject(parsed, "recording.json");
    HeaderDocument document;
    document.version = readVersion(object);
    document.recordedAt = readDate(object, "recordedAt");
    document.duration = json::readDouble(object, "duration");
    if (const Json *selection = json::member(object, "sessionSelection")) {
        document.sessionSelection = recordingSelectionFromJson(*selection);
    }
    document.wasInterrupted = json::readOptionalBool(object, "wasInterrupted");
    return document;
}

EditDocument decodeEdit(std::string_view text)
{
    const Json parsed = parseJson(text);
    const Json &object = json::requireObject(parsed, "edit.json");
    EditDocument document;
    document.version = readVersion(object);
    document.name = json::readOptionalString(object, "name");
    document.updatedAt = readDate(object, "updatedAt");
    document.decisions = editDecisionsFromJson(json::requireMember(object, "decisions"));
    return document;
}

EvidenceDocument decodeEvidence(std::string_view text)
{
    const Json parsed = parseJson(text);
    const Json &object = json::requireObject(parsed, "evidence.json");
    EvidenceDocument document;
    document.version = readVersion(object);
    document.evidence = takeEvidenceFromJson(json::requireMember(object, "evidence"));
    return document;
}

std::string encode(const HeaderDocument &document)
{
    Json object = Json::object();
    object["version"] = document.version;
    object["recordedAt"] = json::fromDouble(secondsSinceReferenceDate(document.recordedAt));
    object["duration"] = json::fromDouble(document.duration);
    if (document.sessionSelection) {
        object["sessionSelection"] = toJson(*document.sessionSelection);
    }
    if (document.wasInterrupted) {
        object["wasInterrupted"] = *document.wasInterrupted;
    }
    return writeJson(object);
}

std::string encode(const EditDocument &document)
{
    Json object = Json::object();
    object["version"] = document.version;
    if (document.name) {
        object["name"] = *document.name;
    }
    object["updatedAt"] = json::fromDouble(secondsSinceReferenceDate(document.updatedAt));
    object["decisions"] = toJson(document.decisions);
    return writeJson(object);
}

std::string encode(const EvidenceDocument &document)
{
    Json object = Json::object();
    object["version"] = document.version;
    object["evidence"] = toJson(document.evidence);
    return writeJson(object);
}

} // namespace kestio::detail
