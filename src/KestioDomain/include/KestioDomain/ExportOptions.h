#pragma once

#include <KestioDomain/Geometry.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// What an export produces: the format, the output size and, for a GIF, how many opening
// seconds it covers. Plain values; sizes are pixels held in doubles.
namespace kestio {

enum class ExportFormat {
    Mp4,
    Gif,
};
inline constexpr std::array<ExportFormat, 2> kAllExportFormats = {ExportFormat::Mp4,
                                                                  ExportFormat::Gif};

enum class ExportClarity {
    Original,
    ThreeQuarters,
    Half,
    LongEdge960,
    LongEdge640,
    LongEdge480,
    LongEdge320,
};
inline constexpr std::array<ExportClarity, 7> kAllExportClarities = {ExportClarity::Original,
                                                                     ExportClarity::ThreeQuarters,
                                                                     ExportClarity::Half,
                                                                     ExportClarity::LongEdge960,
                                                                     ExportClarity::LongEdge640,
                                                                     ExportClarity::LongEdge480,
                                                                     ExportClarity::LongEdge320};

enum class GIFPreviewDuration {
    Five,
    Ten,
    Fifteen,
};
inline constexpr std::array<GIFPreviewDuration, 3> kAllGIFPreviewDurations = {
    GIFPreviewDuration::Five,
    GIFPreviewDuration::Ten,
    GIFPreviewDuration::Fifteen};

// "mp4", "gif".
std::string_view rawValue(ExportFormat format);
// Exact, lower-case matches only.
std::optional<ExportFormat> exportFormatFromRawValue(std::string_view raw);
// 100, 75, 50, 960, 640, 480, 320.
int rawValue(ExportClarity clarity);
std::optional<ExportClarity> exportClarityFromRawValue(int raw);
// Seconds: 5, 10, 15.
std::int64_t rawValue(GIFPreviewDuration duration);
std::optional<GIFPreviewDuration> gifPreviewDurationFromRawValue(std::int64_t raw);

// original for mp4, longEdge640 for gif.
ExportClarity defaultClarity(ExportFormat format);
// The long-edge cap, none for the source-relative clarities.
std::optional<int> longEdgeLimit(ExportClarity clarity);

// The output size for a source size: unchanged for original and for a long-edge limit the
// source does not exceed (odd sizes stay odd); otherwise each side scaled and made even,
// at least 2.
Size pixelSize(ExportClarity clarity, Size source);
// The clarities to offer, in display order: the fixed three for mp4; for gif one clarity per
// distinct size, long edge descending.
std::vector<ExportClarity> clarityOptions(ExportFormat format, Size source);

} // namespace kestio
