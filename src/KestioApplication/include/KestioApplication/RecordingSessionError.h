#pragma once

#include <KestioDomain/Failure.h>

namespace kestio {

enum class RecordingSessionErrorCase {
    // Another recording is running, or the studio is quitting.
    Busy,
    // The identifier belongs to another recording or to a session with another selection.
    Conflict,
    UnknownSession,
    // The session of that identifier failed or was left unfinished; it cannot be reused.
    Unfinished,
    // The studio's workbench is using that recording.
    ProjectBusy,
};

struct RecordingSessionErrorTexts
{
    static const char *text(RecordingSessionErrorCase kind);
};

// The failures of agent session handling.
class RecordingSessionError
    : public CaseFailure<RecordingSessionErrorCase, RecordingSessionErrorTexts>
{
public:
    using CaseFailure::CaseFailure;
};

} // namespace kestio
