#include <KestioPresentation/AppLanguage.h>
#include <KestioTestSupport/WidgetTesting.h>
#include <KestioViews/SegmentLane.h>
#include <KestioViews/StudioStyle.h>
#include <KestioViews/StudioTheme.h>

#include <QAccessible>
#include <QMenu>
#include <QPainter>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestio::test {
namespace {

Uuid itemID(std::uint8_t n)
{
    std::array<std::uint8_t, 16> bytes{};
    bytes[15] = n;
    return Uuid(bytes);
}

std::string name(const Uuid &id)
{
    return std::to_string(id.bytes()[15]);
}

std::string edgeName(TrackRangeEdit edge)
{
    switch (edge) {
    case TrackRangeEdit::Move:
        return "move";
    case TrackRangeEdit::Leading:
        return "leading";
    case TrackRangeEdit::Trailing:
        return "trailing";
    }
    return "?";
}

// The lane's owner and model: items at fixed output ranges, every call written down.
struct FakeTrack
{
    struct Item
    {
        std::uint8_t id;
        std::optional<TimeRange> range;
    };
    std::vector<Item> items;
    std::optional<Uuid> selected;
    bool proposes = true;
    double duration = 30;
    bool cancelled = false;
    std::vector<std::string> calls;

    SegmentLaneModel model()
    {
        SegmentLaneModel track;
        track.segments = [this] {
            std::vector<SegmentLaneItem> shown;
            for (const Item &item : items) {
                shown.push_back({itemID(item.id), item.range, false, {}});
            }
            return shown;
        };
        track.outputRange = [this](const Uuid &id) -> std::optional<TimeRange> {
            for (const Item &item : items) {
                if (itemID(item.id) == id) {
                    return item.range;
                }
            }
            return std::nullopt;
        };
        track.proposedRange =
            [this](const Uuid &id, TrackRangeEdit edge, double delta) -> std::optional<TimeRange> {
            if (!proposes) {
                return std::nullopt;
            }
            for (const Item &item : items) {
                if (itemID(item.id) == id && item.range) {
                    TimeRange range = *item.range;
                    if (edge != TrackRangeEdit::Trailing) {
                        range.lower += delta;
                    }
                    if (edge != TrackRangeEdit::Leading) {
                        range.upper += delta;
                    }
                    return range;
                }
            }
            return std::nullopt;
        };
        track.isSelected = [this](const Uuid &id) {
            return selected == id;
        };
        track.select = [this](std::optional<Uuid> id) {
            selected = id;
            calls.push_back("select " + (id ? name(*id) : std::string("none")));
        };
        track.commit = [this](const Uuid &id, TrackRangeEdit edge, double delta) {
            char text[64];
            std::snprintf(text, sizeof text, "%.2f", delta);
            calls.push_back("commit " + name(id) + " " + edgeName(edge) + " " + text);
        };
        track.create = [this](TimeRange range) {
            char text[64];
            std::snprintf(text, sizeof text, "create %.2f %.2f", range.lower, range.upper);
            calls.push_back(text);
        };
        track.remove = [this](const Uuid &id) {
            calls.push_back("remove " + name(id));
        };
        track.beginGesture = [this] {
            calls.push_back("begin");
        };
        return track;
    }
};

// A 300-pixel lane over 30 s (10 pixels a second) with a 30-pixel clip at 10…13 s and a
// 15-pixel one at 20…21.5 s.
class SegmentLaneTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        StudioTheme::light().apply();
        track.items = {{1, TimeRange{10, 13}}, {2, TimeRange{20, 21.5}}, {3, std::nullopt}};
    }

    void TearDown() override
    {
        window.reset();
        WidgetTest::TearDown();
    }

    void show()
    {
        window = std::make_unique<QWidget>();
        window->resize(320, 40);
        SegmentLane::Fields fields;
        fields.track = track.model();
        fields.draftChanged = [this](const std::optional<TimeRange> &range) {
            ownerDrafts.push_back(range);
        };
        fields.cancelled = [this] {
            return track.cancelled;
        };
        fields.resetCancelled = [this] {
            track.cancelled = false;
        };
        fields.focus = [this] {
            track.calls.push_back("focus");
        };
        fields.duration = [this] {
            return track.duration;
        };
        fields.laneIdentifier = QStringLiteral("lane");
        fields.laneLabel = "缩放轨";
        fields.hint = "拖动创建缩放片段";
        fields.clipIdentifier = QStringLiteral("clip");
        fields.clipLabel = "缩放片段";
        fields.clip = [](QPainter &painter, const SegmentLaneItem &, double width, bool selected) {
            segmentClip(painter, width, selected, {QStringLiteral("plus.magnifyingglass"), {}});
        };
        lane = new SegmentLane(std::move(fields), window.get());
        lane->setGeometry(10, 5, 300, SegmentLane::kHeight);
        ASSERT_TRUE(showAndWait(window.get()));
        lane->refresh();
        QApplication::processEvents();
    }

    // The widget under lane x, as the pointer would find it.
    QWidget *under(int x)
    {
        QWidget *child = lane->childAt(x, 12);
        return child ? child : lane;
    }

    // A press, moves and a release at lane positions, through the window as the pointer's
    // events come: the pressed widget takes the grab, the right button opens menus.
    void drag(std::vector<int> path, Qt::MouseButton button = Qt::LeftButton)
    {
        pressAt(path.front(), button);
        for (std::size_t i = 1; i + 1 < path.size(); ++i) {
            moveTo(path[i]);
        }
        releaseAt(path.back(), button);
    }
    QPoint inWindow(int x) { return lane->mapTo(window.get(), QPoint(x, 12)); }
    void pressAt(int x, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(window->windowHandle(), button, {}, inWindow(x));
    }
    void moveTo(int x) { QTest::mouseMove(window->windowHandle(), inWindow(x)); }
    void releaseAt(int x, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseRelease(window->windowHandle(), button, {}, inWindow(x));
        QApplication::processEvents();
    }

    std::vector<std::string> takeCalls()
    {
        std::vector<std::string> calls;
        calls.swap(track.calls);
        return calls;
    }

    FakeTrack track;
    std::unique_ptr<QWidget> window;
    SegmentLane *lane = nullptr;
    std::vector<std::optional<TimeRange>> ownerDrafts;
};

