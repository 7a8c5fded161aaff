#pragma once

#include <KestioApplication/RecordingID.h>
#include <KestioDomain/ExportOptions.h>
#include <KestioDomain/ProjectCommandError.h>
#include <KestioLibraries/ProjectInfo.h>

#include <QCoro/QCoroTask>

#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace kestio {

class EditDecisions;
class EditProject;
class EditTimeline;
class RecordingLibrary;

// The back end of the five project commands agents run against a stored recording:
// inspect, the source still, edit, music and export. Every command loads the recording
// afresh through the library's snapshot and changes it only through its save; changes prove
// with the revision that they saw the stored decisions, and are refused while the studio
// has the recording open (the probe) or another change of it runs (the edit slots).
//
// Main thread: every command is a coroutine that starts and resumes there; the still, the
// music copy and the movie's build and export run on the thread pool meanwhile. Owns the
// set of recordings with a change in progress; the library must outlive it.
class ProjectCommands final
{
public:
    // Whether the studio has the recording open or is opening it; called on the main thread.
    using EditingProbe = std::function<bool(const RecordingID &)>;

    ProjectCommands(RecordingLibrary &library,
                    std::filesystem::path libraryRoot,
                    EditingProbe isEditing);
    ProjectCommands(const ProjectCommands &) = delete;
    ProjectCommands &operator=(const ProjectCommands &) = delete;

    const std::set<RecordingID> &editsInProgress() const { return m_editsInProgress; }

    // A failure of loading a recording as the agent sees it: the library's cannot-save is
    // "save_failed", its not-found "project_not_found", anything else "project_unavailable",
    // each with the failure's own text.
    static ProjectCommandError reading(const std::exception_ptr &failure);

    // 64 lowercase hexadecimal digits of the SHA-256 of the decisions' sorted-key JSON.
    // Throws JsonError when the decisions hold a number JSON cannot write.
    static std::string revision(const EditDecisions &edits);

    QCoro::Task<ProjectInfo> inspect(RecordingID id);
    QCoro::Task<ProjectFrameInfo> frame(RecordingID id, double sourceAt, std::filesystem::path to);
    QCoro::Task<ProjectInfo> edit(RecordingID id, std::string base, std::string data);
    // No file removes the music.
    QCoro::Task<ProjectInfo>
    music(RecordingID id, std::string base, std::optional<std::filesystem::path> file);
    QCoro::Task<ProjectExportInfo> exportProject(RecordingID id,
                                                 std::string revision,
                                                 std::filesystem::path to,
                                                 GIFPreviewDuration gifDuration);

private:
    // A recording's place in editsInProgress, given back when the holder goes away.
    class EditSlot final
    {
    public:
        EditSlot(std::set<RecordingID> &slots, RecordingID id)
            : m_slots(&slots)
            , m_id(id)
        {}
        EditSlot(EditSlot &&other) noexcept
            : m_slots(std::exchange(other.m_slots, nullptr))
            , m_id(other.m_id)
        {}
        EditSlot(const EditSlot &) = delete;
        EditSlot &operator=(const EditSlot &) = delete;
        EditSlot &operator=(EditSlot &&) = delete;
        ~EditSlot()
        {
            if (m_slots != nullptr) {
                m_slots->erase(m_id);
            }
        }

    private:
        std::set<RecordingID> *m_slots;
        RecordingID m_id;
    };

    EditSlot beginEdit(const RecordingID &id);
    void verifyEditable(const EditProject &project, const std::string &base) const;
    ProjectInfo info(const EditProject &project,
                     const EditDecisions &edits,
                     const EditTimeline &timeline) const;
    QCoro::Task<EditProject> load(const RecordingID &id);

    RecordingLibrary &m_library;
    std::filesystem::path m_libraryRoot;
    EditingProbe m_isEditing;
    std::set<RecordingID> m_editsInProgress;
};

} // namespace kestio
