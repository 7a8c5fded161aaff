#include "KestioAppCore/AgentCommands.h"

#include <KestioAppCore/SourceEntry.h>
#include <KestioAppCore/SourceTokens.h>
#include <KestioApplication/CaptureFailure.h>
#include <KestioApplication/RecordingLibraryError.h>
#include <KestioApplication/RecordingSessionError.h>
#include <KestioApplication/SharedTask.h>
#include <KestioControl/ControlFailure.h>
#include <KestioDomain/ExportOptions.h>
#include <KestioDomain/Json.h>
#include <KestioDomain/ProjectCommandError.h>
#include <KestioDomain/Uuid.h>
#include <KestioJson/JsonText.h>
#include <KestioLibraries/ProjectCommands.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace kestio {

namespace {

const std::string *argument(const ControlRequest &request, const char *name)
{
    const auto it = request.arguments.find(name);
    return it == request.arguments.end() ? nullptr : &it->second;
}

// A stored text with each invalid byte replaced by U+FFFD, as the document writer does,
// so a reply never fails for a title or subtitle.
std::string repaired(const std::string &text)
{
    if (isValidUtf8(text)) {
        return text;
    }
    return parseJson(writeJson(Json(text))).get<std::string>();
}

// The whole text as a C-locale double; leading white space, trailing text and non-finite
// values give none.
std::optional<double> sourceSeconds(const std::string &text)
{
    static const locale_t kCLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())) != 0) {
        return std::nullopt;
    }
    char *end = nullptr;
    const double value = strtod_l(text.c_str(), &end, kCLocale);
    if (end != text.c_str() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// A base-10 integer with an optional sign and nothing else; an overflow gives none.
std::optional<std::int64_t> integerText(const std::string &text)
{
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
        // from_chars would take a second sign.
        if (!digits.empty() && digits.front() == '-') {
            return std::nullopt;
        }
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

GIFPreviewDuration gifDuration(const std::string *text)
{
    const std::optional<std::int64_t> seconds = text ? integerText(*text) : std::nullopt;
    return (seconds ? gifPreviewDurationFromRawValue(*seconds) : std::nullopt)
        .value_or(GIFPreviewDuration::Five);
}

std::optional<std::filesystem::path> pathOf(const std::string *text)
{
    if (text == nullptr || text->empty()) {
        return std::nullopt;
    }
    return std::filesystem::path(*text);
}

ControlFailure trackNotFound()
{
    return ControlFailure("track_not_found", "曲库里没有这首音乐。请重新运行 kestio music list。");
}

Json capabilities()
{
    Json json = Json::object();
    json["protocolVersion"] = 1;
    json["commands"] = Json::array({"sources",
                                    "music.list",
                                    "project.music",
                                    "record.start",
                                    "record.status",
                                    "record.stop",
                                    "project.inspect",
                                    "project.frame",
                                    "project.edit",
                                    "project.export",
                                    "project.open"});
    json["sourceTypes"] = Json::array({"window", "application", "display"});
    json["sourceTimeUnit"] = "seconds";
    json["editTimeRange"] = "original source, [from,to)";
    json["operations"] = Json::array({"cut", "zoom", "subtitle"});
    json["musicSources"] = Json::array({"file", "library"});
    json["subtitleTimeUnit"] = "original source seconds";
    json["zoomPositions"] = Json::array({"cursor", "fixed"});
    json["fixedCoordinates"] = "normalized, top-left origin";
    json["frameFormat"] = "png";
    json["exportFormat"] = "mp4/h264";
    json["exportFormats"] = Json::array({"mp4/h264", "gif"});
    return json;
}

ControlReply projectReply(ProjectInfo info)
{
    for (ProjectSubtitleInfo &subtitle : info.subtitles) {
        subtitle.text = repaired(subtitle.text);
    }
    if (info.musicName) {
        info.musicName = repaired(*info.musicName);
    }
    return ControlReply::success(toJson(info));
}

Json sourcesList(const RecordingCatalog &catalog)
{
    Json sources = Json::array();
    for (SourceEntry entry : SourceEntry::entries(catalog)) {
        entry.name = repaired(entry.name);
        if (entry.applicationName) {
            entry.applicationName = repaired(*entry.applicationName);
        }
        sources.push_back(toJson(entry));
    }
    Json json = Json::object();
    json["sources"] = std::move(sources);
    return json;
}

Json musicList(const std::vector<MusicLibraryTrack> &tracks)
{
    Json list = Json::array();
    for (const MusicLibraryTrack &track : tracks) {
        Json entry = Json::object();
        entry["id"] = track.id.text();
        entry["name"] = repaired(track.name());
        list.push_back(std::move(entry));
    }
    Json json = Json::object();
    json["tracks"] = std::move(list);
    return json;
}

const char *sessionCode(RecordingSessionErrorCase kind)
{
    switch (kind) {
    case RecordingSessionErrorCase::Busy:
        return "recording_busy";
    case RecordingSessionErrorCase::Conflict:
        return "session_conflict";
    case RecordingSessionErrorCase::UnknownSession:
        return "unknown_session";
    case RecordingSessionErrorCase::Unfinished:
        return "session_unfinished";
    case RecordingSessionErrorCase::ProjectBusy:
        return "project_busy";
    }
    return "command_failed";
}

const char *captureCode(CaptureFailureCase kind)
{
    switch (kind) {
    case CaptureFailureCase::Permission:
        return "screen_recording_denied";
    case CaptureFailureCase::InvalidScope:
    case CaptureFailureCase::SourceUnavailable:
        return "source_unavailable";
    case CaptureFailureCase::Empty:
        return "no_frames";
    case CaptureFailureCase::Busy:
        return "recording_busy";
    case CaptureFailureCase::Encoding:
        return "recording_failed";
    }
    return "command_failed";
}

} // namespace

std::exception_ptr AgentCommands::mappedFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ProjectCommandError &error) {
        return std::make_exception_ptr(ControlFailure(error.code(), error.message()));
    } catch (const RecordingSessionError &error) {
        return std::make_exception_ptr(ControlFailure(sessionCode(error.kind()), error.what()));
    } catch (const CaptureFailure &error) {
        std::optional<std::string> recovery;
        if (error.kind() == CaptureFailureCase::Permission) {
            recovery = std::string(kScreenRecordingRecovery);
        }
        return std::make_exception_ptr(
            ControlFailure(captureCode(error.kind()), error.what(), std::move(recovery)));
    } catch (...) {
        return failure;
    }
}

