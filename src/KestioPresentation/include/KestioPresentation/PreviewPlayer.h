#pragma once

#include <QImage>
#include <QSize>

#include <functional>
#include <memory>

namespace kestio {

class PreviewPlayer;

// The rendered edited movie ready for playback, as the media side hands it over inside a
// MoviePreview: shared and immutable, so it may be read from any thread. Opaque to the
// controller except for making players.
class PreviewItem
{
public:
    virtual ~PreviewItem() = default;

    // A new paused player at the movie's start. Main thread.
    virtual std::shared_ptr<PreviewPlayer> makePlayer() const = 0;
};

// The player of the preview movie that the controller drives and the editor shows.
// Main thread only, except that a seek's completion may be called on any thread.
// Built over a PreviewItem by the preview render.
class PreviewPlayer
{
public:
    // A periodic-time, end-of-movie or frame observer the player handed out.
    using Observer = int;

    virtual ~PreviewPlayer() = default;

    virtual void play() = 0;
    virtual void pause() = 0;
    // Shows exactly the frame at `seconds` (output time) and then calls the completion
    // once, on any thread. A later seek supersedes an earlier one, whose completion is
    // still called.
    virtual void seek(double seconds, std::function<void()> completion) = 0;
    // The playback clock in output seconds.
    virtual double currentTime() const = 0;
    // The latest frame for the view; null before the first frame is ready.
    virtual QImage currentFrame() const = 0;
    // Composes frames to fit inside `devicePixels` from now on, never above the movie's own
    // size, and recomposes the frame shown while paused; an empty size means the movie's
    // size. The view passes the device pixels it shows the picture in, so a small well
    // costs a small frame.
    virtual void setFrameSize(QSize devicePixels) = 0;

    // Calls `tick` on the main thread every 1/30 s.
    virtual Observer addPeriodicObserver(std::function<void()> tick) = 0;
    // Calls `ended` on the main thread when playback reaches the movie's end.
    virtual Observer addEndObserver(std::function<void()> ended) = 0;
    // Calls `frame` on the main thread after a new frame became currentFrame(), so the view
    // repaints as soon as a seek's frame is composed rather than at the next tick.
    virtual Observer addFrameObserver(std::function<void()> frame) = 0;
    // Unknown or already removed observers are ignored.
    virtual void removeObserver(Observer observer) = 0;
};

} // namespace kestio
