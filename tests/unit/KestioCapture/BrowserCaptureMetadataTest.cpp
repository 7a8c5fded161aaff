#include <KestioCapture/BrowserCaptureMetadata.h>
#include <KestioCapture/BrowserPageFinder.h>
#include <KestioTestSupport/CaseNames.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace kestio {
namespace {

// Exact binary fractions, so rectangles compare exactly.
const Rect display(0, 0, 1024, 1024);
const Rect windowFrame(128, 128, 512, 512);
const Rect windowBounds(0.125, 0.125, 0.5, 0.5);

CaptureWindowState stateWith(std::optional<Rect> frame = windowFrame)
{
    CaptureWindowState state;
    state.sourceExists = true;
    state.selectedWindowFrame = frame;
    if (frame) {
        state.windowBounds = CaptureBounds{display}.normalized(*frame).value_or(Rect::null());
    }
    return state;
}

BrowserCaptureMetadata::ReadPage fixedPage(std::optional<Rect> page)
{
    return [page](const Rect &) {
        return page;
    };
}

TEST(BrowserCaptureMetadataExcluding, CutsInTheOrderAboveBelowLeftRight)
{
    const Rect w(0, 0, 4, 4);
    struct Case
    {
        const char *name;
        Rect r;
        std::vector<Rect> pieces;
    };
    const std::vector<Case> cases{
        {"covering", Rect(-1, -1, 6, 6), {}},
        {"disjoint", Rect(5, 5, 1, 1), {w}},
        {"touching an edge only", Rect(4, 0, 2, 4), {w}},
        {"centred",
         Rect(1, 1, 2, 2),
         {Rect(0, 0, 4, 1), Rect(0, 3, 4, 1), Rect(0, 1, 1, 2), Rect(3, 1, 1, 2)}},
        {"lower part across the width", Rect(0, 1, 4, 3), {Rect(0, 0, 4, 1)}},
        {"right half", Rect(2, -1, 5, 9), {Rect(0, 0, 2, 4)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BrowserCaptureMetadata::excluding(c.r, w), c.pieces);
    }
}

struct SampleCase
{
    const char *name;
    std::optional<Rect> display;
    CaptureWindowState state;
    std::optional<Rect> page;
    std::optional<Rect> capturedWindow;
    std::optional<Rect> rect;
    std::vector<Rect> chrome;
};

void PrintTo(const SampleCase &c, std::ostream *os)
{
    *os << c.name;
}

class BrowserCaptureMetadataSample : public ::testing::TestWithParam<SampleCase>
{};

TEST_P(BrowserCaptureMetadataSample, FramesPageAndChrome)
{
    const SampleCase &c = GetParam();
    SCOPED_TRACE(c.name);
    std::optional<CaptureBounds> bounds;
    if (c.display) {
        bounds = CaptureBounds{*c.display};
    }
    int reads = 0;
    BrowserCaptureMetadata sampler(
        [&](const Rect &w) {
            ++reads;
            EXPECT_EQ(w, *c.state.selectedWindowFrame);
            return c.page;
        },
        bounds);
    const Size canvas = c.display ? c.display->size : Size{1024, 1024};
    const BrowserViewportSample s = sampler.sample(2.5, c.state, canvas, c.capturedWindow);
    EXPECT_EQ(s.time(), 2.5);
    EXPECT_EQ(s.rect(), c.rect);
    EXPECT_EQ(s.chromeRects(), c.chrome);
    EXPECT_EQ(reads, c.state.selectedWindowFrame ? 1 : 0);
}

CaptureWindowState inFront(std::map<std::uint32_t, Rect> targets, std::set<std::uint32_t> ids)
{
    CaptureWindowState state = stateWith();
    state.targets = std::move(targets);
    state.inFront = std::move(ids);
    return state;
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    BrowserCaptureMetadataSample,
    ::testing::Values(SampleCase{"window canvas: the page below the toolbar",
                                 std::nullopt,
                                 stateWith(),
                                 Rect(128, 256, 512, 384),
                                 Rect(128, 128, 512, 512),
                                 Rect(0, 0.25, 1, 0.75),
                                 {}},
                      SampleCase{"window canvas: captured 2 pt narrower",
                                 std::nullopt,
                                 stateWith(),
                                 Rect(128, 256, 512, 384),
                                 Rect(128, 128, 510, 512),
                                 std::nullopt,
                                 {}},
                      SampleCase{"window canvas: captured 0.5 pt narrower",
                                 std::nullopt,
                                 stateWith(),
                                 Rect(128, 256, 512, 384),
                                 Rect(128, 128, 511.5, 512),
                                 Rect(0, 0.25, 1, 0.75),
                                 {}},
                      SampleCase{"window canvas: no page",
                                 std::nullopt,
                                 stateWith(),
                                 std::nullopt,
                                 std::nullopt,
                                 std::nullopt,
                                 {}},
                      SampleCase{"no window frame",
                                 display,
                                 stateWith(std::nullopt),
                                 Rect(1, 1, 9, 9),
                                 std::nullopt,
                                 std::nullopt,
                                 {}},
                      SampleCase{"display: the band above the page",
                                 display,
                                 stateWith(),
                                 Rect(128, 256, 512, 384),
                                 std::nullopt,
                                 Rect(0.125, 0.25, 0.5, 0.375),
                                 {Rect(0.125, 0.125, 0.5, 0.125)}},
                      SampleCase{"display: a window in front covers the band's right half",
                                 display,
                                 inFront({{7, Rect(0.375, 0.0625, 0.5, 0.25)}}, {7}),
                                 Rect(128, 256, 512, 384),
                                 std::nullopt,
                                 Rect(0.125, 0.25, 0.5, 0.375),
                                 {Rect(0.125, 0.125, 0.25, 0.125)}},
                      SampleCase{"display: no page, two windows in front in ascending id order",
                                 display,
                                 inFront({{9, Rect(0.375, 0.25, 0.125, 0.125)},
                                          {3, Rect(0, 0.125, 0.25, 0.5)}},
                                         {9, 3}),
                                 std::nullopt,
                                 std::nullopt,
                                 std::nullopt,
                                 {Rect(0.25, 0.125, 0.375, 0.125),
                                  Rect(0.25, 0.375, 0.375, 0.25),
                                  Rect(0.25, 0.25, 0.125, 0.125),
                                  Rect(0.5, 0.25, 0.125, 0.125)}},
                      SampleCase{"display: a window in front without a rectangle is left out",
                                 display,
                                 inFront({}, {4}),
                                 std::nullopt,
                                 std::nullopt,
                                 std::nullopt,
                                 {windowBounds}},
                      SampleCase{"display: a page off the display",
                                 display,
                                 stateWith(),
                                 Rect(2000, 0, 100, 100),
                                 std::nullopt,
                                 std::nullopt,
                                 {windowBounds}},
                      SampleCase{"display: the window off the display has no chrome",
                                 display,
                                 stateWith(Rect(3000, 0, 100, 100)),
                                 std::nullopt,
                                 std::nullopt,
                                 std::nullopt,
                                 {}}),
    kestio::test::ByName());

// A page reader that answers from a script, one entry per call; the first call waits until
// released, so requests pile up behind it.
class SlowReader
{
public:
    std::optional<Rect> read(const Rect &w)
    {
        std::unique_lock guard(m_lock);
        m_frames.push_back(w);
        m_changed.notify_all();
        m_changed.wait(guard, [&] { return m_released; });
        // A page that tells the calls apart: its height is the window's x.
        return Rect(w.minX(), w.minY(), w.width(), w.minX());
    }
    void release()
    {
        const std::lock_guard guard(m_lock);
        m_released = true;
        m_changed.notify_all();
    }
    void waitForCalls(std::size_t count)
    {
        std::unique_lock guard(m_lock);
        m_changed.wait(guard, [&] { return m_frames.size() >= count; });
    }
    std::vector<Rect> frames()
    {
        const std::lock_guard guard(m_lock);
        return m_frames;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_released = false;
    std::vector<Rect> m_frames;
};

TEST(BrowserCaptureMetadata, RequestsDuringASampleCoalesceToTheNewest)
{
    SlowReader reader;
    BrowserCaptureMetadata sampler([&](const Rect &w) { return reader.read(w); }, std::nullopt);
    const Size canvas{1000, 1000};
    const auto at = [](double x) {
        return stateWith(Rect(x, 0, 1000, 1000));
    };
    sampler.observe(0, at(100), canvas, std::nullopt);
    reader.waitForCalls(1);
    sampler.observe(1, at(200), canvas, std::nullopt);
    sampler.observe(2, at(300), canvas, std::nullopt);
    sampler.observe(3, at(400), canvas, std::nullopt);
    EXPECT_FALSE(sampler.wantsRetry()) << "reading";
    reader.release();
    const std::vector<BrowserViewportSample> samples = sampler.finish();
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[0].time(), 0);
    EXPECT_EQ(samples[1].time(), 3);
    EXPECT_EQ(reader.frames(),
              (std::vector<Rect>{Rect(100, 0, 1000, 1000), Rect(400, 0, 1000, 1000)}));
    EXPECT_FALSE(sampler.wantsRetry()) << "the last sample found a page";
}

struct StoreCase
{
    const char *name;
    // Time and page height (0: no page) of each request, each sampled on its own.
    std::vector<std::pair<double, double>> requests;
    std::vector<std::pair<double, double>> stored;
};

void PrintTo(const StoreCase &c, std::ostream *os)
{
    *os << c.name;
}

class BrowserCaptureMetadataStore : public ::testing::TestWithParam<StoreCase>
{};

TEST_P(BrowserCaptureMetadataStore, KeepsChangesOnly)
{
    const StoreCase &c = GetParam();
    SCOPED_TRACE(c.name);
    double height = 0;
    BrowserCaptureMetadata sampler(
        [&](const Rect &) -> std::optional<Rect> {
            if (height == 0) {
                return std::nullopt;
            }
            return Rect(0, 0, 1000, height);
        },
        std::nullopt);
    for (const auto &[time, h] : c.requests) {
        height = h;
        sampler.observe(time, stateWith(Rect(0, 0, 1000, 1000)), Size{1000, 1000}, std::nullopt);
        // Lets each request be sampled before the next one arrives.
        sampler.finish();
    }
    std::vector<std::pair<double, double>> stored;
    for (const BrowserViewportSample &s : sampler.finish()) {
        stored.emplace_back(s.time(), s.rect() ? s.rect()->height() * 1000 : 0);
    }
    EXPECT_EQ(stored, c.stored);
    EXPECT_EQ(sampler.wantsRetry(), c.requests.back().second == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    BrowserCaptureMetadataStore,
    ::testing::Values(
        StoreCase{"equal content keeps the first", {{0, 500}, {1, 500}, {2, 500}}, {{0, 500}}},
        StoreCase{"a change is stored at its time",
                  {{0, 500}, {1, 500}, {2, 0}, {3, 0}, {4, 250}},
                  {{0, 500}, {2, 0}, {4, 250}}},
        StoreCase{"equal time replaces", {{0, 500}, {1, 250}, {1, 125}}, {{0, 500}, {1, 125}}},
        StoreCase{"equal time then equal content to the one before",
                  {{0, 500}, {1, 250}, {1, 500}},
                  {{0, 500}}},
        StoreCase{"never a page", {{0, 0}, {1, 0}, {2, 0}}, {{0, 0}}}),
    kestio::test::ByName());

TEST(BrowserCaptureMetadata, ReleasedWhileSamplingWaitsForTheRunInProgress)
{
    int reads = 0;
    {
        BrowserCaptureMetadata sampler(
            [&](const Rect &w) -> std::optional<Rect> {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                ++reads;
                return w;
            },
            std::nullopt);
        sampler.observe(0, stateWith(), Size{512, 512}, std::nullopt);
        sampler.observe(1, stateWith(), Size{512, 512}, std::nullopt);
    }
    // The run in progress ended, with the request it had taken over.
    EXPECT_EQ(reads, 2);
}

TEST(BrowserCaptureMetadata, FinishWithoutSamplesAndCanvasFlag)
{
    BrowserCaptureMetadata window(fixedPage(std::nullopt), std::nullopt);
    EXPECT_TRUE(window.finish().empty());
    EXPECT_FALSE(window.onDisplay());
    EXPECT_FALSE(window.wantsRetry()) << "no sample taken yet";
    BrowserCaptureMetadata onDisplay(fixedPage(std::nullopt), CaptureBounds{display});
    EXPECT_TRUE(onDisplay.onDisplay());
}

TEST(BrowserViewportIsBrowser, MatchesListedIdentifiersAndDottedExtensions)
{
    struct Case
    {
        const char *id;
        bool browser;
    };
    const std::vector<Case> cases{
        {"com.apple.safari", true},
        {"app.zen-browser.zen", true},
        {"chromium", true},
        {"firefox-esr", true},
        {"org.chromium.Chromium", true},
        {"com.google.Chrome.beta", true},
        {"FIREFOX", true},
        {"chromium.profile", true},
        {"chromiumx", false},
        {"com.google.chromex", false},
        {"firefox-", false},
        {"chromium.", true},
        {"xterm", false},
        {"", false},
        {"org.gnome.Epiphany", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(BrowserViewport::isBrowser(c.id), c.browser);
    }
}

TEST(BrowserViewport, IsNotMadeForAnApplicationThatIsNoBrowser)
{
    x11::WindowInfo window;
    window.frame = windowFrame;
    EXPECT_EQ(BrowserViewport::make(window, "xterm", 1), nullptr);
    EXPECT_EQ(BrowserCaptureMetadata::maker(window, "xterm", 1, std::nullopt)(), nullptr);
}

} // namespace
} // namespace kestio
