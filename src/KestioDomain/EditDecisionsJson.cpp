#include "KestioDomain/EditDecisions.h"

namespace kestio {

namespace {

template<typename T>
Json arrayOf(const std::vector<T> &values)
{
    Json array = Json::array();
    for (const T &value : values) {
        array.push_back(toJson(value));
    }
    return array;
}

template<typename Read>
auto readElements(const Json &array, std::string_view key, Read read)
{
    std::vector<decltype(read(std::declval<const Json &>()))> values;
    for (const Json &element : json::requireArray(array, key)) {
        values.push_back(read(element));
    }
    return values;
}

TimeRange rangeFromJson(const Json &json)
{
    return json::toRange(json, "deletions");
}

} // namespace

Json toJson(const EditDecisions &decisions)
{
    Json json = Json::object();
    json["appearance"] = toJson(decisions.appearance);
    json["zoomScale"] = decisions.zoomScale;
    if (decisions.speedSections) {
        json["speedSections"] = arrayOf(*decisions.speedSections);
    }
    json["zoomSegments"] = arrayOf(decisions.zoomSegments);
    json["subtitles"] = arrayOf(decisions.subtitles);
    Json deletions = Json::array();
    for (const TimeRange &range : decisions.deletions) {
        deletions.push_back(json::fromRange(range));
    }
    json["deletions"] = std::move(deletions);
    if (decisions.musicFile) {
        json["musicFile"] = *decisions.musicFile;
    }
    json["originalAudio"] = decisions.originalAudio;
    return json;
}

EditDecisions editDecisionsFromJson(const Json &json)
{
    json::requireObject(json, "EditDecisions");
    // Member by member in a fixed order, so the first bad member names the failure.
    MovieAppearance appearance = movieAppearanceFromJson(json::requireMember(json, "appearance"));
    const double zoomScale = json::readDouble(json, "zoomScale");
    auto zoomSegments = readElements(json::requireMember(json, "zoomSegments"),
                                     "zoomSegments",
                                     zoomSegmentFromJson);
    auto subtitles =
        readElements(json::requireMember(json, "subtitles"), "subtitles", subtitleSegmentFromJson);
    auto deletions =
        readElements(json::requireMember(json, "deletions"), "deletions", rangeFromJson);
    std::optional<std::string> musicFile = json::readOptionalString(json, "musicFile");
    std::optional<std::vector<SpeedSection>> speedSections;
    if (const Json *found = json::member(json, "speedSections")) {
        speedSections = readElements(*found, "speedSections", speedSectionFromJson);
    }
    const double originalAudio = json::readOptionalDouble(json, "originalAudio").value_or(1);
    return EditDecisions(std::move(appearance),
                         zoomScale,
                         std::move(zoomSegments),
                         std::move(subtitles),
                         std::move(deletions),
                         std::move(musicFile),
                         std::move(speedSections),
                         originalAudio);
}

} // namespace kestio
