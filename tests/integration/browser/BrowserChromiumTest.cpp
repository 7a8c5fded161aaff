#include "ChromiumDesktop.h"

#include <KestioCapture/BrowserCaptureMetadata.h>
#include <KestioCapture/CaptureSelection.h>
#include <KestioCapture/WindowRecorder.h>
#include <KestioTestSupport/EventLoop.h>
#include <KestioTestSupport/TempDir.h>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <unistd.h>

namespace kestio::test {
namespace {

using namespace std::chrono_literals;

std::string text(const Rect &r)
{
    return "(" + std::to_string(r.minX()) + ", " + std::to_string(r.minY()) + ", "
           + std::to_string(r.width()) + ", " + std::to_string(r.height()) + ")";
}

// Drives a sampler as the capture sink does: a request per frame, the state read anew.
class Recording
{
public:
    Recording(const CaptureSelection &selection, std::shared_ptr<BrowserCaptureMetadata> sampler)
        : m_selection(selection)
        , m_sampler(std::move(sampler))
    {}

    // Asks until a sample with a page arrives (the browser builds its tree lazily), at most
    // for `limit`; the sample taken last.
    BrowserViewportSample sampleUntilPage(std::chrono::milliseconds limit = 15s)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const auto state = m_selection.read();
            if (state) {
                m_sampler->observe(m_time,
                                   *state,
                                   Size{double(m_selection.width), double(m_selection.height)},
                                   std::nullopt);
            }
            m_time += 0.25;
            const auto samples = m_sampler->finish();
            if ((!samples.empty() && samples.back().rect())
                || std::chrono::steady_clock::now() > deadline) {
                return samples.empty() ? BrowserViewportSample() : samples.back();
            }
            std::this_thread::sleep_for(250ms);
        }
    }

    std::vector<BrowserViewportSample> samples() { return m_sampler->finish(); }

private:
    const CaptureSelection &m_selection;
    std::shared_ptr<BrowserCaptureMetadata> m_sampler;
    double m_time = 0;
};

// Rounding leaves slivers where pieces meet.
double overlap(const Rect &a, const Rect &b)
{
    const Rect i = a.intersected(b);
    return i.isEmpty() ? 0 : i.width() * i.height();
}

std::shared_ptr<BrowserCaptureMetadata> makeSampler(const CaptureSelection &selection)
{
    // The browser joins the accessibility bus a moment after its window appears.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (auto sampler = selection.makeBrowserMetadata()) {
            return sampler;
        }
        std::this_thread::sleep_for(200ms);
    }
    return nullptr;
}

class BrowserChromium : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!ChromiumDesktop::available()) {
            GTEST_SKIP() << "needs chromium, Xvfb, openbox, xdotool and at-spi2-core";
        }
        desktop.emplace();
    }

    std::optional<ChromiumDesktop> desktop;
};

