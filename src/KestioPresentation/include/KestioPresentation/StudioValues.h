#pragma once

#include <KestioDomain/ExportOptions.h>
#include <KestioDomain/Geometry.h>
#include <KestioDomain/TimeRange.h>
#include <KestioDomain/Uuid.h>
#include <KestioPresentation/PreviewPlayer.h>

#include <QCoro/QCoroTask>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>
#include <variant>

namespace kestio {

// What a studio recording captures; the raw value is also the mode's text key.
enum class StudioSourceMode {
    Window,
    Application,
    Display,
};

inline constexpr std::array<StudioSourceMode, 3> kAllStudioSourceModes = {
    StudioSourceMode::Window,
    StudioSourceMode::Application,
    StudioSourceMode::Display};

// "窗口", "应用", "整屏".
const char *rawValue(StudioSourceMode mode);
// Exactly one of the three raw values; anything else gives none.
std::optional<StudioSourceMode> studioSourceModeFromRawValue(std::string_view text);

// A stretch of the edited movie chosen on the footage lane (half-open, output seconds).
struct FootageSelection
{
    TimeRange range;
    friend bool operator==(const FootageSelection &, const FootageSelection &) = default;
};

// The speed section whose start in source time names it.
struct SpeedSectionSelection
{
    double sourceStart = 0;
    friend bool operator==(const SpeedSectionSelection &, const SpeedSectionSelection &) = default;
};

struct ZoomSelection
{
    Uuid id;
    friend bool operator==(const ZoomSelection &, const ZoomSelection &) = default;
};

struct SubtitleSelection
{
    Uuid id;
    friend bool operator==(const SubtitleSelection &, const SubtitleSelection &) = default;
};

struct NoSelection
{
    friend bool operator==(const NoSelection &, const NoSelection &) = default;
};

// What is selected in the editor. Nothing comes first so that a default selection is none.
using EditorSelection = std::
    variant<NoSelection, FootageSelection, SpeedSectionSelection, ZoomSelection, SubtitleSelection>;

// Where and how an export writes the edited movie: a lower-cased extension "gif" makes a
// GIF of gifDuration, any other an MP4.
struct MovieExportDestination
{
    std::filesystem::path url;
    ExportClarity clarity = ExportClarity::Original;
    GIFPreviewDuration gifDuration = GIFPreviewDuration::Five;

    friend bool operator==(const MovieExportDestination &,
                           const MovieExportDestination &) = default;
};

// A rendered preview of the edited movie with the action that exports it; made only by
// the injected movie builder. A value; copies share the item and the action.
struct MoviePreview
{
    std::shared_ptr<PreviewItem> item;
    // Pixel size of the edited movie's frames.
    Size videoSize;
    // `export` is a C++ keyword. Runs on the main thread, may throw. A stop requested
    // through the token ends the render at the next frame with CancellationError and leaves
    // the destination as it was.
    std::function<QCoro::Task<void>(MovieExportDestination, std::stop_token)> exportMovie;
};

} // namespace kestio
