#include "KestioRendering/AnimatedGIF.h"

#include "KestioRendering/ComposeThreads.h"
#include "KestioRendering/MovieError.h"
#include "KestioRendering/RecycledPool.h"

#include <KestioFiles/FileOperations.h>
#include <KestioMedia/FramePipeline.h>
#include <KestioMedia/FrameSource.h>
#include <KestioMedia/ThreadBudget.h>

#include <gif_lib.h>
#include <libimagequant.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>

extern "C" void omp_set_num_threads(int count);

namespace kestio {

namespace {

constexpr int kGifFramesPerSecond = 15;
constexpr Ticks kTicksPerGifFrame = kTicksPerSecond / kGifFramesPerSecond;
constexpr int kMaxColours = 255;
constexpr GifByteType kTransparent = 255;
constexpr std::int64_t kPaletteSamples = 32;
// The sampled frames kept between the passes: all 32 of a 640-pixel GIF.
constexpr std::int64_t kKeptSampleBytes = std::int64_t{64} << 20;
// A clip whose drawn frames all fit is drawn whole in the first pass, so its source is
// decoded once: 15 s of a 640-pixel GIF.
constexpr std::int64_t kKeptClipBytes = std::int64_t{256} << 20;

using Rgb = std::array<std::uint8_t, 3>;

// A quantized picture: palette indices, and its own colours only when the shared palette
// could not hold the frame's.
struct IndexedFrame
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indices;
    std::vector<Rgb> ownColours; // empty: the global palette
};

struct AttrFreer
{
    void operator()(liq_attr *a) const { liq_attr_destroy(a); }
};
struct ImageFreer
{
    void operator()(liq_image *i) const { liq_image_destroy(i); }
};
struct ResultFreer
{
    void operator()(liq_result *r) const { liq_result_destroy(r); }
};
struct HistogramFreer
{
    void operator()(liq_histogram *h) const { liq_histogram_destroy(h); }
};

// The frame as opaque RGBA with tight rows, the only layout libimagequant reads, made where
// it lies: each row moves down to its tight place, which never lies after its padded one.
VideoFrame opaqueRgba(VideoFrame frame)
{
    const bool swap = frame.layout == PixelLayout::Bgra;
    const int tightStride = frame.width * 4;
    for (int y = 0; y < frame.height; ++y) {
        const std::uint8_t *src = frame.row(y);
        std::uint8_t *dst = frame.bytes.data() + static_cast<std::size_t>(y) * tightStride;
        for (int x = 0; x < frame.width; ++x) {
            const std::uint8_t first = src[4 * x];
            const std::uint8_t second = src[4 * x + 1];
            const std::uint8_t third = src[4 * x + 2];
            dst[4 * x] = swap ? third : first;
            dst[4 * x + 1] = second;
            dst[4 * x + 2] = swap ? first : third;
            dst[4 * x + 3] = 255; // a GIF frame is opaque
        }
    }
    frame.stride = tightStride;
    frame.layout = PixelLayout::Rgba;
    return frame;
}

std::unique_ptr<liq_attr, AttrFreer> quantizerSettings()
{
    // libimagequant's own OpenMP threads spin while idle; frames are spread over the
    // export's workers instead.
    omp_set_num_threads(1);
    std::unique_ptr<liq_attr, AttrFreer> attr(liq_attr_create());
    if (!attr) {
        throw MovieError::cannotExportGif();
    }
    // One slot stays free for the transparent index of the frame differences.
    liq_set_max_colors(attr.get(), kMaxColours);
    return attr;
}

std::unique_ptr<liq_image, ImageFreer> quantizerImage(liq_attr *attr, const VideoFrame &rgba)
{
    std::unique_ptr<liq_image, ImageFreer> image(
        liq_image_create_rgba(attr, rgba.bytes.data(), rgba.width, rgba.height, 0));
    if (!image) {
        throw MovieError::cannotExportGif();
    }
    return image;
}

std::vector<Rgb> paletteOf(liq_result *result)
{
    const liq_palette *palette = liq_get_palette(result);
    std::vector<Rgb> colours;
    for (unsigned i = 0; i < palette->count; ++i) {
        colours.push_back({palette->entries[i].r, palette->entries[i].g, palette->entries[i].b});
    }
    if (colours.empty()) {
        colours.push_back({0, 0, 0});
    }
    return colours;
}

int distance2(const Rgb &a, int r, int g, int b)
{
    const int dr = a[0] - r;
    const int dg = a[1] - g;
    const int db = a[2] - b;
    return dr * dr + dg * dg + db * db;
}

// Exact nearest palette colour: the colour cube is cut into cells, each listing the
// entries that can be nearest to some point of it, so a lookup compares a handful.
// Read-only once built, so the workers share one.
class NearestColour
{
public:
    explicit NearestColour(std::vector<Rgb> colours)
        : m_colours(std::move(colours))
    {
        m_first.reserve(kCells * kCells * kCells + 1);
        std::vector<int> nearest(m_colours.size());
        for (int cr = 0; cr < kCells; ++cr) {
            for (int cg = 0; cg < kCells; ++cg) {
                for (int cb = 0; cb < kCells; ++cb) {
                    const int lo[3] = {cr * kCellSide, cg * kCellSide, cb * kCellSide};
                    int bound = std::numeric_limits<int>::max();
                    for (std::size_t i = 0; i < m_colours.size(); ++i) {
                        int nearSum = 0;
                        int farSum = 0;
                        for (int c = 0; c < 3; ++c) {
                            const int v = m_colours[i][static_cast<std::size_t>(c)];
                            const int hi = lo[c] + kCellSide - 1;
                            const int nearGap = v < lo[c] ? lo[c] - v : (v > hi ? v - hi : 0);
                            const int farGap = std::max(std::abs(v - lo[c]), std::abs(v - hi));
                            nearSum += nearGap * nearGap;
                            farSum += farGap * farGap;
                        }
                        nearest[i] = nearSum;
                        bound = std::min(bound, farSum);
                    }
                    m_first.push_back(static_cast<std::uint32_t>(m_candidates.size()));
                    for (std::size_t i = 0; i < m_colours.size(); ++i) {
                        if (nearest[i] <= bound) {
                            m_candidates.push_back(static_cast<std::uint8_t>(i));
                        }
                    }
                }
            }
        }
        m_first.push_back(static_cast<std::uint32_t>(m_candidates.size()));
    }