using Calls = std::vector<std::string>;

// Runs `act` on the next popup menu once it is open.
void onMenu(std::function<void(QMenu &)> act)
{
    auto *poll = new QTimer;
    poll->setInterval(5);
    int tries = 0;
    QObject::connect(poll, &QTimer::timeout, [poll, act, tries]() mutable {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            poll->stop();
            poll->deleteLater();
            act(*menu);
        } else if (++tries > 100) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start();
}

TEST_F(SegmentLaneTest, EdgeZonesAreAThirdOfShortClipsAndEightPixelsOfLongOnes)
{
    show();
    struct Case
    {
        int x;
        TrackRangeEdit edge;
        std::uint8_t item;
    };
    // The 30-pixel clip at 100…130 has 8-pixel zones; the 15-pixel one at 200…215, 5.
    const Case cases[] = {
        {100, TrackRangeEdit::Leading, 1},
        {107, TrackRangeEdit::Leading, 1},
        {108, TrackRangeEdit::Move, 1},
        {122, TrackRangeEdit::Move, 1},
        {123, TrackRangeEdit::Trailing, 1},
        {129, TrackRangeEdit::Trailing, 1},
        {204, TrackRangeEdit::Leading, 2},
        {205, TrackRangeEdit::Move, 2},
        {210, TrackRangeEdit::Move, 2},
        {211, TrackRangeEdit::Trailing, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x);
        ASSERT_NE(under(c.x), lane);
        pressAt(c.x);
        ASSERT_TRUE(lane->draft());
        const auto *edit = std::get_if<LaneEdit>(&*lane->draft());
        ASSERT_TRUE(edit);
        EXPECT_EQ(edit->id, itemID(c.item));
        EXPECT_EQ(edit->edge, c.edge);
        EXPECT_DOUBLE_EQ(edit->secondsPerPoint, 0.1);
        EXPECT_EQ(edit->delta, 0);
        releaseAt(c.x);
        EXPECT_FALSE(lane->draft());
        // A click: begins once, takes focus once, selects, never commits.
        EXPECT_EQ(takeCalls(), (Calls{"begin", "focus", "select " + std::to_string(c.item)}));
    }
}

TEST_F(SegmentLaneTest, CreateRangeStopsAtTheNeighboursOnBothSides)
{
    show();
    struct Case
    {
        double from;
        double to;
        TimeRange range;
    };
    const Case cases[] = {
        // Left to the latest end before the start, right to the earliest start after it.
        {160, 50, {13, 16}},
        {160, 280, {16, 20}},
        {160, 170, {16, 17}},
        // Beyond the lane's ends: clamped.
        {50, -40, {0, 5}},
        {250, 400, {25, 30}},
        // From a neighbour's end leftwards: empty.
        {130, 120, {13, 13}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " " + std::to_string(c.to));
        EXPECT_EQ(lane->createRange(c.from, c.to), c.range);
    }
    // The created range comes from the final location, not from the last move.
    drag({160, 60, 290, 280});
    EXPECT_EQ(takeCalls(), (Calls{"begin", "focus", "create 16.00 20.00"}));
}

TEST_F(SegmentLaneTest, DragEndsOnEmptySpace)
{
    show();
    struct Case
    {
        const char *name;
        std::vector<int> path;
        Calls calls;
    };
    const Case cases[] = {
        {"a click clears the selection", {50, 52}, {"begin", "focus", "select none"}},
        {"a 3-pixel drag creates", {50, 53}, {"begin", "focus", "create 5.00 5.30"}},
        // Starting on a neighbour's end: an empty range, which the owner judges.
        {"even an empty range", {130, 127}, {"begin", "focus", "create 13.00 13.00"}},
        {"an item without range is empty space",
         {60, 90, 70},
         {"begin", "focus", "create 6.00 7.00"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        track.selected = itemID(1);
        drag(c.path);
        EXPECT_EQ(takeCalls(), c.calls);
        EXPECT_FALSE(lane->draft());
    }
}

TEST_F(SegmentLaneTest, AClipWhoseRangeVanishedIsEmptySpace)
{
    show();
    // The item loses its footage; its clip is still there when the press comes.
    track.items[0].range.reset();
    ASSERT_NE(under(115), lane);
    drag({115, 125});
    EXPECT_EQ(takeCalls(), (Calls{"begin", "focus", "create 11.50 12.50"}));
}

TEST_F(SegmentLaneTest, EditsSelectFirstAndCommitFromTwoPixels)
{
    show();
    struct Case
    {
        std::vector<int> path;
        Calls calls;
    };
    const Case cases[] = {
        {{115, 116}, {"begin", "focus", "select 1"}},
        {{115, 150, 116}, {"begin", "focus", "select 1"}},
        {{115, 117}, {"begin", "focus", "select 1", "commit 1 move 0.20"}},
        {{101, 80, 91}, {"begin", "focus", "select 1", "commit 1 leading -1.00"}},
        {{128, 160}, {"begin", "focus", "select 1", "commit 1 trailing 3.20"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.back());
        drag(c.path);
        EXPECT_EQ(takeCalls(), c.calls);
    }
}

TEST_F(SegmentLaneTest, ADraggedClipShowsItsProposalOrStaysPut)
{
    for (const bool proposes : {true, false}) {
        SCOPED_TRACE(proposes);
        track.proposes = proposes;
        track.selected.reset();
        show();
        QWidget *target = under(115);
        ASSERT_NE(target, lane);
        EXPECT_EQ(target->geometry(), QRect(100, 1, 30, 23));
        EXPECT_FALSE(target->property("selected").toBool());
        pressAt(115);
        moveTo(140);
        // Selected while dragged; moved by 25 pixels only with a proposal.
        EXPECT_TRUE(target->property("selected").toBool());
        EXPECT_EQ(target->geometry().left(), proposes ? 125 : 100);
        ASSERT_FALSE(ownerDrafts.empty());
        EXPECT_EQ(ownerDrafts.back(),
                  proposes ? std::optional<TimeRange>(TimeRange{12.5, 15.5}) : std::nullopt);
        EXPECT_EQ(lane->shownRange({itemID(1), TimeRange{10, 13}, false, {}}),
                  proposes ? std::optional<TimeRange>(TimeRange{12.5, 15.5})
                           : std::optional<TimeRange>(TimeRange{10, 13}));
        releaseAt(140);
        EXPECT_EQ(takeCalls(), (Calls{"begin", "focus", "select 1", "commit 1 move 2.50"}));
        window.reset();
    }
}

TEST_F(SegmentLaneTest, WithDurationZeroNothingHappensAndClipsSitAtTheStart)
{
    track.duration = 0;
    show();
    EXPECT_FALSE(lane->showsHint());
    const auto clips = findAllByIdentifier(lane, QStringLiteral("clip"));
    ASSERT_EQ(clips.size(), 2);
    for (QWidget *widget : clips) {
        EXPECT_EQ(widget->geometry(), QRect(0, 1, 2, 23));
    }
    drag({150, 200});
    drag({1, 40});
    EXPECT_EQ(takeCalls(), Calls{});
    EXPECT_FALSE(lane->draft());
    EXPECT_TRUE(ownerDrafts.empty());
}

TEST_F(SegmentLaneTest, TheHintShowsOnlyInAnEmptyLaneWithoutADraft)
{
    track.items.clear();
    show();
    EXPECT_TRUE(lane->showsHint());
    pressAt(50);
    moveTo(90);
    EXPECT_FALSE(lane->showsHint());
    EXPECT_EQ(lane->draft(), std::optional<LaneDraft>(LaneCreate{{5, 9}}));
    releaseAt(90);
    EXPECT_TRUE(lane->showsHint());
}

TEST_F(SegmentLaneTest, ACancelledDragEndsWithoutEffectAndTheNextOneWorks)
{
    show();
    for (const int start : {50, 115}) {
        SCOPED_TRACE(start);
        pressAt(start);
        moveTo(start + 20);
        // The owner abandons the drag: its flag, and every lane's draft cleared.
        track.cancelled = true;
        lane->clearDraft();
        moveTo(start + 40);
        EXPECT_FALSE(lane->draft());
        releaseAt(start + 40);
        EXPECT_FALSE(track.cancelled);
        EXPECT_EQ(takeCalls(), (Calls{"begin", "focus"}));
    }
    EXPECT_EQ(findAllByIdentifier(lane, QStringLiteral("clip")).front()->geometry().left(), 100);
    drag({50, 60});
    EXPECT_EQ(takeCalls(), (Calls{"begin", "focus", "create 5.00 6.00"}));
}

TEST_F(SegmentLaneTest, TheRightButtonNeverDrags)
{
    show();
    drag({50, 90}, Qt::RightButton);
    EXPECT_EQ(takeCalls(), Calls{});
    EXPECT_FALSE(lane->draft());
    // On a clip it opens the menu, which closes without a choice.
    bool opened = false;
    onMenu([&opened](QMenu &menu) {
        opened = true;
        menu.close();
    });
    drag({115, 140}, Qt::RightButton);
    EXPECT_TRUE(opened);
    EXPECT_EQ(takeCalls(), Calls{});
    EXPECT_FALSE(lane->draft());
}

TEST_F(SegmentLaneTest, AClipsContextMenuDeletesIt)
{
    show();
    QString shown;
    onMenu([&shown](QMenu &menu) {
        const QList<QAction *> actions = menu.actions();
        if (actions.size() == 1) {
            shown = actions.front()->text();
            actions.front()->trigger();
        }
        menu.close();
    });
    pressAt(205, Qt::RightButton);
    releaseAt(205, Qt::RightButton);
    EXPECT_EQ(shown, AppLanguage::current().text("删除"));
    EXPECT_EQ(takeCalls(), (Calls{"remove 2"}));
}

TEST_F(SegmentLaneTest, ClipsReadAsButtonsWithTheirRange)
{
    show();
    QWidget *target = under(115);
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(target);
    ASSERT_TRUE(element);
    EXPECT_EQ(element->role(), QAccessible::Button);
    EXPECT_EQ(element->text(QAccessible::Name), AppLanguage::current().text("缩放片段"));
    EXPECT_EQ(element->text(QAccessible::Value), QStringLiteral("0:10.00 – 0:13.00"));
    ASSERT_TRUE(element->actionInterface());
    element->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(takeCalls(), (Calls{"focus", "select 1"}));
    QAccessibleInterface *lanes = QAccessible::queryAccessibleInterface(lane);
    EXPECT_EQ(lanes->text(QAccessible::Name), AppLanguage::current().text("缩放轨"));
    EXPECT_EQ(lanes->text(QAccessible::Description),
              AppLanguage::current().text("拖动创建缩放片段"));
}

QImage clipImage(double width, const SegmentClipMiddle &middle)
{
    QImage image(QSize(100, SegmentLane::kClipHeight) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::white);
    QPainter painter(&image);
    segmentClip(painter, width, false, middle);
    return image;
}

// How many pixels the middle `middle` adds to a clip of `width` that has none.
int middlePixels(double width, const SegmentClipMiddle &middle)
{
    const QImage bare = clipImage(width, {});
    const QImage shown = clipImage(width, middle);
    int count = 0;
    for (int y = 0; y < bare.height(); ++y) {
        for (int x = 0; x < bare.width(); ++x) {
            count += bare.pixel(x, y) != shown.pixel(x, y);
        }
    }
    return count;
}

TEST_F(SegmentLaneTest, ClipsShowTheirMiddleAbove36PixelsAndTheTitleAbove70)
{
    struct Case
    {
        double width;
        bool middle;
        bool title;
        double padding;
    };
    const Case cases[] = {
        {2, false, false, 0.4},
        {15, false, false, 3},
        {36, false, false, 4},
        {37, true, false, 4},
        {70, true, false, 4},
        {71, true, true, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        const SegmentClipLayout layout = segmentClipLayout(c.width);
        EXPECT_EQ(layout.showsMiddle, c.middle);
        EXPECT_EQ(layout.showsTitle, c.title);
        EXPECT_DOUBLE_EQ(layout.padding, c.padding);
        const QString icon = QStringLiteral("plus.magnifyingglass");
        const int iconOnly = middlePixels(c.width, {icon, {}});
        EXPECT_EQ(iconOnly > 0, c.middle);
        EXPECT_EQ(middlePixels(c.width, {icon, QStringLiteral("缩放")}) > iconOnly, c.title);
    }
}

TEST_F(SegmentLaneTest, SelectionDecidesFillAndBorder)
{
    for (const bool dark : {false, true}) {
        (dark ? StudioTheme::dark() : StudioTheme::light()).apply();
        for (const bool selected : {false, true}) {
            SCOPED_TRACE(std::to_string(dark) + std::to_string(selected));
            QImage image(QSize(60, SegmentLane::kClipHeight) * 2,
                         QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(2);
            const QColor base = StudioStyle::well();
            image.fill(base);
            {
                QPainter painter(&image);
                segmentClip(painter, 60, selected, {});
            }
            const QColor tint = selected ? StudioStyle::accent() : StudioStyle::primaryLabel();
            const auto over = [&](double a, const QColor &under) {
                return QColor::fromRgbF(float(tint.redF() * a + under.redF() * (1 - a)),
                                        float(tint.greenF() * a + under.greenF() * (1 - a)),
                                        float(tint.blueF() * a + under.blueF() * (1 - a)));
            };
            const QColor fill = over(selected ? 0.24 : 0.1, base);
            EXPECT_PRED3(sameColour, image.pixelColor(40, 6 * 2), fill, 2);
            // The border inside the shape: 2 pixels of accent when selected (four device
            // pixels), else one of the primary colour at 28 % over the fill.
            EXPECT_PRED3(sameColour, image.pixelColor(40, 1), over(selected ? 1 : 0.28, fill), 3);
            EXPECT_PRED3(sameColour,
                         image.pixelColor(40, selected ? 3 : 2),
                         selected ? StudioStyle::accent() : fill,
                         3);
        }
    }
    StudioTheme::light().apply();
}

} // namespace
} // namespace kestio::test
