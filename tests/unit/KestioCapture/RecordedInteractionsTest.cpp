#include <KestioCapture/RecordedInteractions.h>
#include <KestioTestSupport/CaseNames.h>

#include <gtest/gtest.h>

#include <cmath>

namespace kestio {
namespace {

using Kind = InteractionKind;
using Shape = DemoCursorShape;

// The first movie frame was written at uptime 100.
std::optional<double> fromOrigin(double uptime)
{
    if (uptime < 100) {
        return std::nullopt;
    }
    return uptime - 100;
}

InteractionSample sample(double t, Kind kind, Point p = {0.5, 0.5}, Shape shape = Shape::Arrow)
{
    return {t, p, kind, shape};
}

DemoTake takeOf(double duration)
{
    DemoTake take;
    take.duration = duration;
    return take;
}

TEST(RecordedInteractionsAppend, ZeroDurationAppendsNothing)
{
    RecordedInteractions evidence;
    evidence.samples = {sample(101, Kind::Move)};
    evidence.cues = {{101, "a"}};
    DemoTake take = takeOf(0);
    evidence.append(take, fromOrigin);
    EXPECT_TRUE(take.interactions.empty());
    EXPECT_TRUE(take.cues.empty());
}

TEST(RecordedInteractionsAppend, SamplesBeforeTheMovieLeaveOneLeadingMove)
{
    RecordedInteractions evidence;
    evidence.samples = {
        sample(98, Kind::Move, {0.1, 0.1}),
        sample(99, Kind::Click, {0.2, 0.2}, Shape::Hand),
        sample(99.5, Kind::Typing, {0.9, 0.9}, Shape::IBeam), // not a pointer sample
        sample(102, Kind::Drag, {0.3, 0.3}),
        sample(100, Kind::Move, {0.4, 0.4}), // at the origin: kept at 0, order kept
        sample(110, Kind::Move, {0.6, 0.6}), // exactly the duration: dropped
        sample(109.5, Kind::Release, {0.7, 0.7}),
    };
    DemoTake take = takeOf(10);
    evidence.append(take, fromOrigin);
    const std::vector<InteractionSample> expected = {
        {0, {0.2, 0.2}, Kind::Move, Shape::Hand},
        {2, {0.3, 0.3}, Kind::Drag, Shape::Arrow},
        {0, {0.4, 0.4}, Kind::Move, Shape::Arrow},
        {9.5, {0.7, 0.7}, Kind::Release, Shape::Arrow},
    };
    EXPECT_EQ(take.interactions, expected);
}

TEST(RecordedInteractionsAppend, HiddenLastPointerBeforeTheMovieGivesNoLeadingMove)
{
    RecordedInteractions evidence;
    evidence.samples = {sample(98, Kind::Move), sample(99, Kind::Hidden), sample(101, Kind::Click)};
    DemoTake take = takeOf(5);
    evidence.append(take, fromOrigin);
    ASSERT_EQ(take.interactions.size(), 1u);
    EXPECT_EQ(take.interactions[0].kind(), Kind::Click);
}

TEST(RecordedInteractionsAppend, RegionAndFocusPointTravel)
{
    RecordedInteractions evidence;
    evidence.samples = {InteractionSample(101,
                                          {0.5, 0.5},
                                          Kind::Selection,
                                          Shape::IBeam,
                                          Rect{0.375, 0.375, 0.25, 0.25},
                                          std::nullopt),
                        InteractionSample(102,
                                          {0.5, 0.5},
                                          Kind::Release,
                                          Shape::IBeam,
                                          std::nullopt,
                                          Point{0.55, 0.5})};
    DemoTake take = takeOf(5);
    evidence.append(take, fromOrigin);
    ASSERT_EQ(take.interactions.size(), 2u);
    EXPECT_EQ(take.interactions[0].region(), (Rect{0.375, 0.375, 0.25, 0.25}));
    EXPECT_EQ(take.interactions[1].focusPoint(), (Point{0.55, 0.5}));
}

TEST(RecordedInteractionsAppend, CuesClippedToTheMovie)
{
    RecordedInteractions evidence;
    evidence.cues = {{99, "early"}, {100, "first"}, {103, "mid"}, {105, "late"}};
    DemoTake take = takeOf(5);
    take.cues = {{0.5, "kept"}};
    evidence.append(take, fromOrigin);
    const std::vector<KeyCue> expected = {{0.5, "kept"}, {0, "first"}, {3, "mid"}};
    EXPECT_EQ(take.cues, expected);
}

TEST(RecordedInteractionsAppend, NoOriginKeepsAtMostTheLeadingMove)
{
    RecordedInteractions evidence;
    evidence.samples = {sample(101, Kind::Move, {0.3, 0.3}), sample(102, Kind::Typing)};
    evidence.cues = {{101, "a"}};
    DemoTake take = takeOf(5);
    evidence.append(take, [](double) { return std::optional<double>(); });
    ASSERT_EQ(take.interactions.size(), 1u);
    EXPECT_EQ(take.interactions[0], (InteractionSample{0, {0.3, 0.3}, Kind::Move, Shape::Arrow}));
    EXPECT_TRUE(take.cues.empty());
}

TEST(RecordedInteractionsRefine, SelectionBounds)
{
    RecordedInteractions evidence;
    evidence.samples = {sample(1, Kind::Selection, {0.1, 0.1}, Shape::IBeam),
                        sample(2, Kind::Typing, {0.1, 0.1}, Shape::IBeam)};
    evidence.setSelectionBounds({0.25, 0.25, 0.5, 0.25}, 0);
    EXPECT_EQ(evidence.samples[0],
              (InteractionSample{1,
                                 {0.5, 0.375},
                                 Kind::Selection,
                                 Shape::IBeam,
                                 Rect{0.25, 0.25, 0.5, 0.25}}));
    const auto before = evidence.samples;
    evidence.setSelectionBounds({0.2, 0.2, 0.4, 0.2}, 1); // typing
    evidence.setSelectionBounds({0.2, 0.2, 0, 0.2}, 0);   // empty
    evidence.setSelectionBounds({0.2, 0.2, 0.1, 0.1}, 2); // out of range
    EXPECT_EQ(evidence.samples, before);
}

TEST(RecordedInteractionsRefine, CaretMovesTypingPointOnly)
{
    RecordedInteractions evidence;
    evidence.samples = {sample(1, Kind::Release, {0.1, 0.1}, Shape::IBeam),
                        sample(2, Kind::Typing, {0.1, 0.1}, Shape::IBeam)};
    evidence.setCaret({0.3, 0.4}, 0);
    evidence.setCaret({0.5, 0.6}, 1);
    evidence.setCaret({0.5, 0.6}, 7);
    EXPECT_EQ(evidence.samples[0].point(), (Point{0.1, 0.1}));
    EXPECT_EQ(evidence.samples[0].focusPoint(), (Point{0.3, 0.4}));
    EXPECT_EQ(evidence.samples[1].point(), (Point{0.5, 0.6}));
    EXPECT_EQ(evidence.samples[1].focusPoint(), (Point{0.5, 0.6}));
}

TEST(RecordedInteractionsRefine, UnresolvedCaretNotedOncePerRelease)
{
    RecordedInteractions evidence;
    evidence.samples = {sample(1, Kind::Release),
                        sample(2, Kind::Click),
                        InteractionSample(3,
                                          {0.5, 0.5},
                                          Kind::Release,
                                          Shape::IBeam,
                                          std::nullopt,
                                          Point{0.5, 0.5}),
                        sample(4, Kind::Release)};
    evidence.noteUnresolvedCaret(0, {0.9, 0.9, 0.5, 0.5});
    evidence.noteUnresolvedCaret(0, {0.1, 0.1, 0.5, 0.5});   // second for the index
    evidence.noteUnresolvedCaret(1, {0.1, 0.1, 0.5, 0.5});   // a click
    evidence.noteUnresolvedCaret(2, {0.1, 0.1, 0.5, 0.5});   // has its caret
    evidence.noteUnresolvedCaret(3, {0.995, 0.1, 0.5, 0.5}); // 0.005 wide after clipping
    evidence.noteUnresolvedCaret(9, {0.1, 0.1, 0.5, 0.5});
    ASSERT_EQ(evidence.unresolvedCarets.size(), 1u);
    EXPECT_EQ(evidence.unresolvedCarets[0].index, 0u);
    EXPECT_NEAR(evidence.unresolvedCarets[0].field.width(), 0.1, 1e-12);
    EXPECT_NEAR(evidence.unresolvedCarets[0].field.height(), 0.1, 1e-12);
}

TEST(RecordedInteractionsRefine, LaterTextInput)
{
    RecordedInteractions evidence;
    evidence.samples = {sample(1, Kind::Release),
                        sample(2, Kind::Move),
                        sample(3, Kind::Selection),
                        sample(4, Kind::Move)};
    EXPECT_TRUE(evidence.hasLaterTextInput(0));
    EXPECT_TRUE(evidence.hasLaterTextInput(1));
    EXPECT_FALSE(evidence.hasLaterTextInput(2));
    EXPECT_FALSE(evidence.hasLaterTextInput(3));
}

struct WindowCase
{
    const char *name;
    std::vector<InteractionSample> after; // samples following the release at uptime 101
    double duration;
    std::optional<std::pair<double, double>> window; // none: no search
};

class RecordedInteractionsSearchWindow : public ::testing::TestWithParam<WindowCase>
{};

TEST_P(RecordedInteractionsSearchWindow, Window)
{
    const WindowCase &c = GetParam();
    SCOPED_TRACE(c.name);
    RecordedInteractions evidence;
    evidence.samples = {sample(101, Kind::Release, {0.5, 0.5})};
    evidence.samples.insert(evidence.samples.end(), c.after.begin(), c.after.end());
    evidence.noteUnresolvedCaret(0, {0.25, 0.25, 0.375, 0.125});
    std::vector<std::pair<double, double>> asked;
    evidence.resolveCarets(c.duration, fromOrigin, [&asked] {
        return [&asked](const Rect &field, double from, double until) -> std::optional<Point> {
            EXPECT_EQ(field, (Rect{0.25, 0.25, 0.375, 0.125}));
            asked.emplace_back(from, until);
            return Point{0.25, 0.25};
        };
    });
    EXPECT_TRUE(evidence.unresolvedCarets.empty());
    if (c.window) {
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_DOUBLE_EQ(asked[0].first, c.window->first);
        EXPECT_DOUBLE_EQ(asked[0].second, c.window->second);
        EXPECT_EQ(evidence.samples[0].focusPoint(), (Point{0.25, 0.25}));
    } else {
        EXPECT_TRUE(asked.empty());
        EXPECT_FALSE(evidence.samples[0].focusPoint());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    RecordedInteractionsSearchWindow,
    ::testing::Values(
        WindowCase{"nothing after: to the end", {}, 10, std::pair{1.0, 10.0}},
        WindowCase{"still moves and releases: to the end",
                   {sample(102, Kind::Move, {0.5, 0.5}), sample(103, Kind::Release, {0.6, 0.6})},
                   10,
                   std::pair{1.0, 10.0}},
        WindowCase{"typing half a second later",
                   {sample(101.5, Kind::Typing)},
                   10,
                   std::pair{1.0, 1.5}},
        WindowCase{"a move elsewhere",
                   {sample(103, Kind::Move, {0.6, 0.5})},
                   10,
                   std::pair{1.0, 3.0}},
        WindowCase{"a selection", {sample(102, Kind::Selection)}, 10, std::pair{1.0, 2.0}},
        WindowCase{"a click", {sample(102, Kind::Click, {0.5, 0.5})}, 10, std::pair{1.0, 2.0}},
        WindowCase{"a drag", {sample(102, Kind::Drag, {0.5, 0.5})}, 10, std::pair{1.0, 2.0}},
        WindowCase{"hidden", {sample(102, Kind::Hidden, {0.5, 0.5})}, 10, std::pair{1.0, 2.0}},
        WindowCase{"the next event past the movie",
                   {sample(120, Kind::Typing)},
                   10,
                   std::pair{1.0, 10.0}},
        WindowCase{"the next event at the same time",
                   {sample(101, Kind::Typing)},
                   10,
                   std::nullopt},
        WindowCase{"the next event before the movie", {sample(99, Kind::Typing)}, 10, std::nullopt},
        WindowCase{"zero duration", {}, 0, std::nullopt},
        WindowCase{"infinite duration", {}, INFINITY, std::nullopt},
        WindowCase{"release at the end of the movie", {}, 1, std::nullopt}),
    kestio::test::ByName());

TEST(RecordedInteractionsResolve, SkipsCaretsAlreadySetAndOpensNothingWithoutWork)
{
    RecordedInteractions evidence;
    evidence.samples = {sample(101, Kind::Release)};
    evidence.noteUnresolvedCaret(0, {0.25, 0.25, 0.375, 0.125});
    evidence.setCaret({0.3, 0.3}, 0);
    int made = 0;
    int asked = 0;
    const auto makeSearch = [&] {
        ++made;
        return [&asked](const Rect &, double, double) -> std::optional<Point> {
            ++asked;
            return std::nullopt;
        };
    };
    evidence.resolveCarets(10, fromOrigin, makeSearch);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(evidence.unresolvedCarets.empty());
    evidence.resolveCarets(10, fromOrigin, makeSearch);
    EXPECT_EQ(made, 1); // the second run has an empty list
}

} // namespace
} // namespace kestio
