// The interaction side's two speed goals, each beside a reference doing the same work:
// accessibility queries of the Qt text window through Kestio's AT-SPI client and through
// libatspi (the same walk, call for call), and one caret search over 11 frames of a
// 1080p movie against ffmpeg extracting the same 11 frames.
#include "AccessibilityEnvironment.h"
#include "BenchSupport.h"

#include <KestioCapture/InteractionAccessibility.h>
#include <KestioCapture/RecordedCaretLocator.h>
#include <KestioTestSupport/TempDir.h>
#include <KestioTestSupport/TestMovie.h>

#include <atspi/atspi.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// libatspi, following the same steps as InteractionAccessibility.
struct Reference
{
    AtspiAccessible *application(pid_t pid)
    {
        AtspiAccessible *desktop = atspi_get_desktop(0);
        const int count = atspi_accessible_get_child_count(desktop, nullptr);
        AtspiAccessible *found = nullptr;
        for (int i = 0; i < count && !found; ++i) {
            AtspiAccessible *app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
            if (app && pid_t(atspi_accessible_get_process_id(app, nullptr)) == pid) {
                found = app;
            } else if (app) {
                g_object_unref(app);
            }
        }
        g_object_unref(desktop);
        return found;
    }

    static bool hasState(AtspiAccessible *object, AtspiStateType state)
    {
        AtspiStateSet *states = atspi_accessible_get_state_set(object);
        const bool has = states && atspi_state_set_contains(states, state);
        if (states) {
            g_object_unref(states);
        }
        return has;
    }

    AtspiAccessible *activeWindow(AtspiAccessible *app)
    {
        const int count = atspi_accessible_get_child_count(app, nullptr);
        for (int i = 0; i < count; ++i) {
            AtspiAccessible *frame = atspi_accessible_get_child_at_index(app, i, nullptr);
            if (frame && hasState(frame, ATSPI_STATE_ACTIVE)) {
                return frame;
            }
            if (frame) {
                g_object_unref(frame);
            }
        }
        return nullptr;
    }

    AtspiAccessible *focused(AtspiAccessible *window)
    {
        std::deque<AtspiAccessible *> queue{window};
        g_object_ref(window);
        AtspiAccessible *found = nullptr;
        while (!queue.empty()) {
            AtspiAccessible *current = queue.front();
            queue.pop_front();
            if (!found && hasState(current, ATSPI_STATE_FOCUSED)) {
                found = current;
                continue;
            }
            if (!found) {
                const int count = atspi_accessible_get_child_count(current, nullptr);
                for (int i = 0; i < count; ++i) {
                    if (AtspiAccessible *child =
                            atspi_accessible_get_child_at_index(current, i, nullptr)) {
                        queue.push_back(child);
                    }
                }
            }
            g_object_unref(current);
        }
        return found;
    }

    bool focus(pid_t pid)
    {
        AtspiAccessible *app = application(pid);
        if (!app) {
            return false;
        }
        AtspiAccessible *window = activeWindow(app);
        AtspiAccessible *element = window ? focused(window) : nullptr;
        bool caret = false;
        if (element) {
            atspi_accessible_get_role(element, nullptr);
            hasState(element, ATSPI_STATE_EDITABLE);
            if (AtspiText *text = atspi_accessible_get_text_iface(element)) {
                atspi_text_get_n_selections(text, nullptr);
                const int offset = atspi_text_get_caret_offset(text, nullptr);
                atspi_text_get_character_count(text, nullptr);
                AtspiRect *box = atspi_text_get_character_extents(text,
                                                                  offset,
                                                                  ATSPI_COORD_TYPE_SCREEN,
                                                                  nullptr);
                caret = box && box->height > 0;
                g_free(box);
                g_object_unref(text);
            }
            if (AtspiComponent *component = atspi_accessible_get_component_iface(window)) {
                g_free(atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr));
                g_object_unref(component);
            }
            if (AtspiComponent *component = atspi_accessible_get_component_iface(element)) {
                g_free(atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr));
                g_object_unref(component);
            }
            g_object_unref(element);
        }
        if (window) {
            g_object_unref(window);
        }
        g_object_unref(app);
        return caret;
    }

    bool cursor(pid_t pid, int x, int y)
    {
        AtspiAccessible *app = application(pid);
        if (!app) {
            return false;
        }
        AtspiAccessible *window = activeWindow(app);
        AtspiAccessible *current = window;
        if (current) {
            g_object_ref(current);
        }
        for (int step = 0; current && step < 32; ++step) {
            AtspiComponent *component = atspi_accessible_get_component_iface(current);
            AtspiAccessible *next =
                component ? atspi_component_get_accessible_at_point(component,
                                                                    x,
                                                                    y,
                                                                    ATSPI_COORD_TYPE_SCREEN,
                                                                    nullptr)
                          : nullptr;
            if (component) {
                g_object_unref(component);
            }
            if (!next) {
                break;
            }
            g_object_unref(current);
            current = next;
        }
        const bool text = current && atspi_accessible_get_role(current, nullptr) == ATSPI_ROLE_TEXT
                          && hasState(current, ATSPI_STATE_EDITABLE);
        if (current) {
            g_object_unref(current);
        }
        if (window) {
            g_object_unref(window);
        }
        g_object_unref(app);
        return text;
    }
};

} // namespace