    const std::vector<Rgb> &colours() const { return m_colours; }

    // The index of the nearest colour; `distance` gets its squared distance.
    int find(int r, int g, int b, int &distance) const
    {
        const int cell = ((r / kCellSide) * kCells + g / kCellSide) * kCells + b / kCellSide;
        const auto begin = static_cast<std::size_t>(m_first[static_cast<std::size_t>(cell)]);
        const auto end = static_cast<std::size_t>(m_first[static_cast<std::size_t>(cell) + 1]);
        int best = m_candidates[begin];
        distance = distance2(m_colours[static_cast<std::size_t>(best)], r, g, b);
        for (std::size_t k = begin + 1; k < end && distance > 0; ++k) {
            const int candidate = m_candidates[k];
            const int d = distance2(m_colours[static_cast<std::size_t>(candidate)], r, g, b);
            if (d < distance) {
                distance = d;
                best = candidate;
            }
        }
        return best;
    }

private:
    static constexpr int kCellSide = 16;
    static constexpr int kCells = 256 / kCellSide;
    std::vector<Rgb> m_colours;
    std::vector<std::uint32_t> m_first; // per cell, where its candidates start
    std::vector<std::uint8_t> m_candidates;
};

// The 8 × 8 Bayer matrix: thresholds that depend on the position alone, so a pixel whose
// colour stays the same keeps its index from frame to frame.
constexpr std::array<std::array<std::uint8_t, 8>, 8> kBayer = {{
    {0, 32, 8, 40, 2, 34, 10, 42},
    {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},
    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},
    {63, 31, 55, 23, 61, 29, 53, 21},
}};