TEST_F(BrowserChromium, AWindowRecordingFramesThePageBelowTheToolbar)
{
    desktop->startChromium({{{"Kestio one", "First"}, {"Kestio two", "Second"}}});
    auto found = desktop->waitFor("Kestio one");
    EXPECT_EQ(found.owner.bundleIdentifier, "chromium");
    const CaptureSelection selection = CaptureSelection::window(found.window,
                                                                &found.owner,
                                                                nullptr,
                                                                found.catalog.displays.front(),
                                                                found.catalog.windows);
    ASSERT_TRUE(selection.makeBrowserMetadata);
    auto sampler = makeSampler(selection);
    ASSERT_NE(sampler, nullptr) << "no accessible window matched";
    EXPECT_FALSE(sampler->onDisplay());
    Recording recording(selection, sampler);

    const BrowserViewportSample first = recording.sampleUntilPage();
    ASSERT_TRUE(first.rect()) << "no page found";
    const Rect page = *first.rect();
    // Below the toolbar (at least 40 of 600 points), across the whole width, to the bottom.
    EXPECT_GT(page.minY(), 40.0 / 600);
    EXPECT_LT(page.minY(), 0.5);
    EXPECT_NEAR(page.minX(), 0, 0.02);
    EXPECT_NEAR(page.maxX(), 1, 0.02);
    EXPECT_NEAR(page.maxY(), 1, 0.02);
    EXPECT_TRUE(first.chromeRects().empty());

    // The other tab: its own document, found again.
    desktop->xdotool({"windowactivate", "--sync", std::to_string(found.window.id)});
    desktop->xdotool({"key", "--clearmodifiers", "ctrl+2"});
    desktop->waitFor("Kestio two");
    const BrowserViewportSample afterSwitch = recording.sampleUntilPage();
    ASSERT_TRUE(afterSwitch.rect()) << "no page after switching tabs";
    // The first tab carries the info bar that --no-sandbox adds, the second does not: its
    // page starts higher.
    const Rect switched = *afterSwitch.rect();
    EXPECT_GT(switched.minY(), 40.0 / 600) << text(switched);
    EXPECT_NEAR(switched.maxY(), 1, 0.02) << text(switched);
    if (::geteuid() == 0) {
        EXPECT_LT(switched.minY(), page.minY() - 40.0 / 600)
            << text(switched) << " after " << text(page);
    } else {
        EXPECT_TRUE(rectsEqualStandardized(switched, page))
            << text(switched) << " after " << text(page);
    }

    // Smaller and taller: the page moves within the canvas.
    desktop->xdotool({"windowsize", "--sync", std::to_string(found.window.id), "600", "700"});
    std::this_thread::sleep_for(500ms);
    BrowserViewportSample resized;
    for (int attempt = 0; attempt < 20; ++attempt) {
        resized = recording.sampleUntilPage();
        if (resized.rect() && !rectsEqualStandardized(*resized.rect(), switched)) {
            break;
        }
        std::this_thread::sleep_for(250ms);
    }
    ASSERT_TRUE(resized.rect());
    EXPECT_FALSE(rectsEqualStandardized(*resized.rect(), switched)) << text(*resized.rect());
    EXPECT_GT(resized.rect()->minY(), 0);
    // The canvas keeps the first size, so the narrower window fills less of its width.
    EXPECT_LT(resized.rect()->maxX(), 0.9);

    const auto samples = recording.samples();
    ASSERT_GE(samples.size(), 2u);
    for (std::size_t i = 1; i < samples.size(); ++i) {
        EXPECT_LT(samples[i - 1].time(), samples[i].time());
    }
}

// The whole road of the samples: the capture sink asks the sampler at every frame, and the
// take the recorder gives back carries the page.
TEST_F(BrowserChromium, ARecordedBrowserWindowCarriesItsPageInTheTake)
{
    // The recorder's tasks resume on an event loop; one application object for the process.
    static int argc = 1;
    static char name[] = "browser-test";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *application =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)application;

    desktop->startChromium({{{"Kestio one", "First"}}});
    auto found = desktop->waitFor("Kestio one");
    const CaptureSelection selection = CaptureSelection::window(found.window,
                                                                &found.owner,
                                                                nullptr,
                                                                found.catalog.displays.front(),
                                                                found.catalog.windows);
    // Recording starts once the browser is on the accessibility bus.
    ASSERT_NE(makeSampler(selection), nullptr) << "no accessible window matched";

    TempDir dir;
    WindowRecorder recorder;
    test::wait(recorder.start(selection, dir.path() / "source.mp4", {}));
    const auto until = std::chrono::steady_clock::now() + 4s;
    while (std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(5ms);
    }
    const DemoTake take = test::wait(recorder.stop());
    ASSERT_FALSE(take.browserViewports.empty());
    EXPECT_FALSE(take.browserOnDisplay);
    EXPECT_TRUE(take.hasBrowserViewport());
    const auto withPage = std::find_if(take.browserViewports.begin(),
                                       take.browserViewports.end(),
                                       [](const BrowserViewportSample &s) { return s.rect(); });
    ASSERT_NE(withPage, take.browserViewports.end());
    const Rect page = *withPage->rect();
    EXPECT_GT(page.minY(), 40.0 / 600) << text(page);
    EXPECT_NEAR(page.maxY(), 1, 0.02) << text(page);
    for (std::size_t i = 1; i < take.browserViewports.size(); ++i) {
        EXPECT_LT(take.browserViewports[i - 1].time(), take.browserViewports[i].time());
        EXPECT_LE(take.browserViewports[i].time(), take.duration + 0.05);
    }
}

