#pragma once

#include <KestioDomain/Failure.h>

namespace kestio {

enum class RecordingLibraryErrorCase {
    // No such recording, or its header cannot be read.
    Unavailable,
    // A document was written by a newer version.
    UnsupportedVersion,
    // The movie or the evidence is missing or unreadable.
    MissingFootage,
    // The background image the edit decisions use is missing.
    MissingAsset,
    // A write into the library failed.
    CannotSave,
    // An imported movie cannot be read or has no video.
    UnplayableFootage,
};

struct RecordingLibraryErrorTexts
{
    static const char *text(RecordingLibraryErrorCase kind);
};

// The failures of the recording library.
class RecordingLibraryError
    : public CaseFailure<RecordingLibraryErrorCase, RecordingLibraryErrorTexts>
{
public:
    using CaseFailure::CaseFailure;
};

} // namespace kestio
