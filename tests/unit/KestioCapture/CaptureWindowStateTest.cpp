#include <KestioCapture/CaptureWindowState.h>

#include <gtest/gtest.h>

namespace kestio {
namespace {

using x11::WindowInfo;

constexpr pid_t recordedOwner = 10;
constexpr pid_t additional = 20;
constexpr std::uint32_t recorded = 1;
const CaptureBounds display{Rect(0, 0, 1000, 500)};

WindowInfo
win(std::uint32_t id, pid_t pid, Rect frame, std::optional<std::string> title = std::nullopt)
{
    WindowInfo w;
    w.id = id;
    w.pid = pid;
    w.frame = frame;
    w.onScreen = true;
    w.title = std::move(title);
    return w;
}

TEST(CaptureBounds, NormalizesThePartOnTheDisplay)
{
    EXPECT_EQ(display.normalized({500, 250, 1000, 500}), Rect(0.5, 0.5, 0.5, 0.5));
    EXPECT_FALSE(display.normalized({1000, 0, 10, 10})) << "touching the right edge only";
    EXPECT_FALSE(CaptureBounds{Rect(0, 0, 0, 500)}.normalized({0, 0, 10, 10}));
}

struct StateCase
{
    const char *name;
    std::vector<WindowInfo> windows;
    pid_t target;
    bool exists;
    std::set<std::uint32_t> targets;
    std::set<std::uint32_t> inFront;
};

class CaptureWindowStateTable : public ::testing::TestWithParam<StateCase>
{};

TEST_P(CaptureWindowStateTable, Reads)
{
    const StateCase &c = GetParam();
    SCOPED_TRACE(c.name);
    const auto state =
        CaptureWindowState::fromWindows(c.windows, recorded, recordedOwner, c.target, display);
    EXPECT_EQ(state.sourceExists, c.exists);
    std::set<std::uint32_t> targets;
    for (const auto &[id, rect] : state.targets) {
        targets.insert(id);
    }
    EXPECT_EQ(targets, c.targets);
    EXPECT_EQ(state.inFront, c.inFront);
    EXPECT_EQ(state.selectedWindowFrame.has_value(), c.exists);
    EXPECT_EQ(state.windowBounds.isNull(), !c.exists);
}

WindowInfo hidden(WindowInfo w)
{
    w.onScreen = false;
    return w;
}

WindowInfo withAlpha(WindowInfo w, double alpha)
{
    w.alpha = alpha;
    return w;
}

const Rect main(100, 100, 400, 300);

INSTANTIATE_TEST_SUITE_P(
    Cases,
    CaptureWindowStateTable,
    ::testing::Values(
        StateCase{"before and after",
                  {win(2, additional, {0, 0, 50, 50}),
                   win(recorded, recordedOwner, main),
                   win(3, additional, {600, 0, 50, 50})},
                  additional,
                  true,
                  {2, 3},
                  {2}},
        StateCase{"recorded absent",
                  {win(2, additional, {0, 0, 50, 50}), win(3, additional, {600, 0, 50, 50})},
                  additional,
                  false,
                  {2, 3},
                  {2, 3}},
        StateCase{"recorded unmapped",
                  {win(2, additional, {0, 0, 50, 50}),
                   hidden(win(recorded, recordedOwner, main)),
                   win(3, additional, {600, 0, 50, 50})},
                  additional,
                  false,
                  {2, 3},
                  {2, 3}},
        StateCase{"recorded owned by another",
                  {win(recorded, 99, main), win(3, additional, {600, 0, 50, 50})},
                  additional,
                  false,
                  {3},
                  {3}},
        StateCase{"recorded owned by the additional application",
                  {win(2, recordedOwner, {0, 0, 50, 50}), win(recorded, recordedOwner, main)},
                  recordedOwner,
                  true,
                  {2, recorded},
                  {2}},
        StateCase{"off the display",
                  {win(recorded, recordedOwner, {1000, 0, 100, 100})},
                  additional,
                  false,
                  {},
                  {}},
        StateCase{"23 by 12 against 24 by 12",
                  {win(recorded, recordedOwner, main),
                   win(2, additional, {0, 0, 23, 12}),
                   win(3, additional, {0, 0, 24, 12})},
                  additional,
                  true,
                  {3},
                  {}},
        StateCase{"opacity 0 and none",
                  {win(recorded, recordedOwner, main),
                   withAlpha(win(2, additional, {0, 0, 50, 50}), 0),
                   win(3, additional, {0, 0, 50, 50}),
                   withAlpha(win(4, additional, {0, 0, 50, 50}), 0.5),
                   hidden(win(5, additional, {0, 0, 50, 50}))},
                  additional,
                  true,
                  {3, 4},
                  {}},
        StateCase{"Window 10 pt below the top",
                  {win(2, additional, {110, 110, 90, 20}, "Window"),
                   win(recorded, recordedOwner, main),
                   win(3, additional, {100, 100, 300, 200})},
                  additional,
                  true,
                  {3},
                  {2}},
        StateCase{"Window 13 pt below the top",
                  {win(recorded, recordedOwner, main),
                   win(2, additional, {110, 113, 90, 20}, "Window"),
                   win(3, additional, {100, 100, 300, 200})},
                  additional,
                  true,
                  {2, 3},
                  {}},
        StateCase{"window in lower case",
                  {win(recorded, recordedOwner, main),
                   win(2, additional, {110, 110, 90, 20}, "window"),
                   win(3, additional, {100, 100, 300, 200})},
                  additional,
                  true,
                  {2, 3},
                  {}},
        StateCase{"Window 101 wide",
                  {win(recorded, recordedOwner, main),
                   win(2, additional, {110, 110, 101, 20}, "Window"),
                   win(3, additional, {100, 100, 300, 200})},
                  additional,
                  true,
                  {2, 3},
                  {}}),
    [](const auto &param) {
        std::string name = param.param.name;
        for (char &ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return name;
    });

TEST(CaptureWindowState, NormalizesTargetsAndTheRecordedWindow)
{
    const auto state =
        CaptureWindowState::fromWindows({win(recorded, recordedOwner, {-100, 0, 200, 100}),
                                         win(2, additional, {500, 250, 100, 50})},
                                        recorded,
                                        recordedOwner,
                                        additional,
                                        display);
    EXPECT_EQ(state.windowBounds, Rect(0, 0, 0.1, 0.2));
    EXPECT_EQ(state.selectedWindowFrame, Rect(-100, 0, 200, 100)) << "not clipped";
    EXPECT_EQ(state.targets.at(2), Rect(0.5, 0.5, 0.1, 0.1));
}

} // namespace
} // namespace kestio
