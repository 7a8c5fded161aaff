#include "PixelProbe.h"

#include <KestioDomain/EditDecisions.h>
#include <KestioDomain/SceneProjection.h>
#include <KestioDomain/TimeGrid.h>
#include <KestioRendering/ClickRipple.h>
#include <KestioRendering/MovieFrames.h>
#include <KestioRendering/OverlayMetrics.h>

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <thread>

namespace kestio {
namespace {

using test::colourAt;
using test::near;

InteractionSample move(double t, Point p, DemoCursorShape shape = DemoCursorShape::Arrow)
{
    return {t, p, InteractionKind::Move, shape};
}

InteractionSample click(double t, Point p)
{
    return {t, p, InteractionKind::Click, DemoCursorShape::Arrow};
}

DemoTake takeOf(double duration,
                std::vector<InteractionSample> interactions = {},
                std::vector<KeyCue> cues = {},
                std::vector<BrowserViewportSample> viewports = {})
{
    return DemoTake("/tmp/take.mp4",
                    duration,
                    std::move(cues),
                    false,
                    std::move(interactions),
                    std::move(viewports),
                    false);
}

EditDecisions decisions(MovieAppearance appearance, std::vector<TimeRange> deletions = {})
{
    EditDecisions d;
    d.appearance = std::move(appearance);
    d.deletions = std::move(deletions);
    return d;
}

QImage filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

TEST(MovieFrames, OutputSizeFollowsTheFirstPageWhenChromeIsHidden)
{
    struct Case
    {
        Rect page;
        bool hidesChrome;
        QSize source, output;
    };
    const Case cases[] = {
        {Rect(0, 0.2, 0.5, 0.6), true, {1920, 1080}, {960, 648}},
        {Rect(0.25, 0.25, 0.5, 0.5), true, {1002, 1001}, {502, 500}},
        {Rect(0.25, 0.25, 0.5, 0.5), false, {1001, 999}, {1001, 999}},
        {Rect(0, 0, 1, 1), true, {1001, 999}, {1001, 999}},
        {Rect(0, 0, 0.001, 0.001), true, {300, 300}, {2, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source.width());
        MovieAppearance appearance;
        appearance.hidesBrowserChrome = c.hidesChrome;
        const DemoTake take = takeOf(10, {}, {}, {BrowserViewportSample(0, c.page, {})});
        const EditTimeline timeline(take, decisions(appearance));
        const MovieFrames frames(take, timeline);
        EXPECT_EQ(frames.outputSize(c.source), c.output);
    }
}

TEST(MovieFrames, BoundariesBelongToTheLaterClip)
{
    const DemoTake take = takeOf(10);
    const EditTimeline timeline(take, decisions({}, {{2, 3}}));
    const MovieFrames frames(take, timeline);
    ASSERT_EQ(frames.clips().size(), 2u);
    struct Case
    {
        double output;
        std::optional<double> source;
    };
    const Case cases[] = {{0, 0},
                          {1.5, 1.5},
                          {2, 3},
                          {8.999, 9.999},
                          {9, std::nullopt},
                          {12, std::nullopt},
                          {-1, std::nullopt}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.output);
        const auto at = frames.position(c.output);
        ASSERT_EQ(at.has_value(), c.source.has_value());
        if (at) {
            EXPECT_NEAR(at->sourceTime, *c.source, 1e-9);
        }
    }
    const QImage source = filled(QSize(64, 32), Qt::blue);
    EXPECT_EQ(frames.frame(source, 9).cacheKey(), source.cacheKey());
    // Unusable render sizes pass the source through instead of failing.
    for (const QSize size : {QSize(0, 10), QSize(-5, 10), QSize(100000, 10)}) {
        SCOPED_TRACE(size.width());
        EXPECT_EQ(frames.frame(source, 1, size).cacheKey(), source.cacheKey());
    }
    // Another render size scales the whole source onto it.
    const QImage scaled = frames.frame(source, 1, QSize(128, 64));
    EXPECT_EQ(scaled.size(), QSize(128, 64));
    EXPECT_TRUE(near(colourAt(scaled, 127, 63), Qt::blue, 0));
}

TEST(MovieFrames, KeyCaptionLabelsOfTheLastMoment)
{
    const DemoTake take = takeOf(
        10,
        {},
        {{1.0, "A"}, {2.5, "B"}, {3.15, "C"}, {4.0, "D"}, {4.1, ""}, {NAN, "N"}, {4.2, "E"}});
    const EditTimeline timeline(take, decisions({}, {{3, 3.2}}));
    const MovieFrames frames(take, timeline);
    struct Case
    {
        double source;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {1.85, {"A"}}, // exactly 0.85 s old
        {1.86, {}},
        {2.9, {"B"}},      // before the deletion: the cue at 3.15 is not yet due
        {3.3, {}},         // the run starts at 3.2: B and C lie before it
        {4.2, {"D", "E"}}, // the empty and the non-finite labels never show
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        const auto &clip = c.source < 3 ? frames.clips()[0] : frames.clips()[1];
        EXPECT_EQ(frames.labels(c.source, clip), c.labels);
    }

    MovieAppearance quiet;
    quiet.showKeys = false;
    const EditTimeline silent(take, decisions(quiet));
    const MovieFrames none(take, silent);
    EXPECT_TRUE(none.labels(4.2, none.clips()[0]).empty());
}

TEST(MovieFrames, RipplesOfTheKeptRunOnly)
{
    const DemoTake take = takeOf(10,
                                 {click(1.0, {0.5, 0.5}),
                                  click(2.9, {0.2, 0.2}),
                                  click(3.3, {1.2, 0.5}),
                                  click(3.4, {0.5, 0.5}),
                                  click(NAN, {0.5, 0.5})});
    const EditTimeline timeline(take, decisions({}, {{3, 3.2}}));
    const MovieFrames frames(take, timeline);
    const auto times = [&](double s, std::size_t clip) {
        std::vector<double> result;
        for (const InteractionSample *c : frames.ripples(s, frames.clips()[clip])) {
            result.push_back(c->time());
        }
        return result;
    };
    EXPECT_EQ(times(1.78, 0), std::vector<double>{1.0}); // exactly 0.78 s old
    EXPECT_EQ(times(0.9, 0), std::vector<double>{});     // later than the source time
    EXPECT_EQ(times(3.5, 1), std::vector<double>{3.4});  // 2.9 lies before the run
    EXPECT_EQ(times(3.4, 1), std::vector<double>{3.4});

    MovieAppearance off;
    off.showClickRipples = false;
    const EditTimeline quiet(take, decisions(off));
    const MovieFrames none(take, quiet);
    EXPECT_TRUE(none.ripples(1.2, none.clips()[0]).empty());
}

TEST(MovieFrames, CursorIsDrawnWhereThePointerIs)
{
    const DemoTake take = takeOf(10, {move(0, {0.25, 0.5})});
    MovieAppearance appearance;
    appearance.focusActions = false;
    const EditTimeline timeline(take, decisions(appearance));
    const MovieFrames frames(take, timeline);
    const QImage source = filled(QSize(400, 200), Qt::white);
    const QImage frame = frames.frame(source, 1.0);
    ASSERT_EQ(frame.size(), QSize(400, 200));
    // Outlined arrow: dark body just right of and below the tip at (100, 100).
    EXPECT_LT(colourAt(frame, 101, 104).red(), 80);
    EXPECT_TRUE(near(colourAt(frame, 97, 97), Qt::white, 0));
    EXPECT_TRUE(near(colourAt(frame, 300, 100), Qt::white, 0));

    MovieAppearance hidden = appearance;
    hidden.cursor = MovieCursorStyle::Hidden;
    const EditTimeline plain(take, decisions(hidden));
    const MovieFrames noCursor(take, plain);
    EXPECT_FALSE(noCursor.hasGlyph(DemoCursorShape::Arrow));
    EXPECT_TRUE(near(colourAt(noCursor.frame(source, 1.0), 101, 104), Qt::white, 0));
}

TEST(MovieFrames, ClickRippleIsDrawnOnTheSourcePicture)
{
    const DemoTake take = takeOf(10, {click(1.0, {0.5, 0.5})});
    MovieAppearance appearance;
    appearance.cursor = MovieCursorStyle::Hidden;
    appearance.focusActions = false;
    const EditTimeline timeline(take, decisions(appearance));
    const MovieFrames frames(take, timeline);
    const QImage source = filled(QSize(400, 200), Qt::black);
    const QImage frame = frames.frame(source, 1.3);
    const double radius =
        ClickRipple::outerRing(0.3, ClickRipple::baseRadius(QRectF(0, 0, 400, 200))).radius;
    EXPECT_GT(colourAt(frame, int(200 + radius * 0.88), 100).red(), 30);
    EXPECT_TRUE(near(colourAt(frame, 200, 100), Qt::black, 0));
    // The source frame itself is untouched.
    EXPECT_TRUE(near(colourAt(source, int(200 + radius * 0.88), 100), Qt::black, 0));
}

TEST(MovieFrames, KeyCaptionsSitBottomLeftAndSubtitlesAboveThem)
{
    const DemoTake take = takeOf(10, {}, {{1.0, "K"}});
    MovieAppearance appearance;
    appearance.cursor = MovieCursorStyle::Hidden;
    appearance.focusActions = false;
    EditTimeline timeline(take, decisions(appearance));
    const auto id = timeline.addSubtitle(TimeRange{0.5, 2});
    ASSERT_TRUE(id);
    timeline.setSubtitleText("Hi", *id);
    const MovieFrames frames(take, timeline);
    const QSize size(640, 360);
    const OverlayMetrics metrics = OverlayMetrics::forSize(640, 360);
    const QImage frame = frames.frame(filled(size, Qt::white), 1.2);
    // The badge's bottom-left corner is `margin` in from the frame's; probe a little
    // inside it (badge grey is 0.07).
    const int left = int(std::round(metrics.margin));
    const int bottom = int(std::round(360 - metrics.margin));
    EXPECT_LT(colourAt(frame, left + 6, bottom - 6).red(), 60);
    EXPECT_TRUE(near(colourAt(frame, left - 3, bottom - 6), Qt::white, 0));
    EXPECT_TRUE(near(colourAt(frame, left + 6, bottom + 3), Qt::white, 0));
    // The subtitle card stands centred, its bottom edge a badge row and a gap higher.
    const int cardBottom = int(360 - (metrics.margin + metrics.badgeHeight + metrics.spacing));
    EXPECT_LT(colourAt(frame, 320, cardBottom - 3).red(), 60);
    EXPECT_TRUE(near(colourAt(frame, 320, cardBottom + 3), Qt::white, 0));
    // After the subtitle's end and the cue's 0.85 s only the picture is left.
    const QImage later = frames.frame(filled(size, Qt::white), 2.5);
    EXPECT_TRUE(near(colourAt(later, left + 6, bottom - 6), Qt::white, 0));
    EXPECT_TRUE(near(colourAt(later, 320, cardBottom - 3), Qt::white, 0));
}

TEST(MovieFrames, AHeldKeyKeepsTheStripInsideTheFrameAndTheCacheStill)
{
    // 1,000 repeats of one key within 0.85 s.
    std::vector<KeyCue> cues;
    for (int i = 0; i < 1000; ++i) {
        cues.push_back({1.0 + i * 0.00085, "a"});
    }
    const DemoTake take = takeOf(10, {}, cues);
    MovieAppearance appearance;
    appearance.cursor = MovieCursorStyle::Hidden;
    appearance.focusActions = false;
    const EditTimeline timeline(take, decisions(appearance));
    const MovieFrames frames(take, timeline);
    MovieAppearance quiet = appearance;
    quiet.showKeys = false;
    const MovieFrames without(take, EditTimeline(take, decisions(quiet)));

    const QSize size(1280, 720);
    const OverlayMetrics metrics = OverlayMetrics::forSize(size.width(), size.height());
    const EditTimeline::Clip &clip = frames.clips()[0];
    std::shared_ptr<const QImage> first;
    for (double t : {1.5, 1.7, 1.85}) {
        SCOPED_TRACE(t);
        const std::vector<std::string> labels = frames.labels(t, clip);
        ASSERT_GT(labels.size(), 500u);
        const auto strip = frames.keycapBadge(labels, size, metrics);
        ASSERT_TRUE(strip);
        // Once full the strip shows the same labels: one cached image, not one a frame.
        if (first) {
            EXPECT_EQ(strip.get(), first.get());
        }
        first = strip;

        const QImage frame = frames.frame(filled(size, Qt::white), t);
        const QImage plain = without.frame(filled(size, Qt::white), t);
        QRect changed;
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                if (frame.pixel(x, y) != plain.pixel(x, y)) {
                    changed |= QRect(x, y, 1, 1);
                }
            }
        }
        ASSERT_FALSE(changed.isEmpty());
        EXPECT_GE(changed.left(), int(std::round(metrics.margin)));
        EXPECT_LE(changed.right() + 1, int(std::round(metrics.margin)) + int(metrics.maxWidth));
        EXPECT_EQ(changed.bottom() + 1, int(std::round(size.height() - metrics.margin)));
        EXPECT_GE(changed.top(), size.height() - int(metrics.margin) - strip->height() - 1);
    }
}

