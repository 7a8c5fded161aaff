#pragma once

#include <KestioDomain/Failure.h>

namespace kestio {

enum class CaptureFailureCase {
    Permission,
    InvalidScope,
    // Also a selection that no longer matches the screen: its display, window or
    // application is gone, or an expected owner or bundle identifier differs.
    SourceUnavailable,
    Empty,
    Busy,
    Encoding,
};

struct CaptureFailureTexts
{
    static const char *text(CaptureFailureCase kind);
};

// The failure of capture; the recording workflow passes it on unchanged.
class CaptureFailure : public CaseFailure<CaptureFailureCase, CaptureFailureTexts>
{
public:
    using CaseFailure::CaseFailure;
};

} // namespace kestio
