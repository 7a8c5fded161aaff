// The page finder's speed goal: its first frame(in:) on a Chromium window (a full search,
// its connection included) beside the same depth-first walk through libatspi, call for call,
// with the AT-SPI calls each makes per search.
#include "ChromiumDesktop.h"

#include <KestioCapture/BrowserPageFinder.h>

#include <atspi/atspi.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::array kContainers{ATSPI_ROLE_FRAME,
                                 ATSPI_ROLE_WINDOW,
                                 ATSPI_ROLE_PANEL,
                                 ATSPI_ROLE_FILLER,
                                 ATSPI_ROLE_SECTION,
                                 ATSPI_ROLE_SPLIT_PANE,
                                 ATSPI_ROLE_PAGE_TAB_LIST,
                                 ATSPI_ROLE_PAGE_TAB,
                                 ATSPI_ROLE_INTERNAL_FRAME,
                                 ATSPI_ROLE_EMBEDDED,
                                 ATSPI_ROLE_REDUNDANT_OBJECT,
                                 ATSPI_ROLE_UNKNOWN,
                                 ATSPI_ROLE_SCROLL_PANE};

// libatspi, following the finder's steps: the window by its frame, then the walk.
struct Reference
{
    int calls = 0;
    int elements = 0;

    AtspiAccessible *window(pid_t pid, const kestio::Rect &frame)
    {
        AtspiAccessible *desktop = atspi_get_desktop(0);
        const int count = atspi_accessible_get_child_count(desktop, nullptr);
        AtspiAccessible *found = nullptr;
        for (int i = 0; i < count && !found; ++i) {
            AtspiAccessible *app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
            if (app && pid_t(atspi_accessible_get_process_id(app, nullptr)) == pid) {
                const int windows = atspi_accessible_get_child_count(app, nullptr);
                for (int w = 0; w < windows && !found; ++w) {
                    AtspiAccessible *child = atspi_accessible_get_child_at_index(app, w, nullptr);
                    AtspiRect *r = child ? atspi_component_get_extents(ATSPI_COMPONENT(child),
                                                                       ATSPI_COORD_TYPE_SCREEN,
                                                                       nullptr)
                                         : nullptr;
                    if (r && std::abs(r->x - frame.minX()) <= 1
                        && std::abs(r->y - frame.minY()) <= 1
                        && std::abs(r->width - frame.width()) <= 2
                        && std::abs(r->height - frame.height()) <= 2) {
                        found = child;
                    } else if (child) {
                        g_object_unref(child);
                    }
                    g_free(r);
                }
            }
            if (app) {
                g_object_unref(app);
            }
        }
        g_object_unref(desktop);
        return found;
    }

    // Gives whether a page was met.
    bool walk(AtspiAccessible *element, int &budget)
    {
        if (budget <= 0) {
            return false;
        }
        --budget;
        ++elements;
        ++calls;
        GError *error = nullptr;
        const AtspiRole role = atspi_accessible_get_role(element, &error);
        if (error) {
            g_error_free(error);
            return false;
        }
        if (role == ATSPI_ROLE_DOCUMENT_WEB) {
            calls += 2;
            AtspiStateSet *states = atspi_accessible_get_state_set(element);
            const bool showing = states && atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
            if (states) {
                g_object_unref(states);
            }
            AtspiRect *r = atspi_component_get_extents(ATSPI_COMPONENT(element),
                                                       ATSPI_COORD_TYPE_SCREEN,
                                                       nullptr);
            const bool visible = showing && r && r->width > 0 && r->height > 0;
            g_free(r);
            return visible;
        }
        if (std::find(kContainers.begin(), kContainers.end(), role) == kContainers.end()) {
            return false;
        }
        ++calls;
        const int count = atspi_accessible_get_child_count(element, nullptr);
        bool found = false;
        for (int i = 0; i < count; ++i) {
            ++calls;
            if (AtspiAccessible *child = atspi_accessible_get_child_at_index(element, i, nullptr)) {
                found = walk(child, budget) || found;
                g_object_unref(child);
            }
        }
        return found;
    }
};

} // namespace

int main()
{
    if (!kestio::test::ChromiumDesktop::available()) {
        std::printf("BrowserPageBench: skipped (chromium, Xvfb, openbox, xdotool or "
                    "at-spi2-core missing)\n");
        return 0;
    }
    kestio::test::ChromiumDesktop desktop;
    desktop.startChromium({{{"Kestio bench", "Page"}}});
    const auto found = desktop.waitFor("Kestio bench");
    const kestio::Rect frame = found.window.frame;

    // Until the browser has built its tree.
    std::shared_ptr<kestio::BrowserViewport> finder;
    for (int attempt = 0; attempt < 100; ++attempt) {
        finder = kestio::BrowserViewport::make(found.window,
                                               found.owner.bundleIdentifier,
                                               found.owner.processID);
        if (finder && finder->frame(frame)) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    if (!finder || !finder->frame(frame)) {
        std::printf("BrowserPageBench: Chromium exposed no page\n");
        return 1;
    }

    // Interleaved, so that a busy machine weighs on both sides alike.
    constexpr int kRuns = 15;
    atspi_init();
    Reference reference;
    kestio::BrowserViewport::SearchCost cost;
    kestio::BrowserViewport::SearchCost warmCost;
    bool ours = true;
    bool theirs = true;
    std::vector<double> first;
    std::vector<double> warm;
    std::vector<double> walks;
    // A frame the page overhangs makes the kept page invisible, so each call on the open
    // connection walks the whole tree again.
    const kestio::Rect shifted = frame.offsetBy(5, 0);
    for (int i = 0; i < kRuns; ++i) {
        auto fresh = kestio::BrowserViewport::make(found.window,
                                                   found.owner.bundleIdentifier,
                                                   found.owner.processID);
        // Only the first frame(in:) is timed (its connection and the search), not the
        // window match that makes the finder.
        auto start = Clock::now();
        ours = fresh && fresh->frame(frame) && ours;
        first.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        cost = fresh ? fresh->lastSearch() : cost;

        start = Clock::now();
        finder->frame(shifted);
        warm.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        warmCost = finder->lastSearch();

        start = Clock::now();
        reference = Reference{};
        AtspiAccessible *window = reference.window(found.owner.processID, found.window.client);
        int budget = 400;
        theirs = window && reference.walk(window, budget) && theirs;
        if (window) {
            g_object_unref(window);
        }
        walks.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        // Past the retry interval that the missed search set.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double kestioMs = median(first);
    const double warmMs = median(warm);
    const double libatspiMs = median(walks);
    std::printf("first frame(in:) %.1f ms median (%d elements, %d AT-SPI calls), libatspi walk "
                "%.1f ms (%d elements, %d calls): ratio %.2f (goal <= 1.0)%s\n",
                kestioMs,
                cost.elements,
                cost.calls,
                libatspiMs,
                reference.elements,
                reference.calls,
                kestioMs / libatspiMs,
                ours && theirs ? "" : " — a walk found no page");
    std::printf(
        "  the search alone, connection open: %.1f ms (%d elements, %d calls): ratio %.2f\n",
        warmMs,
        warmCost.elements,
        warmCost.calls,
        warmMs / libatspiMs);
    return 0;
}