TEST(MovieFrames, PagePlacementCropsAndPaintsChrome)
{
    QImage source = filled(QSize(200, 100), Qt::white);
    {
        QPainter painter(&source);
        painter.fillRect(QRect(0, 0, 200, 10), Qt::red);
    }
    BrowserFraming framing;
    framing.page = Rect(0, 0.1, 1, 0.9);
    const CanvasPicture page = MovieFrames::placePage(framing, source, QSize(200, 90));
    EXPECT_EQ(page.sourceRect, QRectF(0, 10, 200, 90));
    EXPECT_EQ(page.targetRect, QRectF(0, 0, 200, 90));

    BrowserFraming chrome;
    chrome.chromeRects = {Rect(0, 0, 1, 0.1)};
    const CanvasPicture masked = MovieFrames::placePage(chrome, source, QSize(200, 100));
    EXPECT_NEAR(colourAt(masked.source, 50, 5).red(), 33, 1);
    EXPECT_FALSE(masked.backdrop);

    BrowserFraming empty;
    empty.page = Rect(0, 0, 0, 0);
    const CanvasPicture none = MovieFrames::placePage(empty, source, QSize(200, 100));
    EXPECT_FALSE(none.showsSource);
    QImage out = filled(QSize(200, 100), Qt::white);
    {
        QPainter painter(&out);
        none.draw(painter, QSize(200, 100), {});
    }
    EXPECT_NEAR(colourAt(out, 100, 50).red(), 33, 1);
}

