// kestio_test_window: opens X windows as its arguments say, prints their ids (one a line,
// then "ready") once every mapped one is viewable, and keeps them until it is ended.
//   kestio_test_window --window X,Y,W,H [options] [--window ...]
// Options apply to the window before them: --title T, --type NAME, --opacity F,
// --transient ID|@K (K: index among this run's windows), --override, --no-pid, --unmapped,
// --class INSTANCE,CLASS, --gtk-app ID, --desktop N, --frame-extents L,R,T,B.
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace {

struct Spec
{
    int x = 0, y = 0, w = 100, h = 100;
    std::string title;
    bool hasTitle = false;
    std::string type;
    double opacity = -1;
    std::string transient;
    bool overrideRedirect = false;
    bool pid = true;
    bool mapped = true;
    std::string instance = "kestio-test-window";
    std::string wmClass = "KestioTestWindow";
    std::string gtkApp;
    long desktop = -1;
    std::string extents;
};

xcb_connection_t *c;

xcb_atom_t atom(const char *name)
{
    auto *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(r);
    return a;
}

void setCardinals(xcb_window_t w, const char *name, xcb_atom_t type, const std::vector<uint32_t> &v)
{
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(name), type, 32, v.size(), v.data());
}

void setText(xcb_window_t w, xcb_atom_t property, xcb_atom_t type, const std::string &text)
{
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 8, text.size(), text.data());
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<Spec> specs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char *next = i + 1 < argc ? argv[i + 1] : "";
        auto take = [&] {
            ++i;
            return std::string(next);
        };
        if (a == "--window") {
            Spec s;
            std::sscanf(take().c_str(), "%d,%d,%d,%d", &s.x, &s.y, &s.w, &s.h);
            specs.push_back(s);
            continue;
        }
        if (specs.empty()) {
            std::fprintf(stderr, "options come after --window\n");
            return 2;
        }
        Spec &s = specs.back();
        if (a == "--title") {
            s.title = take();
            s.hasTitle = true;
        } else if (a == "--type") {
            s.type = take();
        } else if (a == "--opacity") {
            s.opacity = std::atof(take().c_str());
        } else if (a == "--transient") {
            s.transient = take();
        } else if (a == "--override") {
            s.overrideRedirect = true;
        } else if (a == "--no-pid") {
            s.pid = false;
        } else if (a == "--unmapped") {
            s.mapped = false;
        } else if (a == "--class") {
            const std::string v = take();
            const auto comma = v.find(',');
            s.instance = v.substr(0, comma);
            s.wmClass = comma == std::string::npos ? v : v.substr(comma + 1);
        } else if (a == "--gtk-app") {
            s.gtkApp = take();
        } else if (a == "--desktop") {
            s.desktop = std::atol(take().c_str());
        } else if (a == "--frame-extents") {
            s.extents = take();
        } else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return 2;
        }
    }

    int screenNumber = 0;
    c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        return 1;
    }
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t utf8 = atom("UTF8_STRING");
    const xcb_atom_t clientList = atom("_NET_CLIENT_LIST");
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);

    std::vector<xcb_window_t> ids;
    for (const Spec &s : specs) {
        const xcb_window_t w = xcb_generate_id(c);
        const uint32_t values[] = {0x3366aa, s.overrideRedirect ? 1u : 0u, XCB_EVENT_MASK_EXPOSURE};
        xcb_create_window(c,
                          XCB_COPY_FROM_PARENT,
                          w,
                          screen->root,
                          s.x,
                          s.y,
                          s.w,
                          s.h,
                          0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK,
                          values);
        if (s.hasTitle) {
            setText(w, atom("_NET_WM_NAME"), utf8, s.title);
            setText(w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, s.title);
        }
        std::string wmClass = s.instance;
        wmClass.push_back('\0');
        wmClass += s.wmClass;
        wmClass.push_back('\0');
        setText(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, wmClass);
        setText(w, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, host);
        if (s.pid) {
            setCardinals(w, "_NET_WM_PID", XCB_ATOM_CARDINAL, {static_cast<uint32_t>(::getpid())});
        }
        if (!s.type.empty()) {
            setCardinals(w,
                         "_NET_WM_WINDOW_TYPE",
                         XCB_ATOM_ATOM,
                         {atom(("_NET_WM_WINDOW_TYPE_" + s.type).c_str())});
        }
        if (s.opacity >= 0) {
            setCardinals(w,
                         "_NET_WM_WINDOW_OPACITY",
                         XCB_ATOM_CARDINAL,
                         {static_cast<uint32_t>(std::lround(s.opacity * 0xffffffffu))});
        }
        if (!s.transient.empty()) {
            uint32_t parent = 0;
            if (s.transient[0] == '@') {
                parent = ids.at(std::stoul(s.transient.substr(1)));
            } else {
                parent = std::stoul(s.transient, nullptr, 0);
            }
            setCardinals(w, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW, {parent});
        }
        if (!s.gtkApp.empty()) {
            setText(w, atom("_GTK_APPLICATION_ID"), utf8, s.gtkApp);
        }
        if (s.desktop >= 0) {
            setCardinals(w,
                         "_NET_WM_DESKTOP",
                         XCB_ATOM_CARDINAL,
                         {static_cast<uint32_t>(s.desktop)});
        }
        if (!s.extents.empty()) {
            uint32_t e[4] = {};
            std::sscanf(s.extents.c_str(), "%u,%u,%u,%u", &e[0], &e[1], &e[2], &e[3]);
            setCardinals(w, "_GTK_FRAME_EXTENTS", XCB_ATOM_CARDINAL, {e[0], e[1], e[2], e[3]});
        }
        // Ask the window manager to keep the requested position.
        const uint32_t hints[18] = {1u | 4u, 0, 0, 0, 0};
        xcb_change_property(c,
                            XCB_PROP_MODE_REPLACE,
                            w,
                            XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS,
                            32,
                            18,
                            hints);
        ids.push_back(w);
        // One at a time, so that the stacking follows the order of the arguments.
        if (s.mapped) {
            xcb_map_window(c, w);
            xcb_flush(c);
            for (int tries = 0; tries < 500; ++tries) {
                auto *r =
                    xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
                const bool viewable = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
                std::free(r);
                // A window put on another desktop is managed but stays unviewable.
                bool managed = false;
                if (s.desktop >= 0) {
                    auto *list = xcb_get_property_reply(
                        c,
                        xcb_get_property(c, 0, screen->root, clientList, XCB_ATOM_WINDOW, 0, 65536),
                        nullptr);
                    if (list && list->format == 32) {
                        const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(list));
                        const int n = xcb_get_property_value_length(list) / 4;
                        managed = std::find(v, v + n, w) != v + n;
                    }
                    std::free(list);
                }
                if (viewable || (managed && s.desktop >= 0)) {
                    break;
                }
                ::usleep(10000);
            }
        }
    }
    xcb_flush(c);
    for (xcb_window_t w : ids) {
        std::printf("%u\n", w);
    }
    std::printf("ready\n");
    std::fflush(stdout);

    // Live until ended; answer nothing, just drain events.
    pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {0, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            continue;
        }
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char buf[64];
            if (::read(0, buf, sizeof buf) <= 0) {
                break;
            }
        }
        while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
            std::free(e);
        }
        if (xcb_connection_has_error(c)) {
            break;
        }
    }
    xcb_disconnect(c);
    return 0;
}