// Two colours further apart than this are an edge, not a shade to mix.
constexpr int kMaxMixDistance2 = 48 * 48;
// A pixel this far from every palette colour does not fit the palette.
constexpr int kMisfitDistance2 = 3 * 20 * 20;
// A frame gets its own palette when more than one pixel in this many does not fit.
constexpr std::int64_t kMisfitShare = 200;

// Maps an opaque RGBA frame onto a palette with ordered dithering: each pixel takes its
// nearest colour, or mixes it with the nearest one on the other side of it in the
// proportion the Bayer threshold of its position gives. Returns how many pixels do not
// fit the palette at all.
std::int64_t remap(const VideoFrame &rgba, const NearestColour &palette, IndexedFrame &out)
{
    out.width = rgba.width;
    out.height = rgba.height;
    out.indices.resize(static_cast<std::size_t>(rgba.width)
                       * static_cast<std::size_t>(rgba.height));
    // Screen pictures repeat few colours: a small cache spares most lookups.
    constexpr std::size_t kCacheSize = 1 << 12;
    std::array<std::uint32_t, kCacheSize> cachedColour{};
    std::array<std::uint16_t, kCacheSize> cachedIndex{};
    std::array<std::int32_t, kCacheSize> cachedDistance{};
    cachedColour.fill(0xffffffffU);
    auto nearest = [&](int r, int g, int b, int &distance) {
        const std::uint32_t key = (static_cast<std::uint32_t>(r) << 16)
                                  | (static_cast<std::uint32_t>(g) << 8)
                                  | static_cast<std::uint32_t>(b);
        const std::size_t slot = (key * 2654435761U) >> 20;
        if (cachedColour[slot] != key) {
            int d = 0;
            cachedIndex[slot] = static_cast<std::uint16_t>(palette.find(r, g, b, d));
            cachedDistance[slot] = d;
            cachedColour[slot] = key;
        }
        distance = cachedDistance[slot];
        return static_cast<int>(cachedIndex[slot]);
    };
    const std::vector<Rgb> &colours = palette.colours();
    std::int64_t misfits = 0;
    for (int y = 0; y < rgba.height; ++y) {
        const std::uint8_t *src = rgba.row(y);
        std::uint8_t *dst = out.indices.data() + static_cast<std::size_t>(y) * rgba.width;
        const auto &thresholds = kBayer[static_cast<std::size_t>(y & 7)];
        for (int x = 0; x < rgba.width; ++x) {
            const int r = src[4 * x];
            const int g = src[4 * x + 1];
            const int b = src[4 * x + 2];
            int distance = 0;
            const int first = nearest(r, g, b, distance);
            int chosen = first;
            if (distance > 0) {
                if (distance > kMisfitDistance2) {
                    ++misfits;
                }
                const Rgb &c1 = colours[static_cast<std::size_t>(first)];
                int ignored = 0;
                const int second = nearest(std::clamp(2 * r - c1[0], 0, 255),
                                           std::clamp(2 * g - c1[1], 0, 255),
                                           std::clamp(2 * b - c1[2], 0, 255),
                                           ignored);
                if (second != first) {
                    const Rgb &c2 = colours[static_cast<std::size_t>(second)];
                    const int span[3] = {c2[0] - c1[0], c2[1] - c1[1], c2[2] - c1[2]};
                    const int length2 = span[0] * span[0] + span[1] * span[1] + span[2] * span[2];
                    const int along =
                        (r - c1[0]) * span[0] + (g - c1[1]) * span[1] + (b - c1[2]) * span[2];
                    // Mix when the pixel lies between them: 64·along/length² is the share
                    // of the second colour in 64ths.
                    if (length2 <= kMaxMixDistance2 && along > 0
                        && 64 * along > (2 * thresholds[static_cast<std::size_t>(x & 7)] + 1)
                                            * length2 / 2) {
                        chosen = second;
                    }
                }
            }
            dst[x] = static_cast<std::uint8_t>(chosen);
        }
    }
    return misfits;
}

