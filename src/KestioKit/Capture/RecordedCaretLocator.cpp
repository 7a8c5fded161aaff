#include <KestioCapture/RecordedCaretLocator.h>
#include <KestioMedia/FrameSource.h>
#include <KestioMedia/MediaError.h>
#include <KestioMedia/MovieSource.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <vector>

namespace kestio {

namespace {

constexpr double kSearchWindowSeconds = 1.6;
constexpr double kStepSeconds = 0.15;
constexpr double kTimeScale = 60000;
constexpr double kMinimumFieldSize = 0.01;
constexpr std::int64_t kLargestCrop = 1'000'000;
constexpr int kChangeThreshold = 32;

struct PixelRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const PixelRect &, const PixelRect &) = default;
};

// One frame's view of the text field, as grey levels.
struct Field
{
    int frameWidth = 0;
    int frameHeight = 0;
    PixelRect crop;
    std::vector<std::uint8_t> pixels;
};

struct Blink
{
    PixelRect box;
    bool brighter = false;
};

// Grey is the BT.601 luma of the converted pixels, which undoes the decoder's own
// YUV-to-RGB step and so gives the decoded luma stretched to full range.
std::uint8_t grey(const std::uint8_t *bgra)
{
    const int luma = (29 * bgra[0] + 150 * bgra[1] + 77 * bgra[2] + 128) >> 8;
    return static_cast<std::uint8_t>(std::clamp(luma, 0, 255));
}

std::optional<Field> makeField(const VideoFrame &image, const Rect &region)
{
    if (image.isEmpty()) {
        return std::nullopt;
    }
    const double left = std::floor(region.minX() * image.width);
    const double top = std::floor(region.minY() * image.height);
    const double right = std::ceil(region.maxX() * image.width);
    const double bottom = std::ceil(region.maxY() * image.height);
    const int x0 = static_cast<int>(std::clamp(left, 0.0, double(image.width)));
    const int y0 = static_cast<int>(std::clamp(top, 0.0, double(image.height)));
    const int x1 = static_cast<int>(std::clamp(right, 0.0, double(image.width)));
    const int y1 = static_cast<int>(std::clamp(bottom, 0.0, double(image.height)));
    const PixelRect crop{x0, y0, x1 - x0, y1 - y0};
    if (crop.width < 1 || crop.height < 1
        || std::int64_t{crop.width} * crop.height > kLargestCrop) {
        return std::nullopt;
    }
    Field field{image.width, image.height, crop, {}};
    field.pixels.resize(static_cast<std::size_t>(crop.width) * crop.height);
    for (int row = 0; row < crop.height; ++row) {
        const std::uint8_t *source = image.row(crop.y + row) + std::size_t{4} * crop.x;
        std::uint8_t *target = field.pixels.data() + std::size_t(row) * crop.width;
        for (int column = 0; column < crop.width; ++column) {
            target[column] = grey(source + std::size_t{4} * column);
        }
    }
    return field;
}

std::optional<Blink> change(const Field &newer, const Field &previous)
{
    if (newer.frameWidth != previous.frameWidth || newer.frameHeight != previous.frameHeight
        || !(newer.crop == previous.crop)) {
        return std::nullopt;
    }
    const int width = newer.crop.width;
    int minRow = -1;
    int maxRow = -1;
    int minColumn = width;
    int maxColumn = -1;
    std::int64_t brighter = 0;
    std::int64_t darker = 0;
    for (std::size_t i = 0; i < newer.pixels.size(); ++i) {
        const int difference = int(newer.pixels[i]) - int(previous.pixels[i]);
        if (std::abs(difference) < kChangeThreshold) {
            continue;
        }
        const int row = static_cast<int>(i / std::size_t(width));
        const int column = static_cast<int>(i % std::size_t(width));
        if (minRow < 0) {
            minRow = row;
        }
        maxRow = row;
        minColumn = std::min(minColumn, column);
        maxColumn = std::max(maxColumn, column);
        (difference > 0 ? brighter : darker) += 1;
    }
    if (minRow < 0) {
        return std::nullopt;
    }
    const PixelRect box{minColumn, minRow, maxColumn - minColumn + 1, maxRow - minRow + 1};
    if (box.width < 1 || box.width > 8 || box.height < 5 || box.height < 3 * box.width) {
        return std::nullopt;
    }
    if (std::max(brighter, darker) < (std::int64_t{box.width} * box.height + 1) / 2) {
        return std::nullopt;
    }
    return Blink{box, brighter > darker};
}

