#pragma once

#include <KestioDomain/Failure.h>

namespace kestio {

enum class MusicLibraryErrorCase {
    // An imported file has no playable audio or is silent.
    Unplayable,
    // A title that is empty or could name another path, or a file name that cannot name
    // a track.
    InvalidName,
    // The track's folder does not hold exactly one regular file.
    IrregularFile,
    // No track has the identifier.
    Unavailable,
};

struct MusicLibraryErrorTexts
{
    static const char *text(MusicLibraryErrorCase kind);
};

// The failures of the music library.
class MusicLibraryError : public CaseFailure<MusicLibraryErrorCase, MusicLibraryErrorTexts>
{
public:
    using CaseFailure::CaseFailure;
};

} // namespace kestio
