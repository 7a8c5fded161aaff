#pragma once

#include <KestioApplication/EditProject.h>
#include <KestioApplication/RecordingDraft.h>
#include <KestioApplication/ThumbnailImage.h>

#include <QCoro/QCoroTask>

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace kestio {

// How the studio controller, the library views and the project commands list, open,
// save, rename, delete and import recordings. Called on the main thread; asynchronous
// operations resume their callers there and may do slow work elsewhere meanwhile.
// Failures are RecordingLibraryError unless noted. Callers re-check their own state
// after every wait: the library orders nothing between callers.
class RecordingLibrary
{
public:
    virtual ~RecordingLibrary() = default;

    // Every complete recording, newest first; may fail with any failure of reading.
    virtual QCoro::Task<std::vector<RecordingSummary>> recordings() = 0;
    // A still for the recording's card; none when none can be made or when a stop is
    // requested before it is ready. Never fails.
    virtual QCoro::Task<std::optional<ThumbnailImage>> thumbnail(RecordingSummary summary,
                                                                 std::stop_token stop = {});
    // Opens a recording for editing; may delete files the stored edit decisions no
    // longer reference. Unavailable, UnsupportedVersion, MissingFootage.
    virtual QCoro::Task<EditProject> project(RecordingID id) = 0;
    // As project(), leaving every file in place.
    virtual QCoro::Task<EditProject> snapshot(RecordingID id);
    // Unavailable, UnsupportedVersion, MissingAsset, CannotSave.
    virtual void save(const EditDecisions &edits, const RecordingID &id) = 0;
    // An absent name removes it. Unavailable, UnsupportedVersion (a newer edit document
    // is never overwritten), CannotSave.
    virtual void rename(const RecordingID &id, const std::optional<std::string> &name) = 0;
    // Moves the recording's folder to the Trash. Unavailable, CannotSave.
    virtual void deleteRecording(const RecordingID &id) = 0;
    // CannotSave, UnplayableFootage.
    virtual QCoro::Task<RecordingSummary> importMovie(std::filesystem::path from) = 0;
};

} // namespace kestio