int main()
{
    using namespace kestio;
    if (!test::AccessibilityEnvironment::available()) {
        std::printf("InteractionBench: skipped (Xvfb, openbox, xdotool or at-spi2-core missing)\n");
        return 0;
    }
    constexpr int kRuns = 200;
    double ourFocus = 0;
    double ourCursor = 0;
    double refFocus = 0;
    double refCursor = 0;
    {
        test::AccessibilityEnvironment env;
        const auto qt = env.openQtWindow();
        const Point inEdit = qt.parts.at("edit").center();
        InteractionAccessibility ours;
        if (!ours.focus(qt.pid) || ours.cursor(inEdit, qt.pid) != DemoCursorShape::IBeam) {
            std::printf("InteractionBench: the Qt window gave no caret\n");
            return 1;
        }
        ourFocus = kestio::bench::medianMicros(kRuns, [&] { ours.focus(qt.pid); });
        ourCursor = kestio::bench::medianMicros(kRuns, [&] { ours.cursor(inEdit, qt.pid); });

        atspi_init();
        Reference reference;
        if (!reference.focus(qt.pid) || !reference.cursor(qt.pid, int(inEdit.x), int(inEdit.y))) {
            std::printf("InteractionBench: libatspi gave no caret\n");
            return 1;
        }
        refFocus = kestio::bench::medianMicros(kRuns, [&] { reference.focus(qt.pid); });
        refCursor = kestio::bench::medianMicros(kRuns, [&] {
            reference.cursor(qt.pid, int(inEdit.x), int(inEdit.y));
        });
        atspi_exit();
    }
    std::printf("focus(of:at:) with a caret: %.0f us median, libatspi %.0f us: ratio %.2f "
                "(goal <= 1.0)\n",
                ourFocus,
                refFocus,
                ourFocus / refFocus);
    std::printf("cursor(at:owner:):          %.0f us median, libatspi %.0f us: ratio %.2f "
                "(goal <= 1.0)\n",
                ourCursor,
                refCursor,
                ourCursor / refCursor);

    test::TempDir folder;
    const auto movie = folder / "source.mp4";
    const test::ProgramResult made = test::runProgram(
        {"ffmpeg",
         "-v",
         "error",
         "-y",
         "-f",
         "lavfi",
         "-i",
         "color=white:s=1920x1080:r=60:d=3,drawbox=x=900:y=500:w=2:h=18:color=black:t=fill:"
         "enable='gte(mod(t,0.3),0.15)'",
         "-c:v",
         "libx264",
         "-pix_fmt",
         "yuv420p",
         "-g",
         "120",
         movie.string()});
    if (made.exitCode != 0) {
        std::printf("InteractionBench: ffmpeg could not make the movie\n");
        return 1;
    }
    const Rect field{0.4, 0.4, 0.2, 0.1};
    constexpr double kFrom = 0.55;
    const auto searchStart = Clock::now();
    RecordedCaretLocator locator(movie);
    const auto caret = locator.caret(field, kFrom, 3);
    const double search = std::chrono::duration<double>(Clock::now() - searchStart).count();
    const auto ffmpegStart = Clock::now();
    for (int k = 0; k < 11; ++k) {
        const double t = std::fma(k, 0.15, kFrom);
        test::runProgram({"ffmpeg",
                          "-v",
                          "error",
                          "-ss",
                          std::to_string(t),
                          "-i",
                          movie.string(),
                          "-frames:v",
                          "1",
                          "-f",
                          "null",
                          "-"});
    }
    const double ffmpeg = std::chrono::duration<double>(Clock::now() - ffmpegStart).count();
    std::printf("caret search over %d frames of 1080p: %.3f s (%s), ffmpeg 11 frames %.3f s: "
                "ratio %.2f (goal <= 0.5)\n",
                locator.framesRead(),
                search,
                caret ? "found" : "not found",
                ffmpeg,
                search / ffmpeg);
    return 0;
}