TEST(MovieFrames, TiltedZoomWarpsTheFrame)
{
    const Uuid id = Uuid::random();
    EditDecisions d = decisions({});
    d.appearance.background = MovieBackground::solid(MovieColor(1, 1, 1));
    d.appearance.cursor = MovieCursorStyle::Hidden;
    d.zoomSegments = {
        ZoomSegment(id, {0, 10}, ZoomPosition::fixed({0.5, 0.5}), 1.0, ZoomRotation(0, 18, 0))};
    const DemoTake take = takeOf(10);
    const EditTimeline timeline(take, d);
    const MovieFrames frames(take, timeline);
    const auto at = frames.position(5);
    ASSERT_TRUE(at);
    const SceneProjection projection = at->track->projection(5,
                                                             timeline.appearance(),
                                                             frames.zoom(),
                                                             BrowserFraming::original(),
                                                             Size{400, 200});
    ASSERT_TRUE(projection.isTilted());
    const QImage frame = frames.frame(filled(QSize(400, 200), Qt::red), 5);
    // The projected content corners bound the red picture.
    const auto toPixels = [](Point p) {
        return QPointF(p.x * 400, p.y * 200);
    };
    const QPointF topLeft = toPixels(projection.project({0.06, 0.06}));
    const QPointF bottomRight = toPixels(projection.project({0.94, 0.94}));
    const QPointF centre = toPixels(projection.project({0.5, 0.5}));
    EXPECT_TRUE(near(colourAt(frame, int(centre.x()), int(centre.y())), Qt::red, 0));
    EXPECT_TRUE(near(colourAt(frame, int(topLeft.x()) + 4, int(topLeft.y()) + 4), Qt::red, 10));
    EXPECT_FALSE(near(colourAt(frame, int(topLeft.x()) - 3, int(topLeft.y()) - 3), Qt::red, 60));
    EXPECT_TRUE(
        near(colourAt(frame, int(bottomRight.x()) - 4, int(bottomRight.y()) - 4), Qt::red, 10));
    EXPECT_FALSE(
        near(colourAt(frame, int(bottomRight.x()) + 3, int(bottomRight.y()) + 3), Qt::red, 60));
}

