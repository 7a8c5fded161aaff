#include "KestioRendering/MovieFrames.h"

#include "KestioRendering/ClickRipple.h"
#include "KestioRendering/KeycapStrip.h"
#include "KestioRendering/OverlayFont.h"
#include "KestioRendering/PictureSpace.h"

#include <KestioDomain/SceneProjection.h>
#include <KestioDomain/TimeGrid.h>

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestio {
namespace {

const QColor kPageBackdrop = QColor::fromRgbF(0.13f, 0.13f, 0.13f, 1.0f);

std::pair<double, double> rangeKey(const TimeRange &range)
{
    return {range.lower, range.upper};
}

CanvasCamera cameraOf(const SceneProjection &projection)
{
    CanvasCamera camera;
    camera.crop = projection.crop();
    if (projection.isTilted()) {
        camera.corners = projection.warpCorners();
    }
    return camera;
}

int evenSide(int side, double fraction)
{
    const double scaled = 2 * std::round(side * fraction / 2);
    if (!std::isfinite(scaled) || scaled > MovieFrames::kMaxSide) {
        return side;
    }
    return std::max(int(scaled), 2);
}

} // namespace

MovieFrames::MovieFrames(const DemoTake &take, const EditTimeline &timeline)
    : m_clips(timeline.segments())
    , m_appearance(timeline.appearance())
    , m_background(CanvasBackground::from(timeline.appearance().background))
    , m_browserFraming(timeline.browserFraming())
{
    for (const EditTimeline::Clip &clip : m_clips) {
        m_outputEnds.push_back(clip.output.upper);
    }

    for (const KeyCue &cue : take.cues) {
        if (std::isfinite(cue.time) && !cue.label.empty()) {
            m_cues.push_back(cue);
        }
    }
    std::stable_sort(m_cues.begin(), m_cues.end(), [](const KeyCue &a, const KeyCue &b) {
        return a.time < b.time;
    });
    for (const KeyCue &cue : m_cues) {
        m_cueTimes.push_back(cue.time);
    }

    if (m_appearance.showClickRipples) {
        for (const InteractionSample &sample : take.interactions) {
            const Point p = sample.point();
            if (sample.kind() == InteractionKind::Click && std::isfinite(sample.time()) && p.x >= 0
                && p.x <= 1 && p.y >= 0 && p.y <= 1) {
                m_clicks.push_back(sample);
            }
        }
        std::stable_sort(m_clicks.begin(),
                         m_clicks.end(),
                         [](const InteractionSample &a, const InteractionSample &b) {
                             return a.time() < b.time();
                         });
        for (const InteractionSample &click : m_clicks) {
            m_clickTimes.push_back(click.time());
        }
    }

    for (const EditTimeline::Clip &clip : m_clips) {
        const auto key = rangeKey(clip.continuousSource);
        if (m_tracks.count(key) == 0) {
            m_tracks.emplace(key, timeline.sceneTrack(clip.continuousSource));
        }
    }

    for (DemoCursorShape shape : kAllDemoCursorShapes) {
        if (auto glyph = PointerGlyph::make(shape, m_appearance.cursor)) {
            m_glyphs.emplace(shape, std::move(*glyph));
        }
    }

    const double scale = timeline.zoomScale();
    m_zoom = std::isfinite(scale) ? std::max(scale, 1.0) : 1.0;

    std::vector<SubtitleOverlay::Cue> subtitleCues;
    for (const SubtitleSegment &subtitle : timeline.subtitles()) {
        if (const auto output = timeline.outputRange(subtitle)) {
            subtitleCues.push_back({*output, subtitle.text()});
        }
    }
    m_subtitles = SubtitleOverlay(std::move(subtitleCues));
}

QSize MovieFrames::outputSize(QSize sourceSize) const
{
    if (!m_appearance.hidesBrowserChrome) {
        return sourceSize;
    }
    const Size f = m_browserFraming.outputFraction();
    if (f.width == 1 && f.height == 1) {
        return sourceSize;
    }
    return {evenSide(sourceSize.width(), f.width), evenSide(sourceSize.height(), f.height)};
}

std::optional<MovieFrames::Position> MovieFrames::position(double outputTime) const
{
    const std::size_t i = lowerBound(m_outputEnds, nextUp(outputTime));
    if (i >= m_clips.size() || !m_clips[i].output.contains(outputTime)) {
        return std::nullopt;
    }
    const EditTimeline::Clip &clip = m_clips[i];
    const auto track = m_tracks.find(rangeKey(clip.continuousSource));
    if (track == m_tracks.end()) {
        return std::nullopt;
    }
    return Position{clip.sourceTime(outputTime), &clip, &track->second};
}

std::vector<std::string> MovieFrames::labels(double sourceTime,
                                             const EditTimeline::Clip &clip) const
{
    if (!m_appearance.showKeys) {
        return {};
    }
    const std::size_t lo =
        lowerBound(m_cueTimes,
                   std::max(clip.continuousSource.lower, sourceTime - kKeyCaptionSeconds));
    const std::size_t hi = lowerBound(m_cueTimes, nextUp(sourceTime));
    std::vector<std::string> result;
    for (std::size_t i = lo; i < hi; ++i) {
        result.push_back(m_cues[i].label);
    }
    return result;
}

std::vector<const InteractionSample *> MovieFrames::ripples(double sourceTime,
                                                            const EditTimeline::Clip &clip) const
{
    const std::size_t lo =
        lowerBound(m_clickTimes,
                   std::max(clip.continuousSource.lower, sourceTime - ClickRipple::kLifetime));
    const std::size_t hi =
        lowerBound(m_clickTimes, std::min(clip.continuousSource.upper, nextUp(sourceTime)));
    std::vector<const InteractionSample *> result;
    for (std::size_t i = lo; i < hi; ++i) {
        result.push_back(&m_clicks[i]);
    }
    return result;
}

CanvasPicture
MovieFrames::placePage(const BrowserFraming &framing, const QImage &source, QSize outputSize)
{
    CanvasPicture picture;
    picture.targetRect = QRectF(QPointF(0, 0), QSizeF(outputSize));
    if (framing.page.isEmpty()) {
        picture.showsSource = false;
        picture.backdrop = true;
        return picture;
    }
    const QRectF extent(source.rect());
    QImage masked = source;
    if (!framing.chromeRects.empty()) {
        QPainter painter(&masked);
        for (const Rect &chrome : framing.chromeRects) {
            painter.fillRect(picture::unitRect(extent, chrome), kPageBackdrop);
        }
    }
    picture.source = std::move(masked);
    if (framing.page == Rect::unitCanvas() && source.size() == outputSize) {
        picture.sourceRect = extent;
        return picture;
    }
    picture.sourceRect = picture::unitRect(extent, framing.page);
    picture.targetRect =
        picture::unitRect(QRectF(QPointF(0, 0), QSizeF(outputSize)), framing.placement);
    picture.backdrop = true;
    return picture;
}

std::shared_ptr<const FramedCanvas> MovieFrames::canvas(QSize outputSize) const
{
    const std::string key = sizedTextKey(outputSize.width(), outputSize.height(), {});
    if (auto cached = m_canvases.find(key)) {
        return cached;
    }
    const std::lock_guard lock(m_canvasBuild);
    if (auto cached = m_canvases.find(key)) {
        return cached;
    }
    auto made = std::make_shared<const FramedCanvas>(outputSize, m_background);
    m_canvases.insert(key, made);
    return made;
}

std::shared_ptr<const QImage> MovieFrames::keycapBadge(const std::vector<std::string> &labels,
                                                       QSize outputSize,
                                                       const OverlayMetrics &metrics) const
{
    // Keyed by what the strip shows, so a held key's growing run of repeats keeps
    // hitting one entry once the strip is full.
    const TextMeasure measure = TextMeasure::ofFont(overlayFont(metrics.fontSize, true));
    const std::vector<std::string> shown = KeycapStrip::fitted(labels, metrics, measure);
    const std::string key = sizedTextKey(outputSize.width(), outputSize.height(), shown);
    if (auto cached = m_keycaps.find(key)) {
        return cached;
    }
    QImage strip = KeycapStrip::draw(shown, metrics);
    if (strip.isNull()) {
        return nullptr;
    }
    const auto bytes = std::size_t(strip.sizeInBytes());
    auto made = std::make_shared<const QImage>(std::move(strip));
    m_keycaps.insert(key, made, bytes);
    return made;
}

QImage
MovieFrames::frame(const QImage &source, double outputTime, std::optional<QSize> renderSize) const
{
    const std::optional<Position> at = position(outputTime);
    if (!at || source.isNull()) {
        return source;
    }
    const double s = at->sourceTime;
    const EditTimeline::Clip &clip = *at->clip;
    const BrowserFraming framing =
        m_appearance.hidesBrowserChrome ? m_browserFraming.frame(s) : BrowserFraming::original();
    const QSize size = renderSize.value_or(outputSize(source.size()));
    if (size.width() <= 0 || size.height() <= 0 || size.width() > kMaxSide
        || size.height() > kMaxSide) {
        return source;
    }
    const std::shared_ptr<const FramedCanvas> canvasHere = canvas(size);

    // Ripples go onto the source picture, so the page crop and the camera carry them.
    QImage picture = source;
    const std::vector<const InteractionSample *> clicks = ripples(s, clip);
    bool drawn = false;
    for (const InteractionSample *click : clicks) {
        if (!framing.shows(click->point())) {
            continue;
        }
        if (!drawn) {
            if (picture.format() != QImage::Format_ARGB32_Premultiplied
                && picture.format() != QImage::Format_RGB32) {
                picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            }
            drawn = true;
        }
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        ClickRipple::draw(painter, QRectF(picture.rect()), click->point(), s - click->time());
    }

    std::optional<PositionedGlyph> cursor;
    if (const auto pointer = at->track->pointer(s)) {
        const Point g = pointer->point();
        const auto glyph = m_glyphs.find(pointer->cursor());
        if (framing.shows(g) && glyph != m_glyphs.end()) {
            const Rect b = framing.sourceBounds(Rect::unitCanvas());
            const Point u{b.minX() + b.width() * g.x, b.minY() + b.height() * g.y};
            cursor = glyph->second.positioned(u, canvasHere->content());
        }
    }

    const SceneProjection projection =
        at->track->projection(s,
                              m_appearance,
                              m_zoom,
                              framing,
                              Size{double(size.width()), double(size.height())});

    QImage output(size, QImage::Format_ARGB32_Premultiplied);
    if (output.isNull()) {
        return source;
    }
    canvasHere->placeInto(output,
                          placePage(framing, picture, size),
                          cursor ? &*cursor : nullptr,
                          cameraOf(projection));

    const OverlayMetrics metrics = OverlayMetrics::forSize(size.width(), size.height());
    QPainter painter(&output);
    const std::vector<std::string> shownLabels = labels(s, clip);
    if (!shownLabels.empty()) {
        if (const auto strip = keycapBadge(shownLabels, size, metrics)) {
            // Bottom-left corner `margin` in from the frame's bottom-left corner, on
            // whole pixels.
            const double top = size.height() - metrics.margin - strip->height();
            painter.drawImage(QPointF(std::round(metrics.margin), std::round(top)), *strip);
        }
    }
    // Subtitles are the one layer timed in output time.
    m_subtitles.composite(painter, outputTime, size, metrics);
    painter.end();
    return output;
}

} // namespace kestio
