#pragma once

#include <KestioRendering/RenderedMovie.h>

#include <QImage>
#include <QSize>

#include <cstdint>
#include <functional>
#include <memory>

namespace kestio {

// Plays a rendered movie for the editor's preview. A worker thread of its own decodes and
// composes each frame ahead of its time and shows it when the clock reaches it; a seek
// composes exactly the frame at the target. The movie's sound plays through the default
// audio output when there is one; the clock is monotonic, so without a device the movie
// plays silently at the same pace.
//
// Main thread only, except that seek completions run on the worker thread and
// currentFrame() may be read anywhere. Owns the worker, its decoder and the audio output;
// shares the movie.
class MoviePlayer final
{
public:
    explicit MoviePlayer(RenderedMovie movie);
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer &) = delete;
    MoviePlayer &operator=(const MoviePlayer &) = delete;

    void play();
    void pause();
    bool isPlaying() const;
    // Shows the frame at `seconds`, clamped to the movie, and then calls the completion on
    // the worker thread. A later seek supersedes an earlier one, whose completion still runs.
    void seek(double seconds, std::function<void()> completion);
    // Output seconds; stops at the movie's end.
    double currentTime() const;
    double duration() const;
    // The frame shown last (opaque, Format_RGB32 when composed); null before the first one
    // is ready.
    QImage currentFrame() const;
    // Composes the frames to fit inside `pixels` (aspect kept, never above the movie's size)
    // where the composition can, and recomposes the shown frame while paused. Empty: the
    // movie's size.
    void setFrameSize(QSize pixels);

    // Called on the main thread when playback reaches the end and stops there.
    void setOnEnded(std::function<void()> ended);
    // Called on the main thread after a new frame was shown.
    void setOnFrame(std::function<void()> frame);

    // Frames shown during playback, and those of them shown more than a frame late.
    std::int64_t playedFrames() const;
    std::int64_t lateFrames() const;
    bool hasAudioOutput() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace kestio