// An opaque RGBA frame on the shared palette when its colours fit, else on a palette of
// its own.
IndexedFrame quantize(const VideoFrame &rgba, const NearestColour &global)
{
    IndexedFrame out;
    const std::int64_t misfits = remap(rgba, global, out);
    const std::int64_t pixels = static_cast<std::int64_t>(rgba.width) * rgba.height;
    if (misfits * kMisfitShare <= pixels) {
        return out;
    }
    auto attr = quantizerSettings();
    auto image = quantizerImage(attr.get(), rgba);
    liq_result *rawResult = nullptr;
    if (liq_image_quantize(image.get(), attr.get(), &rawResult) != LIQ_OK) {
        throw MovieError::cannotExportGif();
    }
    std::unique_ptr<liq_result, ResultFreer> result(rawResult);
    const NearestColour own(paletteOf(result.get()));
    remap(rgba, own, out);
    out.ownColours = own.colours();
    return out;
}

// Owns the giflib handle; closing it writes the trailer.
class GifFile
{
public:
    explicit GifFile(const std::filesystem::path &path)
    {
        int error = 0;
        m_gif = EGifOpenFileName(path.c_str(), false, &error);
        if (m_gif == nullptr) {
            throw failure(error, errno);
        }
        EGifSetGifVersion(m_gif, true);
    }
    ~GifFile()
    {
        if (m_gif != nullptr) {
            int error = 0;
            EGifCloseFile(m_gif, &error);
        }
    }
    GifFile(const GifFile &) = delete;
    GifFile &operator=(const GifFile &) = delete;

