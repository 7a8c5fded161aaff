#pragma once

#include <KestioMedia/MediaTime.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kestio {

// A video track as the demuxer presents it: times already include the file's start time
// and edit lists, so `range.start` may be above zero.
struct VideoTrack
{
    int streamIndex = -1;
    int width = 0; // coded picture, before rotation
    int height = 0;
    int rotation = 0; // clockwise degrees from the display matrix: 0, 90, 180 or 270
    TickRange range;
    std::string codecName; // "h264"
    std::string codecTag;  // "avc1" in an MP4, empty when the container has none
    double framesPerSecond = 0;

    // The picture size after rotation: what a viewer shows.
    int displayWidth() const { return rotation % 180 == 0 ? width : height; }
    int displayHeight() const { return rotation % 180 == 0 ? height : width; }
};

struct AudioTrack
{
    int streamIndex = -1;
    TickRange range;
    int sampleRate = 0;
    int channels = 0;
    std::string codecName; // "aac"
    std::string codecTag;  // "mp4a" in an MP4
};

// What a movie file holds, read once by opening and probing it; nothing is decoded.
// A plain value, safe to copy between threads.
struct MovieSource
{
    std::filesystem::path path;
    std::vector<VideoTrack> videoTracks;
    std::vector<AudioTrack> audioTracks;
    Ticks duration = 0; // the container's length
    // Read by an image demuxer (PNG, JPEG, …): a picture, however FFmpeg times it, is
    // no footage.
    bool stillPicture = false;

    // Opens and probes the file; throws MediaError when it is not a readable movie.
    static MovieSource open(const std::filesystem::path &path);
};

} // namespace kestio
