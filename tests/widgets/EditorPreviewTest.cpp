#include "EditorScreenTesting.h"

#include <KestioTestSupport/TempDir.h>
#include <KestioTestSupport/WidgetTesting.h>
#include <KestioViews/EditorPreview.h>
#include <KestioViews/EditorTransport.h>
#include <KestioViews/EditorWorkbench.h>
#include <KestioViews/PlayerView.h>
#include <KestioViews/StudioTheme.h>

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace kestio::test {
namespace {

// A frame of one colour, as the player composes it.
QImage solid(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// The editing screen with its preview and transport over the controller of the editor.
class EditorPreviewTest : public EditorScreenFixture
{
protected:
    void show(QSize window = {1200, 800})
    {
        workbench = std::make_unique<EditorWorkbench>(*model, *shortcuts);
        workbench->resize(window);
        ASSERT_TRUE(showAndWait(workbench.get(), window));
        settle();
    }

    template<typename T = QWidget>
    T *find(const char *identifier)
    {
        T *found = findByIdentifier<T>(workbench.get(), QString::fromLatin1(identifier));
        EXPECT_TRUE(found) << identifier;
        return found;
    }

    EditorPreview *preview() { return find<EditorPreview>("editor.preview"); }

    // Light and dark screenshots of the preview well, looked at by hand.
    void saveWell(const QString &name)
    {
        for (const bool dark : {false, true}) {
            (dark ? StudioTheme::dark() : StudioTheme::light()).apply();
            settle();
            const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
            QWidget *area = find("editor.previewArea");
            saveArtifact(grabbed(area), QStringLiteral("preview-%1-%2").arg(name, theme));
            saveArtifact(renderedAt(area, 2), QStringLiteral("preview-%1-%2-2x").arg(name, theme));
        }
        StudioTheme::light().apply();
        settle();
    }

    Uuid readyZoom()
    {
        model->createZoom({2, 4});
        const std::optional<Uuid> id = model->selectedZoomID();
        EXPECT_TRUE(id);
        player = finishRender({800, 450});
        return id.value_or(Uuid());
    }

    std::shared_ptr<FakePreviewPlayer> player;
};

TEST(AspectFitTest, FitsThePictureKeepingItsAspectAndMayEnlarge)
{
    struct Case
    {
        QSizeF video;
        QSizeF area;
        QRectF picture;
    };
    const Case cases[] = {
        {{1920, 1080}, {800, 600}, {0, 75, 800, 450}},
        {{1080, 1920}, {800, 600}, {231.25, 0, 337.5, 600}},
        {{640, 360}, {1280, 900}, {0, 90, 1280, 720}},
        {{0, 360}, {1280, 900}, {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(aspectFit(c.video, c.area), c.picture)
            << c.video.width() << "x" << c.video.height();
    }
}

TEST_F(EditorPreviewTest, TheWellShowsTheFirstStateThatApplies)
{
    openTake(3);
    show();
    EXPECT_EQ(preview()->state(), EditorPreview::State::Rendering);
    saveWell(QStringLiteral("rendering"));

    // A failed render: unavailable, and the retry renders again.
    renders.builds.back()->result.fail(std::runtime_error("no"));
    settle();
    EXPECT_EQ(preview()->state(), EditorPreview::State::Unavailable);
    EXPECT_TRUE(find("editor.preview.retry")->isVisible());
    saveWell(QStringLiteral("unavailable"));
    const std::size_t before = renders.builds.size();
    QTest::mouseClick(find<QPushButton>("editor.preview.retry"), Qt::LeftButton);
    settle();
    EXPECT_EQ(renders.builds.size(), before + 1);
    EXPECT_EQ(preview()->state(), EditorPreview::State::Rendering);

    player = finishRender({1920, 1080});
    ASSERT_TRUE(player);
    EXPECT_EQ(preview()->state(), EditorPreview::State::Picture);
    player->show(solid({1920, 1080}, QColor(200, 40, 40)));
    settle();
    QWidget *picture = find("editor.preview.movie");
    EXPECT_EQ(picture->accessibleName(), QStringLiteral("成片画面"));
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(picture);
    ASSERT_TRUE(element);
    EXPECT_EQ(element->role(), QAccessible::Graphic);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("成片画面"));
    EXPECT_TRUE(picture->isVisible());
    // Aspect fit inside the well.
    const QSize area = picture->parentWidget()->size();
    EXPECT_GT(area.width(), 800) << "the picture's area is the well";
    EXPECT_TRUE(picture->width() == area.width() || picture->height() == area.height());
    EXPECT_NEAR(double(picture->width()) / picture->height(), 16.0 / 9, 0.01);
    EXPECT_TRUE(sameColour(pixelAt(grabbed(picture), {10, 10}), QColor(200, 40, 40), 2));
    saveWell(QStringLiteral("picture"));

    // Everything deleted: the render of the empty timeline removes the player.
    model->deleteTimelineItem(FootageSelection{TimeRange{0, 3}});
    settle();
    EXPECT_EQ(preview()->state(), EditorPreview::State::Deleted);
    saveWell(QStringLiteral("deleted"));
}

TEST_F(EditorPreviewTest, APlayerViewRepaintsOnlyOnNewFramesAndKeepsTheLastAcrossPlayers)
{
    auto first = std::make_shared<FakePreviewPlayer>();
    // A child, so a resize is the widget's own at once: a top-level's waits for the X
    // server, whose late answers would replay the older sizes.
    QWidget window;
    window.resize(200, 120);
    PlayerView view(&window);
    view.resize(160, 90);
    ASSERT_TRUE(showAndWait(&window));
    settle();
    view.setPlayer(first);
    ASSERT_EQ(first->frames.size(), 1U);
    // The player composes at the picture's device pixels, and again on a resize.
    ASSERT_FALSE(first->frameSizes.empty());
    EXPECT_EQ(first->frameSizes.back(), QSize(160, 90));
    view.resize(128, 72);
    settle();
    EXPECT_EQ(first->frameSizes.back(), QSize(128, 72));
    view.resize(160, 90);
    first->show(solid({320, 180}, Qt::green));
    settle();
    EXPECT_EQ(view.framesPainted(), 1);
    EXPECT_TRUE(sameColour(pixelAt(grabbed(&view), {80, 45}), Qt::green, 2));
    view.update();
    settle();
    EXPECT_EQ(view.framesPainted(), 1);
    // Each size is asked once, however often the view paints.
    EXPECT_EQ(first->frameSizes,
              (std::vector<QSize>{QSize(160, 90), QSize(128, 72), QSize(160, 90)}));

    auto second = std::make_shared<FakePreviewPlayer>();
    view.setPlayer(second);
    EXPECT_TRUE(first->frames.empty());
    settle();
    EXPECT_TRUE(sameColour(pixelAt(grabbed(&view), {80, 45}), Qt::green, 2));
    second->show(solid({320, 180}, Qt::blue));
    settle();
    EXPECT_TRUE(sameColour(pixelAt(grabbed(&view), {80, 45}), Qt::blue, 2));
    // Held weakly: the player ends with its last owner.
    std::weak_ptr<FakePreviewPlayer> weak = second;
    second.reset();
    EXPECT_TRUE(weak.expired());
}

TEST_F(EditorPreviewTest, ThePickerFixesTheCentreOnlyForAReleaseInsideWhileItCanTarget)
{
    openTake(6);
    show({1200, 800});
    const Uuid zoom = readyZoom();
    ASSERT_TRUE(player);
    workbench->startTargeting(zoom);
    player->completeSeeks();
    settle();
    ASSERT_TRUE(workbench->targetZoomID());
    auto *picker = find("editor.preview.picker");
    ASSERT_TRUE(picker->isVisible());
    saveWell(QStringLiteral("targeting"));
    // The test needs an 800 × 450 picture.
    picker->setFixedSize(800, 450);

    struct Case
    {
        QPoint press;
        QPoint release;
    };
    // Outside the picture: the far edges, and a drag released outside.
    for (const Case &c :
         {Case{{800, 10}, {800, 10}}, Case{{10, 450}, {10, 450}}, Case{{100, 100}, {900, 100}}}) {
        QTest::mousePress(picker, Qt::LeftButton, {}, c.press);
        QTest::mouseRelease(picker, Qt::LeftButton, {}, c.release);
        settle();
        EXPECT_TRUE(workbench->targetZoomID()) << c.release.x() << "," << c.release.y();
    }
    // While playing the controller cannot target: nothing, and targeting stays.
    model->togglePlayback();
    settle();
    QTest::mouseClick(picker, Qt::LeftButton, {}, {400, 225});
    settle();
    EXPECT_TRUE(workbench->targetZoomID());
    model->pausePlayback();
    player->completeSeeks();
    settle();

    QTest::mouseClick(picker, Qt::LeftButton, {}, {400, 225});
    settle();
    EXPECT_FALSE(workbench->targetZoomID());
    const std::optional<ZoomSegment> fixed = model->selectedZoom();
    ASSERT_TRUE(fixed);
    EXPECT_FALSE(picker->isVisible());
}

TEST_F(EditorPreviewTest, TheTransportFollowsThePlayerAndSeeksOnlyOnTheUsersMoves)
{
    show();
    EXPECT_EQ(find<QLabel>("editor.transport.time")->text(), QStringLiteral("00:00.00 / 00:00.00"));
    auto *scrubber = find<ScrubberSlider>("editor.transport.scrubber");
    EXPECT_EQ(scrubber->maximum(), 20) << "one frame of range without a timeline";
    EXPECT_EQ(scrubber->accessibleName(), QStringLiteral("播放位置"));

    openTake(3);
    player = finishRender();
    ASSERT_TRUE(player);
    settle();
    EXPECT_EQ(scrubber->maximum(), 1800);
    auto *play = find<QToolButton>("editor.transport.play");
    EXPECT_EQ(play->size(), QSize(21, 23));
    EXPECT_EQ(play->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(play->toolTip(), QStringLiteral("播放"));
    EXPECT_EQ(play->accessibleName(), QStringLiteral("播放"));

    QTest::mouseClick(play, Qt::LeftButton);
    settle();
    ASSERT_TRUE(model->isPlaying());
    EXPECT_EQ(play->toolTip(), QStringLiteral("暂停"));
    for (const bool dark : {false, true}) {
        (dark ? StudioTheme::dark() : StudioTheme::light()).apply();
        settle();
        saveArtifact(renderedAt(find("editor.transportSlot"), 2),
                     dark ? QStringLiteral("transport-dark-2x")
                          : QStringLiteral("transport-light-2x"));
    }
    StudioTheme::light().apply();
    // The playhead moves the slider, and no seek comes back from it.
    player->completeSeeks();
    const std::size_t seeks = player->seeks.size();
    for (const double time : {0.5, 1.0, 1.5}) {
        player->time = time;
        player->tick();
        settle();
    }
    EXPECT_EQ(player->seeks.size(), seeks);
    EXPECT_EQ(scrubber->value(), 900);
    EXPECT_EQ(find<QLabel>("editor.transport.time")->text(), QStringLiteral("00:01.50 / 00:03.00"));
    // The wheel over the scrubber never seeks.
    QWheelEvent wheel(QPointF(20, 5),
                      scrubber->mapToGlobal(QPointF(20, 5)),
                      {},
                      {0, 120},
                      Qt::NoButton,
                      {},
                      Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(scrubber, &wheel);
    settle();
    EXPECT_EQ(player->seeks.size(), seeks);

    QTest::mouseClick(play, Qt::LeftButton);
    settle();
    EXPECT_FALSE(model->isPlaying());
    EXPECT_EQ(play->toolTip(), QStringLiteral("播放"));

    // A click on the groove jumps there.
    player->completeSeeks();
    const QPoint near(scrubber->width() * 3 / 4, scrubber->height() / 2);
    QTest::mousePress(scrubber, Qt::LeftButton, {}, near);
    QTest::mouseRelease(scrubber, Qt::LeftButton, {}, near);
    settle();
    EXPECT_GT(player->seeks.size(), seeks);
    EXPECT_NEAR(model->playhead(), 2.25, 0.25);

    player->completeSeeks();
    QTest::mouseClick(find<QToolButton>("editor.transport.end"), Qt::LeftButton);
    settle();
    EXPECT_NEAR(model->playhead(), 3, 1e-9);
    player->completeSeeks();
    QTest::mouseClick(find<QToolButton>("editor.transport.start"), Qt::LeftButton);
    settle();
    EXPECT_NEAR(model->playhead(), 0, 1e-9);
}

} // namespace
} // namespace kestio::test