    // The logical screen carries the shared palette.
    void start(int width, int height, const std::vector<Rgb> &globalColours)
    {
        m_width = width;
        m_height = height;
        m_global = globalColours;
        ColorMapObject *map = colourMap(m_global);
        const int described = EGifPutScreenDesc(m_gif, width, height, 8, 0, map);
        GifFreeMapObject(map);
        must(described);
        // NETSCAPE2.0 with loop count 0: loop forever.
        static const std::array<GifByteType, 11> kApplication =
            {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        static const std::array<GifByteType, 3> kLoop = {1, 0, 0};
        must(EGifPutExtensionLeader(m_gif, APPLICATION_EXT_FUNC_CODE));
        must(EGifPutExtensionBlock(m_gif, kApplication.size(), kApplication.data()));
        must(EGifPutExtensionBlock(m_gif, kLoop.size(), kLoop.data()));
        must(EGifPutExtensionTrailer(m_gif));
    }

    // Each frame after the first stores only the rectangle that changed, with the pixels
    // whose colour equals the one the viewer already shows left transparent: what is shown
    // is always exactly the quantized frame, so nothing stale can linger.
    void add(const IndexedFrame &frame, int delayCentiseconds)
    {
        if (frame.width != m_width || frame.height != m_height) {
            throw MovieError::cannotExportGif();
        }
        const std::vector<Rgb> &palette = frame.ownColours.empty() ? m_global : frame.ownColours;
        const auto count =
            static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
        std::vector<std::uint32_t> &colours = m_colours;
        colours.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const Rgb &c = palette[frame.indices[i]];
            colours[i] = (std::uint32_t{c[0]} << 16) | (std::uint32_t{c[1]} << 8) | c[2];
        }
        int left = 0;
        int top = 0;
        int right = frame.width;
        int bottom = frame.height;
        const bool transparent = m_shown.size() == count;
        if (transparent) {
            left = frame.width;
            top = frame.height;
            right = 0;
            bottom = 0;
            for (int y = 0; y < frame.height; ++y) {
                const std::size_t row = static_cast<std::size_t>(y) * frame.width;
                for (int x = 0; x < frame.width; ++x) {
                    if (colours[row + x] != m_shown[row + x]) {
                        left = std::min(left, x);
                        right = std::max(right, x + 1);
                        top = std::min(top, y);
                        bottom = std::max(bottom, y + 1);
                    }
                }
            }
            if (right <= left) {
                left = 0; // nothing changed: one transparent pixel carries the delay
                top = 0;
                right = 1;
                bottom = 1;
            }
        }
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;
        control.UserInputFlag = false;
        control.DelayTime = delayCentiseconds;
        control.TransparentColor = transparent ? kTransparent : NO_TRANSPARENT_COLOR;
        std::array<GifByteType, 4> extension{};
        EGifGCBToExtension(&control, extension.data());
        must(EGifPutExtension(m_gif, GRAPHICS_EXT_FUNC_CODE, extension.size(), extension.data()));
        ColorMapObject *map = frame.ownColours.empty() ? nullptr : colourMap(frame.ownColours);
        // giflib keeps a copy of the last local palette and drops it unfreed when the next
        // frame has none: free it here.
        if (map == nullptr && m_gif->Image.ColorMap != nullptr) {
            GifFreeMapObject(m_gif->Image.ColorMap);
            m_gif->Image.ColorMap = nullptr;
        }
        const int width = right - left;
        const int described = EGifPutImageDesc(m_gif, left, top, width, bottom - top, false, map);
        if (map != nullptr) {
            GifFreeMapObject(map);
        }
        must(described);
        std::vector<GifPixelType> line(static_cast<std::size_t>(width));
        for (int y = top; y < bottom; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * frame.width;
            for (int x = left; x < right; ++x) {
                const bool same = transparent && colours[row + x] == m_shown[row + x];
                line[static_cast<std::size_t>(x - left)] =
                    same ? kTransparent : frame.indices[row + x];
            }
            must(EGifPutLine(m_gif, line.data(), width));
        }
        m_shown.swap(colours);
    }

    void close()
    {
        int error = 0;
        errno = 0;
        const int closed = EGifCloseFile(m_gif, &error);
        const int cause = errno;
        m_gif = nullptr;
        if (closed != GIF_OK) {
            throw failure(error, cause);
        }
    }

private:
    void must(int status) const
    {
        if (status != GIF_OK) {
            throw failure(m_gif != nullptr ? m_gif->Error : 0, errno);
        }
    }

    // giflib's error, with the system's cause when the file itself failed (a full disk).
    static MovieError failure(int gifError, int systemError)
    {
        const bool fileFailed = gifError == E_GIF_ERR_OPEN_FAILED
                                || gifError == E_GIF_ERR_WRITE_FAILED
                                || gifError == E_GIF_ERR_CLOSE_FAILED;
        const char *gifText = gifError != 0 ? GifErrorString(gifError) : nullptr;
        std::string detail =
            fileFailed && systemError != 0 ? files::causeOf(systemError, "write") : std::string();
        if (gifText != nullptr) {
            detail += detail.empty() ? "" : " ";
            detail += "(" + std::string(gifText) + ")";
        }
        return MovieError::cannotExportGif().withDetail(std::move(detail));
    }

    // giflib wants a power-of-two colour count; the unused entries stay black.
    static ColorMapObject *colourMap(const std::vector<Rgb> &colours)
    {
        std::array<GifColorType, 256> entries{};
        for (std::size_t i = 0; i < colours.size() && i < entries.size(); ++i) {
            entries[i] = GifColorType{colours[i][0], colours[i][1], colours[i][2]};
        }
        ColorMapObject *map = GifMakeMapObject(256, entries.data());
        if (map == nullptr) {
            throw MovieError::cannotExportGif();
        }
        return map;
    }

