#include "KestioLibraries/ProjectCommands.h"

#include "RecordingFolders.h"

#include <KestioApplication/EditProject.h>
#include <KestioApplication/OffMainThread.h>
#include <KestioApplication/RecordingLibrary.h>
#include <KestioApplication/RecordingLibraryError.h>
#include <KestioDomain/EditDecisions.h>
#include <KestioDomain/EditTimeline.h>
#include <KestioDomain/Json.h>
#include <KestioDomain/SourceEditBatch.h>
#include <KestioDomain/Uuid.h>
#include <KestioFiles/FolderOperations.h>
#include <KestioLibraries/BackgroundMusicFile.h>
#include <KestioLibraries/RecordingFrame.h>
#include <KestioRendering/MovieError.h>
#include <KestioRendering/ProjectOutput.h>
#include <KestioRendering/RenderedMovie.h>

#include <openssl/evp.h>

#include <cerrno>
#include <cmath>
#include <memory>
#include <system_error>
#include <utility>

namespace kestio {

namespace {

namespace fs = std::filesystem;

ProjectCommandError projectBusy()
{
    return ProjectCommandError("project_busy", "项目正在编辑，请在当前编辑结束后重试。");
}

ProjectCommandError revisionConflict()
{
    return ProjectCommandError("revision_conflict", "剪辑版本已变化，请重新查询项目。");
}

ProjectCommandError invalidTime()
{
    return ProjectCommandError("invalid_time", "源时间必须位于录制时长内。");
}

std::string descriptionOf(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Failure &e) {
        return e.description();
    } catch (const std::exception &e) {
        return e.what();
    } catch (...) {
        return "未知错误。";
    }
}

// The system's cause kept beside a failure's fixed text (a full disk under an export), or
// empty when its description already says it or nothing is known.
std::string causeBeside(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const MovieError &e) {
        return e.detail();
    } catch (const ProjectCommandError &e) {
        return e.detail();
    } catch (...) {
        return {};
    }
}

bool isDiskFull(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::system_error &e) {
        return e.code() == std::errc::no_space_on_device || e.code().value() == EDQUOT;
    } catch (...) {
        return false;
    }
}

// The reply has no field for the cause: it follows the operation's text.
std::string withCause(std::string text, const std::string &cause)
{
    return cause.empty() ? text : text + " (" + cause + ")";
}

ProjectCommandError failureWith(const char *code, const std::exception_ptr &failure)
{
    const std::string cause = causeBeside(failure);
    return ProjectCommandError(code, withCause(descriptionOf(failure), cause), cause);
}

void saveOrFail(RecordingLibrary &library, const EditDecisions &edits, const RecordingID &id)
{
    try {
        library.save(edits, id);
    } catch (...) {
        throw failureWith("save_failed", std::current_exception());
    }
}

// Removes a staging folder of Recordings with whatever it holds, when the holder goes away.
class StagingFolder final
{
public:
    StagingFolder(UniqueFd recordings, std::string name)
        : m_recordings(std::move(recordings))
        , m_name(std::move(name))
    {}
    StagingFolder(const StagingFolder &) = delete;
    StagingFolder &operator=(const StagingFolder &) = delete;
    ~StagingFolder() { detail::removeTree(m_recordings.get(), m_name); }

private:
    UniqueFd m_recordings;
    std::string m_name;
};

} // namespace

ProjectCommands::ProjectCommands(RecordingLibrary &library,
                                 std::filesystem::path libraryRoot,
                                 EditingProbe isEditing)
    : m_library(library)
    , m_libraryRoot(std::move(libraryRoot))
    , m_isEditing(std::move(isEditing))
{}

ProjectCommandError ProjectCommands::reading(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const RecordingLibraryError &e) {
        if (e.kind() == RecordingLibraryErrorCase::CannotSave) {
            return ProjectCommandError("save_failed", e.description());
        }
        if (e.kind() == RecordingLibraryErrorCase::Unavailable) {
            return ProjectCommandError("project_not_found", e.description());
        }
        return ProjectCommandError("project_unavailable", e.description());
    } catch (...) {
        return failureWith("project_unavailable", failure);
    }
}