bool agrees(const PixelRect &a, const PixelRect &b)
{
    // Compared in doubled pixels so that half-pixel centres stay exact.
    const int centreA = 2 * a.x + a.width;
    const int centreB = 2 * b.x + b.width;
    return std::abs(centreA - centreB) <= 2 && std::abs(a.y - b.y) <= 2
           && std::abs((a.y + a.height) - (b.y + b.height)) <= 2;
}

} // namespace

struct RecordedCaretLocator::Decoder
{
    MovieSource source;
    FrameSource frames;
    Ticks start = 0;

    Decoder(MovieSource movie, const VideoTrack &track)
        : source(std::move(movie))
        , frames(source, track, PixelLayout::Bgra)
        , start(track.range.start)
    {}
};

RecordedCaretLocator::RecordedCaretLocator(std::filesystem::path movie)
    : m_movie(std::move(movie))
{}

RecordedCaretLocator::~RecordedCaretLocator() = default;
RecordedCaretLocator::RecordedCaretLocator(RecordedCaretLocator &&) noexcept = default;
RecordedCaretLocator &RecordedCaretLocator::operator=(RecordedCaretLocator &&) noexcept = default;

std::optional<Point>
RecordedCaretLocator::caret(const Rect &field, double from, double until, std::stop_token stop)
{
    m_framesRead = 0;
    if (!std::isfinite(from) || from < 0 || !std::isfinite(until) || !(until > from)) {
        return std::nullopt;
    }
    const Rect region = field.intersected(Rect::unitCanvas());
    if (region.isNull() || !(region.width() >= kMinimumFieldSize)
        || !(region.height() >= kMinimumFieldSize)) {
        return std::nullopt;
    }
    if (!m_decoder && !m_unreadable) {
        try {
            MovieSource source = MovieSource::open(m_movie);
            if (source.videoTracks.empty()) {
                m_unreadable = true;
            } else {
                const VideoTrack track = source.videoTracks.front();
                m_decoder = std::make_unique<Decoder>(std::move(source), track);
            }
        } catch (const std::exception &) {
            m_unreadable = true;
        }
    }
    if (!m_decoder) {
        return std::nullopt;
    }

    const double end = std::min(from + kSearchWindowSeconds, until);
    std::optional<Field> previous;
    std::optional<Blink> first;
    bool turnedBack = false;
    for (int k = 0;; ++k) {
        const double t = std::fma(k, kStepSeconds, from);
        if (!(t < end)) {
            break;
        }
        if (stop.stop_requested()) {
            return std::nullopt;
        }
        std::optional<Field> current;
        try {
            const Ticks units = static_cast<Ticks>(std::llround(t * kTimeScale));
            const VideoFrame &image = m_decoder->frames.frameAt(
                m_decoder->start + units * (kTicksPerSecond / Ticks(kTimeScale)));
            ++m_framesRead;
            current = makeField(image, region);
        } catch (const std::exception &) {
            continue;
        }
        if (!current) {
            continue;
        }
        if (previous) {
            if (const std::optional<Blink> blink = change(*current, *previous)) {
                if (!first) {
                    first = blink;
                } else if (!agrees(blink->box, first->box)) {
                    return std::nullopt;
                } else if (blink->brighter != first->brighter) {
                    turnedBack = true;
                }
            }
        }
        previous = std::move(current);
    }
    if (!first || !turnedBack) {
        return std::nullopt;
    }
    const double centreX = first->box.x + first->box.width / 2.0;
    const double centreY = first->box.y + first->box.height / 2.0;
    return Point{(centreX + previous->crop.x) / previous->frameWidth,
                 (centreY + previous->crop.y) / previous->frameHeight};
}

} // namespace kestio
