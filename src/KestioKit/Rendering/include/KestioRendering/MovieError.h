#pragma once

#include <KestioDomain/Failure.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

namespace kestio {

enum class MovieErrorKind {
    NoVideo,
    Empty,
    CannotExport,
    CannotExportGif,
    InvalidFile,
    SourceDestination,
    UnplayableAudio,
    CannotSoundtrack,
};

struct MovieErrorTexts
{
    static const char *text(MovieErrorKind kind);
};

// The failure of building, exporting and sound-tracking an edited movie: one case, its
// user-facing text as the description. Platform failures and cancellation are never
// turned into it except where the renderer says so. A plain value, any thread.
class MovieError final : public CaseFailure<MovieErrorKind, MovieErrorTexts>
{
public:
    using CaseFailure::CaseFailure;

    static MovieError noVideo() { return MovieError(MovieErrorKind::NoVideo); }
    static MovieError empty() { return MovieError(MovieErrorKind::Empty); }
    static MovieError cannotExport() { return MovieError(MovieErrorKind::CannotExport); }
    static MovieError cannotExportGif() { return MovieError(MovieErrorKind::CannotExportGif); }
    static MovieError invalidFile() { return MovieError(MovieErrorKind::InvalidFile); }
    static MovieError sourceDestination() { return MovieError(MovieErrorKind::SourceDestination); }
    static MovieError unplayableAudio() { return MovieError(MovieErrorKind::UnplayableAudio); }
    static MovieError cannotSoundtrack() { return MovieError(MovieErrorKind::CannotSoundtrack); }

    // The same failure with its cause for diagnostics, as "ENOSPC: write: No space left on
    // device"; the description stays the user-facing text, and equality ignores the cause.
    MovieError withDetail(std::string detail) const
    {
        MovieError copy(*this);
        copy.m_detail = std::move(detail);
        return copy;
    }
    const std::string &detail() const noexcept { return m_detail; }

private:
    std::string m_detail;
};

} // namespace kestio

template<>
struct std::hash<kestio::MovieError>
{
    std::size_t operator()(const kestio::MovieError &error) const noexcept
    {
        return std::hash<kestio::MovieErrorKind>{}(error.kind());
    }
};
