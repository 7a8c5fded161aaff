#pragma once

#include <KestioApplication/RecordingID.h>
#include <KestioApplication/RecordingSelection.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace kestio {

// A recording between its reservation and its commit or discard.
struct RecordingDraft
{
    RecordingID id;
    // When the folder was reserved.
    std::chrono::system_clock::time_point startedAt;
    // The movie file the recorder writes, inside the recording's folder.
    std::filesystem::path source;
    // The selection of an agent session; absent for a studio recording.
    std::optional<RecordingSelection> sessionSelection;

    friend bool operator==(const RecordingDraft &, const RecordingDraft &) = default;
};

// One recording as the library lists it; identified by id. A NaN duration equals
// nothing, so such a summary is unequal to itself.
struct RecordingSummary
{
    RecordingID id;
    std::chrono::system_clock::time_point recordedAt;
    // When its edit decisions were last saved.
    std::chrono::system_clock::time_point updatedAt;
    // Seconds of source movie.
    double duration = 0;
    // Absent means unnamed.
    std::optional<std::string> name;

    friend bool operator==(const RecordingSummary &, const RecordingSummary &) = default;
};

} // namespace kestio
