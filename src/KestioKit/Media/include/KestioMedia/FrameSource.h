#pragma once

#include <KestioMedia/MediaTime.h>
#include <KestioMedia/MovieComposition.h>
#include <KestioMedia/MovieSource.h>
#include <KestioMedia/VideoFrame.h>

#include <cstddef>
#include <memory>
#include <optional>

namespace kestio {

// A decoded source picture before its conversion to RGBA: copying it shares the decoder's
// reference-counted buffer, and convert() may run on any thread, so the conversion can run
// on the workers of a pipeline instead of the decoding thread. Immutable.
class DecodedFrame
{
public:
    // The picture as FrameSource::frameAt would give it (upright, in the source's layout);
    // thread-safe, with one converter per thread.
    VideoFrame convert() const;
    // The same into `picture`, whose storage is reused when it has the size.
    void convertInto(VideoFrame &picture) const;

private:
    friend class FrameSource;
    struct Data;
    std::shared_ptr<const Data> m_data;
};

// Decodes the video track of one source for the frames an edited movie shows.
// For a source time t it gives the last decoded frame whose timestamp lies at or before t
// (the first frame when t lies before every frame), turned upright by the track's
// rotation. Decoding runs forward; it seeks only when t goes back or jumps far ahead, so
// playing a composition in order decodes each source frame once.
// Used by one thread at a time; owns its demuxer, decoder and the last converted frame.
class FrameSource
{
public:
    // decoderThreads 0: the decoder's own choice, one per core.
    FrameSource(const MovieSource &source,
                const VideoTrack &track,
                PixelLayout layout,
                int decoderThreads = 0);
    FrameSource(const MovieComposition &composition, PixelLayout layout, int decoderThreads = 0);
    ~FrameSource();
    FrameSource(const FrameSource &) = delete;
    FrameSource &operator=(const FrameSource &) = delete;

    // The frame shown at a source time. The reference stays valid until the next call.
    // Throws MediaError when the track yields no frame at all.
    const VideoFrame &frameAt(Ticks sourceTime);

    // The frame of the composition at an output time, or nullptr outside its duration
    // (only with the composition constructor).
    const VideoFrame *outputFrame(Ticks outputTime);

    // The same frame unconverted, or nothing outside the composition's duration.
    std::optional<DecodedFrame> decodedOutputFrame(Ticks outputTime);

    // The timestamp, in ticks, of the frame frameAt returned last.
    Ticks framePts() const;

    // How many seeks were made so far; playing in order needs only the first.
    int seekCount() const;

    // Keeps the frames decoded since the last seek, up to about this many bytes of decoded
    // pictures, so that a step or a short scrub back among them needs no seek. For a viewer;
    // 0 (the default) keeps only the current frame.
    void keepRecentFrames(std::size_t bytes);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace kestio
