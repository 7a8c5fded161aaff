#include "KestioLibraries/ProjectInfo.h"

namespace kestio {

Json toJson(const ProjectSubtitleInfo &info)
{
    Json json = Json::object();
    json["text"] = info.text;
    json["from"] = info.from;
    json["to"] = info.to;
    return json;
}

Json toJson(const ProjectInfo &info)
{
    Json json = Json::object();
    json["id"] = info.id;
    json["revision"] = info.revision;
    json["duration"] = info.duration;
    json["outputDuration"] = info.outputDuration;
    Json subtitles = Json::array();
    for (const ProjectSubtitleInfo &subtitle : info.subtitles) {
        subtitles.push_back(toJson(subtitle));
    }
    json["subtitles"] = std::move(subtitles);
    if (info.musicName) {
        json["musicName"] = *info.musicName;
    }
    return json;
}

Json toJson(const ProjectFrameInfo &info)
{
    Json json = Json::object();
    json["id"] = info.id;
    json["requestedSourceTime"] = info.requestedSourceTime;
    json["actualSourceTime"] = info.actualSourceTime;
    json["path"] = info.path;
    return json;
}

Json toJson(const ProjectExportInfo &info)
{
    Json json = Json::object();
    json["id"] = info.id;
    json["revision"] = info.revision;
    json["path"] = info.path;
    return json;
}

ProjectSubtitleInfo projectSubtitleInfoFromJson(const Json &json)
{
    json::requireObject(json, "subtitle");
    return ProjectSubtitleInfo{json::readString(json, "text"),
                               json::readDouble(json, "from"),
                               json::readDouble(json, "to")};
}

ProjectInfo projectInfoFromJson(const Json &json)
{
    json::requireObject(json, "project");
    ProjectInfo info;
    info.id = json::readString(json, "id");
    info.revision = json::readString(json, "revision");
    info.duration = json::readDouble(json, "duration");
    info.outputDuration = json::readDouble(json, "outputDuration");
    for (const Json &subtitle :
         json::requireArray(json::requireMember(json, "subtitles"), "subtitles")) {
        info.subtitles.push_back(projectSubtitleInfoFromJson(subtitle));
    }
    info.musicName = json::readOptionalString(json, "musicName");
    return info;
}

ProjectFrameInfo projectFrameInfoFromJson(const Json &json)
{
    json::requireObject(json, "frame");
    return ProjectFrameInfo{json::readString(json, "id"),
                            json::readDouble(json, "requestedSourceTime"),
                            json::readDouble(json, "actualSourceTime"),
                            json::readString(json, "path")};
}

ProjectExportInfo projectExportInfoFromJson(const Json &json)
{
    json::requireObject(json, "export");
    return ProjectExportInfo{json::readString(json, "id"),
                             json::readString(json, "revision"),
                             json::readString(json, "path")};
}

} // namespace kestio