    GifFileType *m_gif = nullptr;
    int m_width = 0;
    int m_height = 0;
    std::vector<Rgb> m_global;
    std::vector<std::uint32_t> m_shown; // the picture a viewer shows after the last frame
    std::vector<std::uint32_t> m_colours;
};

} // namespace

GifTiming GifTiming::forSpan(Ticks span)
{
    GifTiming timing;
    span = std::max<Ticks>(span, 0);
    timing.frameCount =
        std::max<std::int64_t>((span + kTicksPerGifFrame / 2) / kTicksPerGifFrame, 1);
    constexpr Ticks kTicksPerCentisecond = kTicksPerSecond / 100;
    timing.totalCentiseconds =
        std::max<std::int64_t>((span + kTicksPerCentisecond / 2) / kTicksPerCentisecond, 1);
    std::int64_t previous = 0;
    for (std::int64_t i = 1; i <= timing.frameCount; ++i) {
        // round(100·i/15) = floor((40·i + 3)/6)
        const std::int64_t mark =
            i == timing.frameCount ? timing.totalCentiseconds : (40 * i + 3) / 6;
        timing.delays.push_back(static_cast<int>(mark - previous));
        previous = mark;
    }
    const std::int64_t sampleCount = std::min(timing.frameCount, kPaletteSamples);
    for (std::int64_t j = 0; j < sampleCount; ++j) {
        timing.paletteSamples.push_back(j * timing.frameCount / sampleCount);
    }
    return timing;
}

