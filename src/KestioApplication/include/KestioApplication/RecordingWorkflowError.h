#pragma once

#include <KestioDomain/Failure.h>

namespace kestio {

enum class RecordingWorkflowErrorCase {
    // The recording state does not allow the operation.
    Unavailable,
};

struct RecordingWorkflowErrorTexts
{
    static const char *text(RecordingWorkflowErrorCase kind);
};

// The failure of an operation the recording workflow cannot perform in its state.
class RecordingWorkflowError
    : public CaseFailure<RecordingWorkflowErrorCase, RecordingWorkflowErrorTexts>
{
public:
    using CaseFailure::CaseFailure;
};

} // namespace kestio