QCoro::Task<ControlReply> AgentCommands::handle(ControlRequest request) const
{
    std::exception_ptr failure;
    try {
        // A named task: GCC 12 destroys temporaries of a co_await operand twice.
        auto dispatched = dispatch(std::move(request));
        co_return co_await dispatched;
    } catch (...) {
        failure = std::current_exception();
    }
    std::rethrow_exception(mappedFailure(failure));
}

ControlServer::Handler AgentCommands::serverHandler() const
{
    return [commands = *this](ControlRequest request, ControlServer::Completion complete) {
        spawnTask([commands,
                   request = std::move(request),
                   complete = std::move(complete)]() -> QCoro::Task<void> {
            std::string bytes;
            try {
                auto handled = commands.handle(request);
                const ControlReply reply = co_await handled;
                bytes = reply.data();
            } catch (...) {
                bytes = ControlReply::failureFor(std::current_exception()).data();
            }
            complete(std::move(bytes));
        });
    };
}

ControlReply AgentCommands::sessionReply(const RecordingSessionStatus &status)
{
    Json json = Json::object();
    json["id"] = status.id.folderName();
    json["state"] = std::string(text(status.state));
    json["wasInterrupted"] = status.wasInterrupted;
    if (status.sourceSeconds) {
        json["sourceSeconds"] = *status.sourceSeconds;
    }
    if (status.duration) {
        json["duration"] = *status.duration;
    }
    if (status.cause) {
        json["cause"] = *status.cause;
    }
    return ControlReply::successObject(json);
}

