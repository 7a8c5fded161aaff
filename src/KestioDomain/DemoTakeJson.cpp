#include "KestioDomain/DemoTake.h"

namespace kestio {

namespace {

template<typename T, typename Write>
Json arrayOf(const std::vector<T> &values, Write write)
{
    Json array = Json::array();
    for (const T &value : values) {
        array.push_back(write(value));
    }
    return array;
}

template<typename Read>
auto readArray(const Json &object, std::string_view key, Read read)
{
    std::vector<decltype(read(std::declval<const Json &>()))> values;
    for (const Json &element : json::requireArray(json::requireMember(object, key), key)) {
        values.push_back(read(element));
    }
    return values;
}

} // namespace

Json toJson(const KeyCue &cue)
{
    Json json = Json::object();
    json["time"] = cue.time;
    json["label"] = cue.label;
    return json;
}

KeyCue keyCueFromJson(const Json &json)
{
    json::requireObject(json, "KeyCue");
    return {json::readDouble(json, "time"), json::readString(json, "label")};
}

Json toJson(const TakeEvidence &evidence)
{
    Json json = Json::object();
    json["cues"] = arrayOf(evidence.cues, [](const KeyCue &c) { return toJson(c); });
    json["interactions"] =
        arrayOf(evidence.interactions, [](const InteractionSample &s) { return toJson(s); });
    json["wasInterrupted"] = evidence.wasInterrupted;
    json["browserViewports"] = arrayOf(evidence.browserViewports,
                                       [](const BrowserViewportSample &s) { return toJson(s); });
    json["browserOnDisplay"] = evidence.browserOnDisplay;
    return json;
}

TakeEvidence takeEvidenceFromJson(const Json &json)
{
    json::requireObject(json, "TakeEvidence");
    TakeEvidence evidence;
    evidence.cues = readArray(json, "cues", keyCueFromJson);
    evidence.interactions = readArray(json, "interactions", interactionSampleFromJson);
    evidence.wasInterrupted = json::readBool(json, "wasInterrupted");
    evidence.browserViewports = readArray(json, "browserViewports", browserViewportSampleFromJson);
    evidence.browserOnDisplay = json::readBool(json, "browserOnDisplay");
    return evidence;
}

} // namespace kestio
