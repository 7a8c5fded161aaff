#pragma once

#include <KestioDomain/BrowserFraming.h>
#include <KestioDomain/DemoTake.h>
#include <KestioDomain/EditTimeline.h>
#include <KestioDomain/InteractionSample.h>
#include <KestioDomain/MovieAppearance.h>
#include <KestioDomain/SceneTrack.h>
#include <KestioRendering/CountLimitedCache.h>
#include <KestioRendering/FramedCanvas.h>
#include <KestioRendering/OverlayMetrics.h>
#include <KestioRendering/PointerGlyph.h>
#include <KestioRendering/SubtitleOverlay.h>

#include <QImage>
#include <QSize>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestio {

// The frame compositor of one edited movie: turns a source frame and an output time
// into the finished frame (click ripples, cursor, browser page, framed canvas with the
// camera's zoom or tilt, key captions, subtitle card). Built once per movie on the main
// thread from a take and its timeline, then shared (as a shared_ptr to const) by the
// preview and every export; read-only apart from its thread-safe caches, so frames may
// be composed on any number of threads at once. Owns copies of everything it reads.
class MovieFrames
{
public:
    static constexpr double kKeyCaptionSeconds = 0.85;
    static constexpr std::size_t kCanvasLimit = 2;
    static constexpr std::size_t kKeycapLimit = 64;
    // Pixel bytes of the cached key-caption strips, so large frames keep fewer of them.
    static constexpr std::size_t kKeycapByteLimit = std::size_t(128) << 20;
    // Output frames beyond this side length are not composed (the source passes through).
    static constexpr int kMaxSide = 16384;

    MovieFrames(const DemoTake &take, const EditTimeline &timeline);
    MovieFrames(const MovieFrames &) = delete;
    MovieFrames &operator=(const MovieFrames &) = delete;

    // The finished frame for a source frame at an output time. Without a render size the
    // frame has `outputSize` of the source's size. Never fails: outside every clip the
    // source frame comes back unchanged, and a part that cannot be drawn is left out.
    QImage frame(const QImage &source,
                 double outputTime,
                 std::optional<QSize> renderSize = std::nullopt) const;

    // The size of the edited movie's frames for a source frame size.
    QSize outputSize(QSize sourceSize) const;

    struct Position
    {
        double sourceTime = 0;
        const EditTimeline::Clip *clip = nullptr;
        const SceneTrack *track = nullptr;
    };
    // The clip playing at an output time, its source time and its scene track; none
    // outside every clip. A time on a boundary belongs to the later clip.
    std::optional<Position> position(double outputTime) const;

    // The key-caption labels at a source time inside a clip: the cues of the last 0.85 s
    // up to and including it, none from before the clip's kept run.
    std::vector<std::string> labels(double sourceTime, const EditTimeline::Clip &clip) const;

    // The clicks whose ripples show at a source time inside a clip.
    std::vector<const InteractionSample *> ripples(double sourceTime,
                                                   const EditTimeline::Clip &clip) const;

    const std::vector<EditTimeline::Clip> &clips() const { return m_clips; }
    const MovieAppearance &appearance() const { return m_appearance; }
    double zoom() const { return m_zoom; }
    const SubtitleOverlay &subtitles() const { return m_subtitles; }
    bool hasGlyph(DemoCursorShape shape) const { return m_glyphs.count(shape) != 0; }

    // The page of a framing laid onto an output rectangle of `outputSize`, with browser
    // chrome painted over in dark grey.
    static CanvasPicture
    placePage(const BrowserFraming &framing, const QImage &source, QSize outputSize);

    // The key-caption strip for labels at an output size, from the cache or newly drawn:
    // the newest labels that fit its rows, each cut to a bounded length.
    std::shared_ptr<const QImage> keycapBadge(const std::vector<std::string> &labels,
                                              QSize outputSize,
                                              const OverlayMetrics &metrics) const;

private:
    std::shared_ptr<const FramedCanvas> canvas(QSize outputSize) const;

    std::vector<EditTimeline::Clip> m_clips;
    std::vector<double> m_outputEnds;
    std::vector<KeyCue> m_cues;
    std::vector<double> m_cueTimes;
    std::vector<InteractionSample> m_clicks;
    std::vector<double> m_clickTimes;
    std::map<std::pair<double, double>, SceneTrack> m_tracks;
    MovieAppearance m_appearance;
    CanvasBackground m_background;
    BrowserFramingTrack m_browserFraming;
    std::map<DemoCursorShape, PointerGlyph> m_glyphs;
    double m_zoom = 1;
    SubtitleOverlay m_subtitles;
    mutable CountLimitedCache<FramedCanvas> m_canvases{kCanvasLimit};
    // Held while a canvas is built, so workers asking for a missing size together wait
    // for one build instead of each blurring its own full-size shadow.
    mutable std::mutex m_canvasBuild;
    mutable CountLimitedCache<QImage> m_keycaps{kKeycapLimit, kKeycapByteLimit};
};

} // namespace kestio