TEST(MovieFrames, ConcurrentFramesMatchSerialOnes)
{
    std::vector<InteractionSample> samples;
    std::vector<KeyCue> cues;
    for (int i = 0; i < 40; ++i) {
        const double t = i * 0.25;
        samples.push_back(move(t, {0.1 + 0.02 * i, 0.3 + 0.01 * i}));
        if (i % 4 == 0) {
            samples.push_back(click(t + 0.1, {0.1 + 0.02 * i, 0.3 + 0.01 * i}));
            cues.push_back({t + 0.05, i % 8 == 0 ? "Cmd" : "Shift"});
        }
    }
    EditDecisions d = decisions({});
    d.appearance.background = MovieBackground::purple();
    d.zoomSegments = {ZoomSegment(Uuid::random(),
                                  {2, 6},
                                  ZoomPosition::followCursor(),
                                  std::nullopt,
                                  ZoomRotation(10, -12, 0))};
    const DemoTake take = takeOf(10, samples, cues);
    EditTimeline timeline(take, d);
    const auto sub = timeline.addSubtitle(TimeRange{1, 8});
    ASSERT_TRUE(sub);
    timeline.setSubtitleText("Concurrent 同时", *sub);
    const auto frames = std::make_shared<const MovieFrames>(take, timeline);

    const QImage source = filled(QSize(320, 180), QColor(40, 120, 200));
    std::vector<double> times;
    for (int k = 0; k < 48; ++k) {
        times.push_back(k * 0.2);
    }
    std::vector<std::future<std::vector<QImage>>> workers;
    for (int w = 0; w < 8; ++w) {
        workers.push_back(std::async(std::launch::async, [&, w] {
            std::vector<QImage> result;
            for (std::size_t k = std::size_t(w); k < times.size(); k += 8) {
                // Two sizes share the two canvas slots with a third evicting them.
                const QSize size = k % 3 == 0   ? QSize(320, 180)
                                   : k % 3 == 1 ? QSize(160, 90)
                                                : QSize(200, 100);
                result.push_back(frames->frame(source, times[k], size));
            }
            return result;
        }));
    }
    std::vector<std::vector<QImage>> parallel;
    for (auto &worker : workers) {
        parallel.push_back(worker.get());
    }
    for (int w = 0; w < 8; ++w) {
        std::size_t i = 0;
        for (std::size_t k = std::size_t(w); k < times.size(); k += 8, ++i) {
            SCOPED_TRACE(k);
            const QSize size = k % 3 == 0   ? QSize(320, 180)
                               : k % 3 == 1 ? QSize(160, 90)
                                            : QSize(200, 100);
            EXPECT_EQ(parallel[std::size_t(w)][i], frames->frame(source, times[k], size));
        }
    }
}

} // namespace
} // namespace kestio
