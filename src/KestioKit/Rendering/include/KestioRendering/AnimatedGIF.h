#pragma once

#include <KestioDomain/ExportOptions.h>
#include <KestioMedia/MediaTime.h>
#include <KestioMedia/MovieComposition.h>
#include <KestioRendering/VideoComposition.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace kestio {

// The frame count and centisecond delays of a GIF covering a span at 15 frames per second,
// computed in integers: F = max(round(15·span), 1), H = max(round(100·span), 1), the mark
// of frame i < F is round(100·i/15) and of the last frame H, each delay the step between
// marks. Rounding halves away from zero. The shared palette is made from the frames
// j·F / S for j < S = min(F, 32), spread evenly from the first.
struct GifTiming
{
    std::int64_t frameCount = 0;
    std::int64_t totalCentiseconds = 0;
    std::vector<int> delays;
    std::vector<std::int64_t> paletteSamples;

    static GifTiming forSpan(Ticks span);
};

// Writes a silent, endlessly looping GIF of an edited movie's opening seconds: frames at
// 15 fps drawn by the video composition. libimagequant makes one global palette from a
// sample of frames spread over the clip; every frame is mapped onto it with ordered
// dithering, which depends on the position alone, so an unchanged pixel keeps its index;
// a frame whose colours the global palette cannot hold gets a palette of its own. After
// the first frame only the changed rectangle is stored, with the pixels that equal what
// the viewer already shows transparent. Frames are drawn and quantized on the worker
// threads (one OpenMP thread each) and written in order with giflib. No instances;
// write() runs on the calling thread, never the main one, and owns its workers while it
// runs.
class AnimatedGIF
{
public:
    // Failures: MovieError::empty for a movie without length or video (no file is made),
    // MovieError::cannotExportGIF when the file cannot be made or written or the movie
    // runs out of frames, media failures of decoding, and whatever checkpoint throws.
    // A partly written file is left for the caller to remove.
    static void write(const MovieComposition &asset,
                      const VideoComposition &composition,
                      GIFPreviewDuration durationLimit,
                      const std::filesystem::path &path,
                      const Checkpoint &checkpoint = {});
};

} // namespace kestio
