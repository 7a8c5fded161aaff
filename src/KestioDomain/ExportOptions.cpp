#include "KestioDomain/ExportOptions.h"

#include <algorithm>
#include <cmath>

namespace kestio {

std::string_view rawValue(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Mp4:
        return "mp4";
    case ExportFormat::Gif:
        return "gif";
    }
    return {};
}

std::optional<ExportFormat> exportFormatFromRawValue(std::string_view raw)
{
    for (ExportFormat format : kAllExportFormats) {
        if (rawValue(format) == raw) {
            return format;
        }
    }
    return std::nullopt;
}

int rawValue(ExportClarity clarity)
{
    switch (clarity) {
    case ExportClarity::Original:
        return 100;
    case ExportClarity::ThreeQuarters:
        return 75;
    case ExportClarity::Half:
        return 50;
    case ExportClarity::LongEdge960:
        return 960;
    case ExportClarity::LongEdge640:
        return 640;
    case ExportClarity::LongEdge480:
        return 480;
    case ExportClarity::LongEdge320:
        return 320;
    }
    return 100;
}

std::optional<ExportClarity> exportClarityFromRawValue(int raw)
{
    for (ExportClarity clarity : kAllExportClarities) {
        if (rawValue(clarity) == raw) {
            return clarity;
        }
    }
    return std::nullopt;
}

std::int64_t rawValue(GIFPreviewDuration duration)
{
    switch (duration) {
    case GIFPreviewDuration::Five:
        return 5;
    case GIFPreviewDuration::Ten:
        return 10;
    case GIFPreviewDuration::Fifteen:
        return 15;
    }
    return 5;
}

std::optional<GIFPreviewDuration> gifPreviewDurationFromRawValue(std::int64_t raw)
{
    for (GIFPreviewDuration duration : kAllGIFPreviewDurations) {
        if (rawValue(duration) == raw) {
            return duration;
        }
    }
    return std::nullopt;
}

ExportClarity defaultClarity(ExportFormat format)
{
    return format == ExportFormat::Gif ? ExportClarity::LongEdge640 : ExportClarity::Original;
}

std::optional<int> longEdgeLimit(ExportClarity clarity)
{
    switch (clarity) {
    case ExportClarity::LongEdge960:
    case ExportClarity::LongEdge640:
    case ExportClarity::LongEdge480:
    case ExportClarity::LongEdge320:
        return rawValue(clarity);
    case ExportClarity::Original:
    case ExportClarity::ThreeQuarters:
    case ExportClarity::Half:
        break;
    }
    return std::nullopt;
}

namespace {

// Even and at least 2; a NaN side (a nonsense source) also ends at 2.
double scaledSide(double side, double factor)
{
    const double even = 2 * std::round(side * factor / 2);
    return maxIgnoringNaN(even, 2);
}

} // namespace

Size pixelSize(ExportClarity clarity, Size source)
{
    double factor = 1;
    if (clarity == ExportClarity::Original) {
        return source;
    }
    if (const auto limit = longEdgeLimit(clarity)) {
        const double longEdge = maxIgnoringNaN(source.width, source.height);
        if (!(longEdge > *limit)) {
            return source;
        }
        factor = *limit / longEdge;
    } else {
        factor = rawValue(clarity) / 100.0;
    }
    return {scaledSide(source.width, factor), scaledSide(source.height, factor)};
}

std::vector<ExportClarity> clarityOptions(ExportFormat format, Size source)
{
    if (format == ExportFormat::Mp4) {
        return {ExportClarity::Original, ExportClarity::ThreeQuarters, ExportClarity::Half};
    }
    std::vector<std::pair<ExportClarity, Size>> kept;
    for (ExportClarity clarity : kAllExportClarities) {
        const Size size = pixelSize(clarity, source);
        const bool seen = std::any_of(kept.begin(), kept.end(), [&](const auto &entry) {
            return entry.second == size;
        });
        if (!seen) {
            kept.emplace_back(clarity, size);
        }
    }
    std::stable_sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) {
        return maxIgnoringNaN(a.second.width, a.second.height)
               > maxIgnoringNaN(b.second.width, b.second.height);
    });
    std::vector<ExportClarity> options;
    options.reserve(kept.size());
    for (const auto &entry : kept) {
        options.push_back(entry.first);
    }
    return options;
}

} // namespace kestio
