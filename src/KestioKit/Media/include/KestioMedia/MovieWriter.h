#pragma once

#include <KestioMedia/VideoFrame.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kestio {

// H.264 settings. CRF 18 with the medium preset is visually lossless for screen content,
// the quality Kestio's "highest quality" export stands for.
struct VideoEncoding
{
    int width = 0;
    int height = 0;
    int crf = 18;
    std::string preset = "medium";
    int threads = 0; // 0: the encoder's own choice

    // Real-time capture. An average bit rate in bits per second replaces CRF when set.
    int bitRate = 0;
    int keyFrameInterval = 0; // 0: the encoder's own
    bool noBFrames = false;
    std::string tune = {}; // "zerolatency" for live input
    // With "zerolatency": the encoder's threads take whole frames in turn instead of slices
    // of each frame, which costs less and holds the packets `threads` frames longer.
    bool frameThreads = false;
    // When set, frames carry their own presentation times in units of 1/timeScale.
    int timeScale = 0;
    // Fragmented MP4 (index first, a fragment per key frame) instead of faststart: the file
    // stays playable up to its last complete fragment if writing stops early.
    bool fragmented = false;
    // With a time scale and fragments: a fragment also ends once it holds this many units,
    // so a file cut short loses at most that much. 0: only at key frames.
    std::int64_t maxFragmentUnits = 0;
};

// AAC settings; input samples are interleaved floats at this rate and channel count.
struct AudioEncoding
{
    int sampleRate = 48000;
    int channels = 2;
    int bitRate = 192000;
};

// A frame converted for the H.264 encoder: 4:2:0 planes, BT.709 limited range, padded to
// even sides. Made on any thread, so the conversion runs beside the composition.
struct YuvPicture
{
    int width = 0; // the frame's own size, before padding
    int height = 0;
    int codedWidth = 0;
    int codedHeight = 0;
    std::vector<std::uint8_t> luma;    // codedWidth per row
    std::vector<std::uint8_t> chromaB; // codedWidth / 2 per row
    std::vector<std::uint8_t> chromaR;

    static YuvPicture convert(const VideoFrame &frame);
    // Sizes the planes for a frame, keeping their storage when it is large enough.
    void prepare(int frameWidth, int frameHeight);
    // Converts rows [top, top + rows) of the frame `prepare` was given, read from `pixels`
    // (the whole frame, `stride` bytes a row); `top` is even. Bands may run on separate
    // threads.
    void convertRows(const std::uint8_t *pixels, int stride, PixelLayout layout, int top, int rows);
};

// Writes an MP4: H.264 High, yuv420p, BT.709 primaries, transfer and matrix, limited range,
// constant 30 fps with pts = frame index; the native AAC encoder; the index moved to the
// front (faststart); no encoder tag. Odd frame sizes, which 4:2:0 cannot hold, are padded
// by repeating the last column or row. Used by one thread; owns the muxer and encoders.
class MovieWriter
{
public:
    MovieWriter(const std::filesystem::path &path,
                const VideoEncoding &video,
                std::optional<AudioEncoding> audio);
    ~MovieWriter();
    MovieWriter(const MovieWriter &) = delete;
    MovieWriter &operator=(const MovieWriter &) = delete;

    // Encodes the next frame; it must have the size given in VideoEncoding.
    void writeVideo(const VideoFrame &frame);
    void writeVideo(const YuvPicture &picture);
    // With a time scale: the frame's presentation time in its units, rising strictly.
    void writeVideo(const YuvPicture &picture, std::int64_t pts);
    // The encoder reads the planes where they are, without a copy, and lets the picture go
    // once it is done with them.
    void writeVideo(std::shared_ptr<const YuvPicture> picture);
    void writeVideo(std::shared_ptr<const YuvPicture> picture, std::int64_t pts);

    // Appends interleaved samples to the audio track. Write audio alongside the video
    // (about one frame's worth per frame) so the muxer need not hold packets back.
    void writeAudio(std::span<const float> interleaved);

    // Flushes the encoders and writes the index. The file is complete only after this.
    void finish();
    // With a time scale: the last frame lasts until `endPts`.
    void finish(std::int64_t endPts);

    // Whether this FFmpeg has the H.264 and AAC encoders the writer needs.
    static bool canEncode();

    int encodedWidth() const;
    int encodedHeight() const;
    std::int64_t videoFramesWritten() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace kestio