std::string ProjectCommands::revision(const EditDecisions &edits)
{
    const std::string text = writeJson(toJson(edits), JsonKeyOrder::Sorted);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1
        || length != 32) {
        throw std::runtime_error("SHA-256 is not available");
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(64);
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(kDigits[digest[i] >> 4]);
        hex.push_back(kDigits[digest[i] & 0x0f]);
    }
    return hex;
}

ProjectCommands::EditSlot ProjectCommands::beginEdit(const RecordingID &id)
{
    if (m_isEditing(id)) {
        throw projectBusy();
    }
    if (!m_editsInProgress.insert(id).second) {
        throw projectBusy();
    }
    // Armed only now: a refused insert must not free the slot of the command holding it.
    return EditSlot(m_editsInProgress, id);
}

void ProjectCommands::verifyEditable(const EditProject &project, const std::string &base) const
{
    if (m_isEditing(project.summary().id)) {
        throw projectBusy();
    }
    if (revision(project.edits()) != base) {
        throw revisionConflict();
    }
}

ProjectInfo ProjectCommands::info(const EditProject &project,
                                  const EditDecisions &edits,
                                  const EditTimeline &timeline) const
{
    ProjectInfo info;
    info.id = project.summary().id.folderName();
    info.revision = revision(edits);
    info.duration = project.take().duration;
    info.outputDuration = timeline.duration();
    for (const SubtitleSegment &subtitle : edits.subtitles) {
        info.subtitles.push_back(ProjectSubtitleInfo{subtitle.text(),
                                                     subtitle.sourceRange().lower,
                                                     subtitle.sourceRange().upper});
    }
    if (edits.musicFile) {
        // The part from the last dot on goes; a leading dot starts no extension.
        info.musicName = fs::path(*edits.musicFile).stem().string();
    }
    return info;
}

QCoro::Task<EditProject> ProjectCommands::load(const RecordingID &id)
{
    std::exception_ptr failure;
    try {
        co_return co_await m_library.snapshot(id);
    } catch (...) {
        failure = std::current_exception();
    }
    throw reading(failure);
}

QCoro::Task<ProjectInfo> ProjectCommands::inspect(RecordingID id)
{
    const EditProject project = co_await load(id);
    co_return info(project, project.edits(), project.timeline());
}

QCoro::Task<ProjectFrameInfo>
ProjectCommands::frame(RecordingID id, double sourceAt, std::filesystem::path to)
{
    const EditProject project = co_await load(id);
    // -0 passes; NaN fails every comparison.
    if (!(std::isfinite(sourceAt) && sourceAt >= 0 && sourceAt < project.take().duration)) {
        throw invalidTime();
    }
    const auto output = std::make_unique<ProjectOutput>(to, m_libraryRoot);
    const RecordingFrame still = co_await RecordingFrame::read(project.take().url, sourceAt);
    co_await still.write(*output);
    co_return ProjectFrameInfo{id.folderName(), sourceAt, still.sourceTime, output->url().string()};
}

QCoro::Task<ProjectInfo> ProjectCommands::edit(RecordingID id, std::string base, std::string data)
{
    const EditSlot slot = beginEdit(id);
    const EditProject project = co_await load(id);
    // From here to the save nothing suspends.
    verifyEditable(project, base);
    std::optional<SourceEditBatch> batch;
    try {
        batch.emplace(SourceEditBatch::fromJsonText(data));
    } catch (...) {
        throw failureWith("invalid_edit", std::current_exception());
    }
    std::optional<EditDecisions> edits;
    try {
        edits.emplace(batch->applying(project.edits(), project.take().duration));
    } catch (...) {
        throw failureWith("invalid_edit", std::current_exception());
    }
    const EditTimeline timeline(project.take(), *edits);
    if (timeline.isEmpty()) {
        throw ProjectCommandError("invalid_edit", "剪辑后请至少保留一段可见画面。");
    }
    ProjectInfo reply = info(project, *edits, timeline);
    saveOrFail(m_library, *edits, id);
    co_return reply;
}

