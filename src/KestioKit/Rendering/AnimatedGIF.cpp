#include "KestioRendering/AnimatedGIF.h"

#include "KestioRendering/MovieError.h"

#include <KestioFiles/FileOperations.h>
#include <KestioMedia/FramePipeline.h>
#include <KestioMedia/FrameSource.h>

#include <gif_lib.h>
#include <libimagequant.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>

extern "C" void omp_set_num_threads(int count);

namespace kestio {

namespace {

constexpr int kGifFramesPerSecond = 15;
constexpr Ticks kTicksPerGifFrame = kTicksPerSecond / kGifFramesPerSecond;
constexpr int kMaxColours = 255;
constexpr GifByteType kTransparent = 255;

// A quantized picture: palette indices and up to 256 colours.
struct IndexedFrame
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indices;
    std::vector<GifColorType> colours;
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

IndexedFrame quantize(const VideoFrame &frame)
{
    // libimagequant's own OpenMP threads spin while idle; frames are spread over the
    // export's workers instead.
    omp_set_num_threads(1);
    VideoFrame rgba;
    const VideoFrame *input = &frame;
    if (frame.layout != PixelLayout::Rgba || frame.stride != frame.width * 4) {
        rgba = VideoFrame::allocate(frame.width, frame.height, PixelLayout::Rgba);
        for (int y = 0; y < frame.height; ++y) {
            const std::uint8_t *src = frame.row(y);
            std::uint8_t *dst = rgba.row(y);
            for (int x = 0; x < frame.width; ++x) {
                const bool swap = frame.layout == PixelLayout::Bgra;
                dst[4 * x] = src[4 * x + (swap ? 2 : 0)];
                dst[4 * x + 1] = src[4 * x + 1];
                dst[4 * x + 2] = src[4 * x + (swap ? 0 : 2)];
                dst[4 * x + 3] = 255; // a GIF frame is opaque
            }
        }
        input = &rgba;
    }
    std::unique_ptr<liq_attr, AttrFreer> attr(liq_attr_create());
    if (!attr) {
        throw MovieError::cannotExportGif();
    }
    // One slot stays free for the transparent index of the frame differences.
    liq_set_max_colors(attr.get(), kMaxColours);
    std::unique_ptr<liq_image, ImageFreer> image(
        liq_image_create_rgba(attr.get(), input->bytes.data(), input->width, input->height, 0));
    if (!image) {
        throw MovieError::cannotExportGif();
    }
    liq_result *rawResult = nullptr;
    if (liq_image_quantize(image.get(), attr.get(), &rawResult) != LIQ_OK) {
        throw MovieError::cannotExportGif();
    }
    std::unique_ptr<liq_result, ResultFreer> result(rawResult);
    liq_set_dithering_level(result.get(), 1.0f);
    IndexedFrame out;
    out.width = input->width;
    out.height = input->height;
    out.indices.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    if (liq_write_remapped_image(result.get(), image.get(), out.indices.data(), out.indices.size())
        != LIQ_OK) {
        throw MovieError::cannotExportGif();
    }
    const liq_palette *palette = liq_get_palette(result.get());
    // giflib wants a power-of-two colour count.
    out.colours.assign(256, GifColorType{0, 0, 0});
    for (unsigned i = 0; i < palette->count; ++i) {
        out.colours[i] =
            GifColorType{palette->entries[i].r, palette->entries[i].g, palette->entries[i].b};
    }
    return out;
}

// A pixel whose new colour differs from the one shown by no more than dithering noise keeps
// the shown one: the frame differences stay small and the file with them.
constexpr int kSameColourDistance = 12;

bool looksSame(std::uint32_t a, std::uint32_t b)
{
    if (a == b) {
        return true;
    }
    int distance = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        distance +=
            std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff));
    }
    return distance <= kSameColourDistance;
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

    void start(int width, int height)
    {
        must(EGifPutScreenDesc(m_gif, width, height, 8, 0, nullptr));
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
    // that kept their colour transparent: the picture shown stays the same, the file shrinks.
    void add(const IndexedFrame &frame, int delayCentiseconds)
    {
        const auto count =
            static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
        std::vector<std::uint32_t> colours(count);
        for (std::size_t i = 0; i < count; ++i) {
            const GifColorType &c = frame.colours[frame.indices[i]];
            colours[i] = (std::uint32_t{c.Red} << 16) | (std::uint32_t{c.Green} << 8) | c.Blue;
        }
        int left = 0;
        int top = 0;
        int right = frame.width;
        int bottom = frame.height;
        bool transparent = false;
        if (m_shown.size() == count) {
            left = frame.width;
            top = frame.height;
            right = 0;
            bottom = 0;
            for (int y = 0; y < frame.height; ++y) {
                const std::size_t row = static_cast<std::size_t>(y) * frame.width;
                for (int x = 0; x < frame.width; ++x) {
                    if (!looksSame(colours[row + x], m_shown[row + x])) {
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
            transparent = true;
        }
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;
        control.UserInputFlag = false;
        control.DelayTime = delayCentiseconds;
        control.TransparentColor = transparent ? kTransparent : NO_TRANSPARENT_COLOR;
        std::array<GifByteType, 4> extension{};
        EGifGCBToExtension(&control, extension.data());
        must(EGifPutExtension(m_gif, GRAPHICS_EXT_FUNC_CODE, extension.size(), extension.data()));
        ColorMapObject *map =
            GifMakeMapObject(static_cast<int>(frame.colours.size()), frame.colours.data());
        if (map == nullptr) {
            throw MovieError::cannotExportGif();
        }
        const int width = right - left;
        const int described = EGifPutImageDesc(m_gif, left, top, width, bottom - top, false, map);
        GifFreeMapObject(map);
        must(described);
        std::vector<GifPixelType> line(static_cast<std::size_t>(width));
        for (int y = top; y < bottom; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * frame.width;
            for (int x = left; x < right; ++x) {
                const bool same = transparent && looksSame(colours[row + x], m_shown[row + x]);
                line[static_cast<std::size_t>(x - left)] =
                    same ? kTransparent : frame.indices[row + x];
                if (transparent && !same) {
                    m_shown[row + x] = colours[row + x];
                }
            }
            must(EGifPutLine(m_gif, line.data(), width));
        }
        if (!transparent) {
            m_shown = std::move(colours);
        }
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

    GifFileType *m_gif = nullptr;
    std::vector<std::uint32_t> m_shown; // the picture a viewer shows after the last frame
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
    gif.start(composition.renderWidth, composition.renderHeight);

    FrameSource source(asset, composition.layout);
    const bool complete = FramePipeline::runWith<VideoFrame, IndexedFrame>(
        timing.frameCount,
        [&](std::int64_t i) {
            const VideoFrame *frame = source.outputFrame(i * kTicksPerGifFrame);
            if (frame == nullptr) {
                throw MovieError::cannotExportGif(); // the movie ran out of frames
            }
            return *frame;
        },
        [&](std::int64_t i, VideoFrame frame) {
            VideoFrame drawn = composition.compose(frame, i * kTicksPerGifFrame);
            if (drawn.width != composition.renderWidth
                || drawn.height != composition.renderHeight) {
                throw MovieError::cannotExportGif();
            }
            return quantize(drawn);
        },
        [&](std::int64_t i, const IndexedFrame &frame) {
            if (checkpoint) {
                checkpoint();
            }
            gif.add(frame, timing.delays[static_cast<std::size_t>(i)]);
        },
        {},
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
