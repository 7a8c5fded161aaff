#pragma once

#include <KestioDomain/Geometry.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>

// Finds a blinking text caret in a finished movie: a thin vertical mark inside a text
// field that is seen both to turn on and to turn off over a short run of frames.
// Used by one thread at a time (off the main thread); owns its decoder, opened lazily.
namespace kestio {

class RecordedCaretLocator
{
public:
    explicit RecordedCaretLocator(std::filesystem::path movie);
    ~RecordedCaretLocator();
    RecordedCaretLocator(RecordedCaretLocator &&) noexcept;
    RecordedCaretLocator &operator=(RecordedCaretLocator &&) noexcept;

    // `field` is normalized to the frame; `from` and `until` are source seconds. The
    // caret's centre normalized to the frame, or none. Never throws.
    std::optional<Point>
    caret(const Rect &field, double from, double until, std::stop_token stop = {});

    // How many frames the last search read.
    int framesRead() const { return m_framesRead; }

private:
    struct Decoder;
    std::filesystem::path m_movie;
    std::unique_ptr<Decoder> m_decoder;
    bool m_unreadable = false;
    int m_framesRead = 0;
};

} // namespace kestio