QCoro::Task<ControlReply> AgentCommands::dispatch(ControlRequest request) const
{
    const std::string &command = request.command;
    if (command == "capabilities") {
        co_return ControlReply::successObject(capabilities());
    }
    if (command == "music.list") {
        auto listed = m_music->tracks();
        const std::vector<MusicLibraryTrack> tracks = co_await listed;
        co_return ControlReply::success(musicList(tracks));
    }
    if (command == "sources") {
        auto loaded = m_studio->recordingCatalog();
        const RecordingCatalog catalog = co_await loaded;
        co_return ControlReply::success(sourcesList(catalog));
    }

    const std::string *identifier = argument(request, "session");
    if (identifier == nullptr) {
        identifier = argument(request, "id");
    }
    const std::optional<RecordingID> found =
        identifier ? RecordingID::fromFolderName(*identifier) : std::nullopt;
    if (!found) {
        throw ControlFailure::usage("Missing recording ID.");
    }
    const RecordingID id = *found;

    if (command == "record.start") {
        const std::string *source = argument(request, "source");
        RecordingSelection selection =
            CaptureToken::parse(source ? std::optional<std::string>(*source) : std::nullopt);
        auto started = m_studio->startSession(id, std::move(selection));
        std::optional<RecordingSessionStatus> status;
        try {
            status = co_await started;
        } catch (const RecordingLibraryError &e) {
            if (e.kind() != RecordingLibraryErrorCase::CannotSave) {
                throw;
            }
            // The take's folder could not be made: the recording's own failure, whose text
            // names the disk, not an edit that was never made.
            throw CaptureFailure(CaptureFailureCase::Encoding);
        }
        co_return sessionReply(*status);
    }
    if (command == "record.status") {
        auto asked = m_studio->sessionStatus(id);
        const RecordingSessionStatus status = co_await asked;
        co_return sessionReply(status);
    }
    if (command == "record.stop") {
        auto stopped = m_studio->stopSession(id);
        const RecordingSessionStatus status = co_await stopped;
        co_return sessionReply(status);
    }
    if (command == "project.inspect") {
        auto inspected = m_projects->inspect(id);
        ProjectInfo info = co_await inspected;
        co_return projectReply(std::move(info));
    }
    if (command == "project.frame") {
        const std::string *at = argument(request, "sourceAt");
        const std::optional<double> seconds = at ? sourceSeconds(*at) : std::nullopt;
        const std::optional<std::filesystem::path> out = pathOf(argument(request, "out"));
        if (!seconds || !out) {
            throw ControlFailure::usage("Expected a source time and output path.");
        }
        auto framed = m_projects->frame(id, *seconds, *out);
        const ProjectFrameInfo info = co_await framed;
        co_return ControlReply::success(toJson(info));
    }
    if (command == "project.edit") {
        const std::string *base = argument(request, "base");
        const std::string *edits = argument(request, "edits");
        if (base == nullptr || edits == nullptr) {
            throw ControlFailure::usage("Missing edit batch or revision.");
        }
        auto edited = m_projects->edit(id, *base, *edits);
        ProjectInfo info = co_await edited;
        co_return projectReply(std::move(info));
    }
    if (command == "project.export") {
        const std::string *revision = argument(request, "revision");
        const std::optional<std::filesystem::path> out = pathOf(argument(request, "out"));
        if (revision == nullptr || !out) {
            throw ControlFailure::usage("Missing revision or destination.");
        }
        auto exported = m_projects->exportProject(id,
                                                  *revision,
                                                  *out,
                                                  gifDuration(argument(request, "gifSeconds")));
        const ProjectExportInfo info = co_await exported;
        co_return ControlReply::success(toJson(info));
    }
    if (command == "project.music") {
        const std::string *base = argument(request, "base");
        if (base == nullptr) {
            throw ControlFailure::usage("Missing edit revision.");
        }
        std::optional<std::filesystem::path> file;
        if (const std::string *track = argument(request, "track")) {
            const std::optional<Uuid> trackID = Uuid::parse(*track);
            if (!trackID) {
                throw trackNotFound();
            }
            auto listed = m_music->tracks();
            const std::vector<MusicLibraryTrack> tracks = co_await listed;
            const auto chosen =
                std::find_if(tracks.begin(), tracks.end(), [&](const MusicLibraryTrack &candidate) {
                    return candidate.id == *trackID;
                });
            if (chosen == tracks.end()) {
                throw trackNotFound();
            }
            file = chosen->url;
        } else {
            file = pathOf(argument(request, "file"));
        }
        auto changed = m_projects->music(id, *base, std::move(file));
        ProjectInfo info = co_await changed;
        co_return projectReply(std::move(info));
    }
    if (command == "project.open") {
        try {
            auto opened = m_studio->openSessionProject(id);
            co_await opened;
        } catch (const RecordingLibraryError &) {
            throw ProjectCommands::reading(std::current_exception());
        }
        Json json = Json::object();
        json["id"] = id.folderName();
        co_return ControlReply::success(json);
    }
    throw ControlFailure::usage("Unknown command.");
}

} // namespace kestio