void AnimatedGIF::write(const MovieComposition &asset,
                        const VideoComposition &composition,
                        GIFPreviewDuration durationLimit,
                        const std::filesystem::path &path,
                        const Checkpoint &checkpoint)
{
    const Ticks duration = asset.duration();
    if (duration <= 0 || asset.video.streamIndex < 0) {
        throw MovieError::empty();
    }
    const Ticks limit = rawValue(durationLimit) * kTicksPerSecond;
    const GifTiming timing = GifTiming::forSpan(std::min(limit, duration));
    if (composition.renderWidth <= 0 || composition.renderHeight <= 0 || !composition.compose) {
        throw MovieError::cannotExportGif();
    }
    GifFile gif(path);

    const ThreadBudget budget = ThreadBudget::forThisProcess();
    FramePipeline::Options options;
    options.workers = budget.cores;
    options.startWorker = composeThreads();
    options.maxInFlight = FramePipeline::framesWithin(
        static_cast<std::int64_t>(composition.renderWidth) * composition.renderHeight * 4 * 2,
        options.workers);
    FrameSource source(asset,
                       composition.layout,
                       budget.decoderThreadsFor(asset.video.width, asset.video.height));
    auto fetch = [&](Ticks time) {
        std::optional<DecodedFrame> frame = source.decodedOutputFrame(time);
        if (!frame) {
            throw MovieError::cannotExportGif(); // the movie ran out of frames
        }
        return *frame;
    };
    // Decoded frames go back for the next one: at 4K each is 33 MB of fresh pages otherwise.
    const auto decodedFrames = RecycledPool<VideoFrame>::make();
    auto draw = [&](const DecodedFrame &frame, Ticks time) {
        const std::shared_ptr<VideoFrame> decoded = decodedFrames->take();
        frame.convertInto(*decoded);
        VideoFrame drawn = composition.compose(*decoded, time);
        if (drawn.width != composition.renderWidth || drawn.height != composition.renderHeight) {
            throw MovieError::cannotExportGif();
        }
        return drawn;
    };

    // One palette for the whole clip, from the colours of frames spread over it.
    const auto attr = quantizerSettings();
    std::unique_ptr<liq_histogram, HistogramFreer> histogram(liq_histogram_create(attr.get()));
    if (!histogram) {
        throw MovieError::cannotExportGif();
    }
    // The sampled frames are drawn once: those that fit kKeptSampleBytes are kept for the
    // second pass. When the whole clip fits kKeptClipBytes, every frame is drawn and kept
    // here, and only the sampled ones go into the palette.
    const auto &samples = timing.paletteSamples;
    const std::int64_t frameBytes =
        static_cast<std::int64_t>(composition.renderWidth) * composition.renderHeight * 4;
    const bool drawWhole = timing.frameCount * frameBytes <= kKeptClipBytes;
    using Drawn = std::shared_ptr<const VideoFrame>;
    std::vector<Drawn> kept(static_cast<std::size_t>(timing.frameCount));
    std::int64_t keptBytes = 0;
    const auto firstPassFrame = [&](std::int64_t k) {
        return drawWhole ? k : samples[static_cast<std::size_t>(k)];
    };
    auto nextSample = samples.begin();
    const bool sampled = FramePipeline::runWith<DecodedFrame, Drawn>(
        drawWhole ? timing.frameCount : static_cast<std::int64_t>(samples.size()),
        [&](std::int64_t k) { return fetch(firstPassFrame(k) * kTicksPerGifFrame); },
        [&](std::int64_t k, DecodedFrame frame) {
            return std::make_shared<const VideoFrame>(
                opaqueRgba(draw(frame, firstPassFrame(k) * kTicksPerGifFrame)));
        },
        [&](std::int64_t k, const Drawn &rgba) {
            if (checkpoint) {
                checkpoint();
            }
            const std::int64_t i = firstPassFrame(k);
            if (drawWhole) {
                kept[static_cast<std::size_t>(i)] = rgba;
            }
            // Frames arrive in order, and so do the samples.
            if (nextSample == samples.end() || *nextSample != i) {
                return;
            }
            ++nextSample;
            auto image = quantizerImage(attr.get(), *rgba);
            if (liq_histogram_add_image(histogram.get(), attr.get(), image.get()) != LIQ_OK) {
                throw MovieError::cannotExportGif();
            }
            if (!drawWhole && keptBytes + frameBytes <= kKeptSampleBytes) {
                kept[static_cast<std::size_t>(i)] = rgba;
                keptBytes += frameBytes;
            }
        },
        options,
        {});
    if (!sampled) {
        throw MovieError::cannotExportGif();
    }
    liq_result *rawResult = nullptr;
    if (liq_histogram_quantize(histogram.get(), attr.get(), &rawResult) != LIQ_OK) {
        throw MovieError::cannotExportGif();
    }
    std::unique_ptr<liq_result, ResultFreer> result(rawResult);
    const NearestColour global(paletteOf(result.get()));
    result.reset();
    histogram.reset();

    gif.start(composition.renderWidth, composition.renderHeight, global.colours());
    // A frame kept from the first pass needs neither decoding nor drawing, and is let go
    // once quantized; each slot is touched by one worker only.
    const bool complete = FramePipeline::runWith<std::optional<DecodedFrame>, IndexedFrame>(
        timing.frameCount,
        [&](std::int64_t i) -> std::optional<DecodedFrame> {
            if (kept[static_cast<std::size_t>(i)]) {
                return std::nullopt;
            }
            return fetch(i * kTicksPerGifFrame);
        },
        [&](std::int64_t i, std::optional<DecodedFrame> frame) {
            if (!frame) {
                const Drawn rgba = std::move(kept[static_cast<std::size_t>(i)]);
                return quantize(*rgba, global);
            }
            return quantize(opaqueRgba(draw(*frame, i * kTicksPerGifFrame)), global);
        },
        [&](std::int64_t i, const IndexedFrame &frame) {
            if (checkpoint) {
                checkpoint();
            }
            gif.add(frame, timing.delays[static_cast<std::size_t>(i)]);
        },
        options,
        {});
    if (!complete) {
        throw MovieError::cannotExportGif();
    }
    if (checkpoint) {
        checkpoint();
    }
    gif.close();
}

} // namespace kestio
