#pragma once

#include <KestioMedia/MediaTime.h>
#include <KestioMedia/VideoFrame.h>

#include <QImage>
#include <QSize>

#include <functional>

namespace kestio {

// How the frames of an edited movie are drawn at one size: the finished picture for a
// source frame and its output time. `compose` is called concurrently from the export's
// worker threads, so it only reads shared state. A plain value.
struct VideoComposition
{
    using Compose = std::function<VideoFrame(const VideoFrame &source, Ticks outputTime)>;
    // The composed picture as an opaque image (BGRA in memory), which may share the
    // source's pixels; saves the copy into a frame where the caller converts it at once.
    using ComposeImage = std::function<QImage(const VideoFrame &source, Ticks outputTime)>;
    // The same picture drawn straight at another size, for a preview shown smaller than
    // the movie: cheaper than composing at full size and scaling down.
    using ComposeImageAt =
        std::function<QImage(const VideoFrame &source, Ticks outputTime, QSize size)>;

    int renderWidth = 0;
    int renderHeight = 0;
    PixelLayout layout = PixelLayout::Rgba;
    Compose compose;
    ComposeImage composeImage;     // optional
    ComposeImageAt composeImageAt; // optional
};

// Called between the steps of a long operation; whatever it throws (the caller's
// cancellation) ends the operation and is passed on unchanged.
using Checkpoint = std::function<void()>;

} // namespace kestio