QCoro::Task<ProjectInfo>
ProjectCommands::music(RecordingID id, std::string base, std::optional<std::filesystem::path> file)
{
    const EditSlot slot = beginEdit(id);
    const EditProject project = co_await load(id);
    verifyEditable(project, base);

    if (!file) {
        if (!project.edits().musicFile) {
            co_return info(project, project.edits(), project.timeline());
        }
        EditDecisions edits = project.edits();
        edits.musicFile.reset();
        ProjectInfo reply = info(project, edits, project.timeline());
        saveOrFail(m_library, edits, id);
        co_return reply;
    }

    if (file->empty() || !file->is_absolute()) {
        throw ProjectCommandError("invalid_music", "请选择本地音频文件。");
    }
    const fs::path recordingFolder = project.take().url.parent_path();
    const fs::path recordings = recordingFolder.parent_path();
    const std::string stagingName = "." + Uuid::random().text();
    std::unique_ptr<StagingFolder> staging;
    try {
        UniqueFd recordingsFd = files::openDirectoryNoFollow(recordings);
        files::makePrivateFolderAt(recordingsFd.get(), stagingName);
        staging = std::make_unique<StagingFolder>(std::move(recordingsFd), stagingName);
    } catch (...) {
        throw failureWith("save_failed", std::current_exception());
    }

    fs::path copy;
    {
        std::exception_ptr failure;
        try {
            copy = co_await BackgroundMusicFile::copyForEditing(*file, recordings / stagingName);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure && isDiskFull(failure)) {
            // The copy could not be written: the library's failure, not the music's.
            const std::string cause = descriptionOf(failure);
            throw ProjectCommandError(
                "save_failed",
                withCause(
                    RecordingLibraryError(RecordingLibraryErrorCase::CannotSave).description(),
                    cause),
                cause);
        }
        if (failure) {
            throw failureWith("invalid_music", failure);
        }
    }

    const EditProject reloaded = co_await load(id);
    // From the reload to the save nothing suspends.
    verifyEditable(reloaded, base);
    const std::string copyFolder = copy.parent_path().filename().string();
    UniqueFd target;
    try {
        UniqueFd stagingFd = files::openDirectoryNoFollow(recordings / stagingName);
        target = files::openDirectoryNoFollow(reloaded.take().url.parent_path());
        files::moveFolderExclusiveAt(stagingFd.get(), copyFolder, target.get(), copyFolder);
    } catch (...) {
        throw failureWith("save_failed", std::current_exception());
    }
    EditDecisions edits = reloaded.edits();
    edits.musicFile = copyFolder + "/" + copy.filename().string();
    std::optional<ProjectInfo> reply;
    try {
        reply.emplace(info(reloaded, edits, reloaded.timeline()));
    } catch (...) {
        detail::removeTree(target.get(), copyFolder);
        throw;
    }
    try {
        saveOrFail(m_library, edits, id);
    } catch (...) {
        detail::removeTree(target.get(), copyFolder);
        throw;
    }
    co_return std::move(*reply);
}

QCoro::Task<ProjectExportInfo> ProjectCommands::exportProject(RecordingID id,
                                                              std::string revision,
                                                              std::filesystem::path to,
                                                              GIFPreviewDuration gifDuration)
{
    const EditProject project = co_await load(id);
    if (ProjectCommands::revision(project.edits()) != revision) {
        throw revisionConflict();
    }
    const auto output = std::make_unique<ProjectOutput>(to, m_libraryRoot);
    const DemoTake take = project.take();
    const EditTimeline timeline = project.timeline();
    const ProjectOutput *held = output.get();
    std::exception_ptr failure;
    try {
        // By reference into this frame, which outlives the wait: GCC 12 destroys copies
        // captured in a co_await operand twice.
        co_await onThreadPool([&take, &timeline, held, gifDuration] {
            const RenderedMovie movie = RenderedMovie::build(take, timeline);
            movie.exportMovie(held->url(), ExportClarity::Original, gifDuration, held);
        });
    } catch (const ProjectCommandError &) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        throw failureWith("export_failed", failure);
    }
    co_return ProjectExportInfo{id.folderName(), revision, output->url().string()};
}

} // namespace kestio