TEST_F(BrowserChromium, AnApplicationInFrontIsNotChrome)
{
    desktop->startChromium({{{"Kestio front", "Page"}}, 200, 100, 900, 600});
    // xterm over the browser's top left corner, toolbar included.
    desktop->x().spawn({"xterm", "-geometry", "40x10+100+40", "-title", "Kestio xterm"});
    const auto xterm = desktop->waitFor("Kestio xterm");
    const auto found = desktop->waitFor("Kestio front");
    const CaptureSelection selection = CaptureSelection::window(found.window,
                                                                &found.owner,
                                                                &xterm.owner,
                                                                found.catalog.displays.front(),
                                                                found.catalog.windows);
    auto sampler = makeSampler(selection);
    ASSERT_NE(sampler, nullptr);
    EXPECT_TRUE(sampler->onDisplay());
    Recording recording(selection, sampler);
    const BrowserViewportSample sample = recording.sampleUntilPage();
    ASSERT_TRUE(sample.rect());

    const auto state = selection.read();
    ASSERT_TRUE(state);
    ASSERT_EQ(state->inFront.size(), 1u);
    const Rect xtermRect = state->targets.at(*state->inFront.begin());
    const Rect window = state->windowBounds;
    ASSERT_TRUE(xtermRect.intersects(window));
    EXPECT_TRUE(window.insetBy(-0.002, -0.002).contains(*sample.rect()));
    ASSERT_FALSE(sample.chromeRects().empty());
    double chromeArea = 0;
    for (const Rect &c : sample.chromeRects()) {
        SCOPED_TRACE(c.minX());
        EXPECT_TRUE(window.insetBy(-1e-9, -1e-9).contains(c));
        EXPECT_LT(overlap(c, xtermRect), 1e-9) << "the xterm's part is not chrome";
        EXPECT_LT(overlap(c, *sample.rect()), 1e-9) << "the page is not chrome";
        chromeArea += c.width() * c.height();
    }
    // Window = page + chrome + the xterm's part outside the page.
    const Rect covered = xtermRect.intersected(window);
    const Rect coveredPage = covered.intersected(*sample.rect());
    const double coveredOutsidePage =
        covered.width() * covered.height()
        - (coveredPage.isEmpty() ? 0 : coveredPage.width() * coveredPage.height());
    EXPECT_NEAR(window.width() * window.height(),
                sample.rect()->width() * sample.rect()->height() + chromeArea + coveredOutsidePage,
                1e-6);
}

// Measured with Debian 12's Chromium 156: without the flag it lists its window on the bus
// but nothing below it, so the finder exists and every sample lacks a page. That is the
// case the studio's notice ("start it with --force-renderer-accessibility") is for.
TEST_F(BrowserChromium, WithoutTheRendererFlagChromiumExposesNoPage)
{
    ChromiumDesktop::Options options{{{"Kestio plain", "Page"}}};
    options.forceRendererAccessibility = false;
    desktop->startChromium(options);
    const auto found = desktop->waitFor("Kestio plain");
    const CaptureSelection selection = CaptureSelection::window(found.window,
                                                                &found.owner,
                                                                nullptr,
                                                                found.catalog.displays.front(),
                                                                found.catalog.windows);
    auto sampler = makeSampler(selection);
    ASSERT_NE(sampler, nullptr) << "the window is on the accessibility bus";
    Recording recording(selection, sampler);
    EXPECT_FALSE(recording.sampleUntilPage(3s).rect());
    const auto samples = recording.samples();
    ASSERT_FALSE(samples.empty()) << "samples without a page, not no samples";
    EXPECT_FALSE(samples.back().rect());
    EXPECT_TRUE(sampler->wantsRetry());
}

} // namespace
} // namespace kestio::test
