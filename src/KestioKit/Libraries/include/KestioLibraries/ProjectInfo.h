#pragma once

#include <KestioDomain/Json.h>

#include <optional>
#include <string>
#include <vector>

// The results of the project commands, sent to agents unchanged as the result of a success
// reply. Plain values; their JSON keys come in the order declared here, an absent music name
// is no key at all, and each reads back from that form (JsonError otherwise).
namespace kestio {

// One subtitle as the decisions store it, over a half-open range of source seconds.
struct ProjectSubtitleInfo
{
    std::string text;
    double from = 0;
    double to = 0;

    friend bool operator==(const ProjectSubtitleInfo &, const ProjectSubtitleInfo &) = default;
};

// A recording's edit state: "project.inspect", "project.edit" and "project.music".
struct ProjectInfo
{
    std::string id; // upper-case UUID text
    std::string revision;
    double duration = 0;       // the take's
    double outputDuration = 0; // the edited movie's
    std::vector<ProjectSubtitleInfo> subtitles;
    std::optional<std::string> musicName;

    friend bool operator==(const ProjectInfo &, const ProjectInfo &) = default;
};

// A still written by "project.frame".
struct ProjectFrameInfo
{
    std::string id;
    double requestedSourceTime = 0;
    double actualSourceTime = 0;
    std::string path;

    friend bool operator==(const ProjectFrameInfo &, const ProjectFrameInfo &) = default;
};

// A movie or GIF written by "project.export".
struct ProjectExportInfo
{
    std::string id;
    std::string revision;
    std::string path;

    friend bool operator==(const ProjectExportInfo &, const ProjectExportInfo &) = default;
};

Json toJson(const ProjectSubtitleInfo &info);
Json toJson(const ProjectInfo &info);
Json toJson(const ProjectFrameInfo &info);
Json toJson(const ProjectExportInfo &info);

ProjectSubtitleInfo projectSubtitleInfoFromJson(const Json &json);
ProjectInfo projectInfoFromJson(const Json &json);
ProjectFrameInfo projectFrameInfoFromJson(const Json &json);
ProjectExportInfo projectExportInfoFromJson(const Json &json);

} // namespace kestio
