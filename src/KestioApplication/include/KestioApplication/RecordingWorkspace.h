#pragma once

#include <KestioApplication/EditProject.h>
#include <KestioApplication/RecordingDraft.h>
#include <KestioApplication/RecordingSessionStatus.h>

#include <QCoro/QCoroTask>

#include <optional>

namespace kestio {

// How the recording workflow reserves, commits and discards recordings and looks up
// finished agent sessions. Main thread only; the recording workflow is its one user.
// A recording identifier passes through it at most once: begin, then commit or discard.
class RecordingWorkspace
{
public:
    virtual ~RecordingWorkspace() = default;

    // Reserves a new folder for this process; the folder belongs to an agent session
    // exactly when a selection is given. Throws RecordingSessionError (Unfinished,
    // Conflict) or RecordingLibraryError (CannotSave); after a failure nothing remains.
    virtual RecordingDraft begin(const RecordingID &id,
                                 const std::optional<RecordingSelection> &sessionSelection) = 0;
    // A fresh identifier and no selection.
    RecordingDraft begin() { return begin(RecordingID(), std::nullopt); }

    // None when no recording has the identifier; the saved session when it names a
    // committed agent session. Throws RecordingSessionError (Unfinished, Conflict) or
    // RecordingLibraryError (UnsupportedVersion, Unavailable, MissingFootage).
    virtual std::optional<SavedRecordingSession> savedSession(const RecordingID &id) = 0;

    // Stores the evidence, the edit decisions and last the header, releases the
    // reservation and gives the opened project; resumes on the main thread. Throws
    // RecordingLibraryError (CannotSave), leaving the draft reserved for discard.
    virtual QCoro::Task<EditProject>
    commit(RecordingDraft draft, DemoTake take, EditDecisions edits) = 0;

    // Gives the draft up: its folder goes with everything written so far, never a
    // recording whose commit completed. A folder whose commit was attempted holds the
    // captured movie, so it goes to the Trash rather than being deleted. Never fails.
    virtual void discard(const RecordingDraft &draft) noexcept = 0;
};

} // namespace kestio
