#include "KestioCapture/x11/WindowModel.h"

#include "x11/XConnection.h"

#include <xcb/randr.h>
#include <xcb/res.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <unordered_map>

#include <unistd.h>

namespace kestio::x11 {

namespace {

constexpr std::uint32_t allDesktops = 0xFFFFFFFFu;

xcb_get_property_cookie_t askProperty(XConnection &x,
                                      xcb_window_t w,
                                      xcb_atom_t property,
                                      xcb_atom_t type = XCB_GET_PROPERTY_TYPE_ANY,
                                      uint32_t longs = 1024)
{
    return xcb_get_property(x.c, 0, w, property, type, 0, longs);
}

Reply<xcb_get_property_reply_t> property(XConnection &x, xcb_get_property_cookie_t cookie)
{
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(x.c, cookie, nullptr));
    if (r && r->type == XCB_ATOM_NONE) {
        r.reset();
    }
    return r;
}

std::vector<uint32_t> cardinals(const xcb_get_property_reply_t *r)
{
    if (!r || r->format != 32) {
        return {};
    }
    const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(r));
    return {v, v + xcb_get_property_value_length(r) / 4};
}

std::optional<std::string> text(const xcb_get_property_reply_t *r)
{
    if (!r || r->format != 8) {
        return std::nullopt;
    }
    return std::string(static_cast<const char *>(xcb_get_property_value(r)),
                       static_cast<std::size_t>(xcb_get_property_value_length(r)));
}

std::string latin1ToUtf8(const std::string &in)
{
    std::string out;
    for (unsigned char ch : in) {
        if (ch < 0x80) {
            out.push_back(static_cast<char>(ch));
        } else {
            out.push_back(static_cast<char>(0xC0 | (ch >> 6)));
            out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
        }
    }
    return out;
}

const std::string &hostName()
{
    static const std::string name = [] {
        char buffer[256] = {};
        ::gethostname(buffer, sizeof buffer - 1);
        return std::string(buffer);
    }();
    return name;
}

// Walks each window up to its child of the root, one batch of tree queries per level.
std::unordered_map<xcb_window_t, xcb_window_t> topLevels(XConnection &x,
                                                         const std::vector<xcb_window_t> &windows)
{
    std::unordered_map<xcb_window_t, xcb_window_t> top;
    std::vector<std::pair<xcb_window_t, xcb_window_t>> pending; // (window, current)
    for (xcb_window_t w : windows) {
        pending.emplace_back(w, w);
    }
    for (int level = 0; level < 8 && !pending.empty(); ++level) {
        std::vector<xcb_query_tree_cookie_t> cookies;
        cookies.reserve(pending.size());
        for (const auto &[w, current] : pending) {
            cookies.push_back(xcb_query_tree(x.c, current));
        }
        std::vector<std::pair<xcb_window_t, xcb_window_t>> next;
        for (std::size_t i = 0; i < pending.size(); ++i) {
            Reply<xcb_query_tree_reply_t> r(xcb_query_tree_reply(x.c, cookies[i], nullptr));
            if (!r) {
                continue; // gone
            }
            if (r->parent == x.root || r->parent == XCB_NONE) {
                top[pending[i].first] = pending[i].second;
            } else {
                next.emplace_back(pending[i].first, r->parent);
            }
        }
        pending = std::move(next);
    }
    return top;
}

struct Cookies
{
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t clientGeometry;
    xcb_translate_coordinates_cookie_t position;
    xcb_get_geometry_cookie_t topGeometry;
    xcb_get_property_cookie_t netName, name, state, desktop, type, opacity, extents, pid, machine;
    xcb_get_property_cookie_t transient, wmClass, gtkApp, kdeFile;
    xcb_res_query_client_ids_cookie_t owner;
    bool hasTop = false;
    bool full = false;
};

Cookies ask(XConnection &x, xcb_window_t w, xcb_window_t top, Detail detail)
{
    const Atoms &a = x.atoms;
    Cookies k;
    k.attributes = xcb_get_window_attributes(x.c, w);
    k.clientGeometry = xcb_get_geometry(x.c, w);
    k.position = xcb_translate_coordinates(x.c, w, x.root, 0, 0);
    k.hasTop = top != w && top != XCB_NONE;
    if (k.hasTop) {
        k.topGeometry = xcb_get_geometry(x.c, top);
    }
    k.netName = askProperty(x, w, a.netWmName, a.utf8String);
    k.name = askProperty(x, w, XCB_ATOM_WM_NAME);
    k.state = askProperty(x, w, a.netWmState, XCB_ATOM_ATOM);
    k.desktop = askProperty(x, w, a.netWmDesktop, XCB_ATOM_CARDINAL, 1);
    k.type = askProperty(x, w, a.netWmWindowType, XCB_ATOM_ATOM);
    k.opacity = askProperty(x, w, a.netWmWindowOpacity, XCB_ATOM_CARDINAL, 1);
    k.extents = askProperty(x, w, a.gtkFrameExtents, XCB_ATOM_CARDINAL, 4);
    k.pid = askProperty(x, w, a.netWmPid, XCB_ATOM_CARDINAL, 1);
    k.machine = askProperty(x, w, XCB_ATOM_WM_CLIENT_MACHINE);
    if (x.hasRes) {
        xcb_res_client_id_spec_t spec{w, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        k.owner = xcb_res_query_client_ids(x.c, 1, &spec);
    }
    k.full = detail == Detail::Full;
    if (k.full) {
        k.transient = askProperty(x, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 1);
        k.wmClass = askProperty(x, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
        k.gtkApp = askProperty(x, w, a.gtkApplicationID);
        k.kdeFile = askProperty(x, w, a.kdeDesktopFile);
    }
    return k;
}

int typeLayer(const Atoms &a, const std::vector<uint32_t> &types, bool &desktop, bool &notification)
{
    for (uint32_t t : types) {
        if (t == a.typeDesktop) {
            desktop = true;
            return normalLayer;
        }
        if (t == a.typeNormal || t == a.typeDialog || t == a.typeUtility) {
            return normalLayer;
        }
        if (t == a.typeDock) {
            return dockLayer;
        }
        if (t == a.typeNotification) {
            notification = true;
            return notificationLayer;
        }
        if (t == a.typeToolbar || t == a.typeMenu || t == a.typeSplash) {
            return utilityPanelLayer;
        }
        if (t == a.typeDropdown || t == a.typePopup || t == a.typeTooltip || t == a.typeCombo
            || t == a.typeDnd) {
            return popupLayer;
        }
    }
    return normalLayer;
}

// Drains the cookies of one window; none when the window is gone.
std::optional<WindowInfo>
collect(XConnection &x, xcb_window_t w, Cookies &k, std::optional<uint32_t> currentDesktop)
{
    const Atoms &a = x.atoms;
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(x.c, k.attributes, nullptr));
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(x.c, k.clientGeometry, nullptr));
    Reply<xcb_translate_coordinates_reply_t> position(
        xcb_translate_coordinates_reply(x.c, k.position, nullptr));
    Reply<xcb_get_geometry_reply_t> topGeometry(
        k.hasTop ? xcb_get_geometry_reply(x.c, k.topGeometry, nullptr) : nullptr);
    auto netName = property(x, k.netName);
    auto name = property(x, k.name);
    auto state = property(x, k.state);
    auto desktop = property(x, k.desktop);
    auto type = property(x, k.type);
    auto opacity = property(x, k.opacity);
    auto extents = property(x, k.extents);
    auto pid = property(x, k.pid);
    auto machine = property(x, k.machine);
    Reply<xcb_res_query_client_ids_reply_t> owner(
        x.hasRes ? xcb_res_query_client_ids_reply(x.c, k.owner, nullptr) : nullptr);
    Reply<xcb_get_property_reply_t> transient, wmClass, gtkApp, kdeFile;
    if (k.full) {
        transient = property(x, k.transient);
        wmClass = property(x, k.wmClass);
        gtkApp = property(x, k.gtkApp);
        kdeFile = property(x, k.kdeFile);
    }
    if (!attributes || !geometry || !position) {
        return std::nullopt;
    }

    WindowInfo info;
    info.id = w;
    info.overrideRedirect = attributes->override_redirect != 0;
    info.client = Rect(position->dst_x, position->dst_y, geometry->width, geometry->height);
    info.outer = topGeometry ? Rect(topGeometry->x,
                                    topGeometry->y,
                                    topGeometry->width + 2 * topGeometry->border_width,
                                    topGeometry->height + 2 * topGeometry->border_width)
                             : info.client;
    info.frame = info.outer;
    // A client-decorated window draws its own shadow inside the client: the extents are
    // measured from the client's edges (the manager leaves such a window undecorated).
    if (const auto e = cardinals(extents.get()); e.size() == 4) {
        const double width = info.client.width() - e[0] - e[1];
        const double height = info.client.height() - e[2] - e[3];
        if (width > 0 && height > 0) {
            info.frame = Rect(info.client.minX() + e[0], info.client.minY() + e[2], width, height);
        }
    }

    if (auto t = text(netName.get()); t) {
        info.title = std::move(t);
    } else if (auto n = text(name.get()); n) {
        info.title = name->type == XCB_ATOM_STRING ? latin1ToUtf8(*n) : *n;
    }

    bool hidden = false;
    for (uint32_t s : cardinals(state.get())) {
        hidden = hidden || s == a.netWmStateHidden;
    }
    bool onDesktop = true;
    if (const auto d = cardinals(desktop.get()); !d.empty() && currentDesktop) {
        onDesktop = d[0] == allDesktops || d[0] == *currentDesktop;
    }
    info.onScreen = attributes->map_state == XCB_MAP_STATE_VIEWABLE && !hidden && onDesktop;

    info.layer = typeLayer(a, cardinals(type.get()), info.desktopElement, info.notification);
    if (info.overrideRedirect) {
        info.layer = popupLayer;
    }
    if (const auto o = cardinals(opacity.get()); !o.empty()) {
        info.alpha = static_cast<double>(o[0]) / 0xFFFFFFFFu;
    }

    if (owner) {
        for (auto it = xcb_res_query_client_ids_ids_iterator(owner.get()); it.rem;
             xcb_res_client_id_value_next(&it)) {
            if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID)
                && it.data->length >= 4) {
                info.pid = static_cast<pid_t>(*xcb_res_client_id_value_value(it.data));
                break;
            }
        }
    }
    if (info.pid <= 0) {
        info.pid = 0;
        const auto p = cardinals(pid.get());
        const auto m = text(machine.get());
        if (!p.empty() && m && std::string(m->c_str()) == hostName()) {
            info.pid = static_cast<pid_t>(p[0]);
        }
    }

    if (k.full) {
        if (const auto t = cardinals(transient.get());
            !t.empty() && t[0] != x.root && t[0] != XCB_NONE && t[0] != w) {
            info.transientFor = t[0];
        }
        if (const auto c = text(wmClass.get())) {
            const auto nul = c->find('\0');
            info.wmInstance = c->substr(0, nul);
            if (nul != std::string::npos) {
                info.wmClass = std::string(c->c_str() + nul + 1);
            }
        }
        if (auto g = text(gtkApp.get()); g && !g->empty()) {
            info.desktopFileID = std::move(g);
        } else if (auto f = text(kdeFile.get()); f && !f->empty()) {
            info.desktopFileID = std::move(f);
        }
    }
    return info;
}

std::optional<std::vector<MonitorInfo>> monitorsOf(XConnection &x,
                                                   xcb_randr_get_monitors_cookie_t cookie)
{
    Reply<xcb_randr_get_monitors_reply_t> r(xcb_randr_get_monitors_reply(x.c, cookie, nullptr));
    if (!r) {
        return std::nullopt;
    }
    std::vector<MonitorInfo> monitors;
    std::vector<xcb_get_atom_name_cookie_t> names;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(r.get()); it.rem;
         xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t *m = it.data;
        if (m->width == 0 || m->height == 0) {
            continue;
        }
        monitors.push_back({m->name, {}, Rect(m->x, m->y, m->width, m->height), m->primary != 0});
        names.push_back(xcb_get_atom_name(x.c, m->name));
    }
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        Reply<xcb_get_atom_name_reply_t> n(xcb_get_atom_name_reply(x.c, names[i], nullptr));
        if (n) {
            monitors[i].name.assign(
                xcb_get_atom_name_name(n.get()),
                static_cast<std::size_t>(xcb_get_atom_name_name_length(n.get())));
        }
    }
    return monitors;
}

std::optional<MonitorInfo> rootAsMonitor(XConnection &x)
{
    Reply<xcb_get_geometry_reply_t> g(
        xcb_get_geometry_reply(x.c, xcb_get_geometry(x.c, x.root), nullptr));
    if (!g) {
        return std::nullopt;
    }
    return MonitorInfo{0, "screen", Rect(0, 0, g->width, g->height), true};
}

} // namespace

std::optional<Snapshot> readSnapshot(Detail detail)
{
    XConnection *x = threadConnection();
    if (!x) {
        return std::nullopt;
    }
    const Atoms &a = x->atoms;
    const auto stackingCookie =
        askProperty(*x, x->root, a.netClientListStacking, XCB_ATOM_WINDOW, 65536);
    const auto desktopCookie = askProperty(*x, x->root, a.netCurrentDesktop, XCB_ATOM_CARDINAL, 1);
    const auto treeCookie = xcb_query_tree(x->c, x->root);
    const auto rootCookie = xcb_get_geometry(x->c, x->root);
    xcb_randr_get_monitors_cookie_t monitorsCookie{};
    if (x->hasMonitors) {
        monitorsCookie = xcb_randr_get_monitors(x->c, x->root, 1);
    }
    auto stacking = property(*x, stackingCookie);
    auto currentDesktop = property(*x, desktopCookie);
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x->c, treeCookie, nullptr));
    Reply<xcb_get_geometry_reply_t> rootGeometry(xcb_get_geometry_reply(x->c, rootCookie, nullptr));
    const Rect screenArea =
        rootGeometry ? Rect(0, 0, rootGeometry->width, rootGeometry->height) : Rect();
    Snapshot snapshot;
    if (x->hasMonitors) {
        auto monitors = monitorsOf(*x, monitorsCookie);
        if (monitors) {
            snapshot.monitors = std::move(*monitors);
        }
    } else if (auto root = rootAsMonitor(*x)) {
        snapshot.monitors.push_back(*root);
    }
    if (!tree) {
        return std::nullopt;
    }
    const auto *children = xcb_query_tree_children(tree.get());
    const std::vector<xcb_window_t> rootChildren(children,
                                                 children
                                                     + xcb_query_tree_children_length(tree.get()));
    std::unordered_map<xcb_window_t, std::size_t> rootIndex;
    for (std::size_t i = 0; i < rootChildren.size(); ++i) {
        rootIndex[rootChildren[i]] = i;
    }

    // Managed clients, bottom to top.
    std::vector<xcb_window_t> clients;
    if (stacking) {
        const auto ids = cardinals(stacking.get());
        clients.assign(ids.begin(), ids.end());
    } else {
        // No EWMH manager: root children, or their children, that carry WM_STATE.
        std::vector<xcb_get_property_cookie_t> states;
        for (xcb_window_t w : rootChildren) {
            states.push_back(askProperty(*x, w, a.wmState, XCB_GET_PROPERTY_TYPE_ANY, 1));
        }
        std::vector<xcb_window_t> without;
        for (std::size_t i = 0; i < rootChildren.size(); ++i) {
            if (property(*x, states[i])) {
                clients.push_back(rootChildren[i]);
            } else {
                without.push_back(rootChildren[i]);
            }
        }
        std::vector<xcb_query_tree_cookie_t> subtrees;
        for (xcb_window_t w : without) {
            subtrees.push_back(xcb_query_tree(x->c, w));
        }
        std::vector<xcb_window_t> grandchildren;
        for (auto &cookie : subtrees) {
            Reply<xcb_query_tree_reply_t> sub(xcb_query_tree_reply(x->c, cookie, nullptr));
            if (sub) {
                const auto *kids = xcb_query_tree_children(sub.get());
                grandchildren.insert(grandchildren.end(),
                                     kids,
                                     kids + xcb_query_tree_children_length(sub.get()));
            }
        }
        std::vector<xcb_get_property_cookie_t> subStates;
        for (xcb_window_t w : grandchildren) {
            subStates.push_back(askProperty(*x, w, a.wmState, XCB_GET_PROPERTY_TYPE_ANY, 1));
        }
        for (std::size_t i = 0; i < grandchildren.size(); ++i) {
            if (property(*x, subStates[i])) {
                clients.push_back(grandchildren[i]);
            }
        }
    }
    auto tops = topLevels(*x, clients);
    std::set<xcb_window_t> frames;
    for (const auto &[client, top] : tops) {
        frames.insert(top);
    }

    // Viewable override-redirect children of the root that frame no client.
    std::vector<xcb_window_t> candidates;
    std::vector<xcb_get_window_attributes_cookie_t> attributeCookies;
    for (xcb_window_t w : rootChildren) {
        if (!frames.contains(w)) {
            candidates.push_back(w);
            attributeCookies.push_back(xcb_get_window_attributes(x->c, w));
        }
    }
    std::vector<xcb_window_t> listed;
    for (xcb_window_t c : clients) {
        if (tops.contains(c)) {
            listed.push_back(c);
        }
    }
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        Reply<xcb_get_window_attributes_reply_t> r(
            xcb_get_window_attributes_reply(x->c, attributeCookies[i], nullptr));
        if (r && r->override_redirect && r->map_state == XCB_MAP_STATE_VIEWABLE) {
            listed.push_back(candidates[i]);
            tops[candidates[i]] = candidates[i];
        }
    }

    std::vector<Cookies> cookies;
    cookies.reserve(listed.size());
    for (xcb_window_t w : listed) {
        cookies.push_back(ask(*x, w, tops[w], detail));
    }
    std::optional<uint32_t> desktopNow;
    if (const auto d = cardinals(currentDesktop.get()); !d.empty()) {
        desktopNow = d[0];
    }
    std::vector<std::pair<std::size_t, WindowInfo>> ordered;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        if (auto info = collect(*x, listed[i], cookies[i], desktopNow)) {
            // A viewable window wholly beyond the screen (the manager's own helpers) is not shown.
            info->onScreen = info->onScreen && !info->outer.intersected(screenArea).isEmpty();
            const auto index = rootIndex.find(tops[listed[i]]);
            ordered.emplace_back(index == rootIndex.end() ? 0 : index->second, std::move(*info));
        }
    }
    // Front to back: the root's stacking, then the client list's order within one frame.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto &l, const auto &r) {
        return l.first < r.first;
    });
    for (auto it = ordered.rbegin(); it != ordered.rend(); ++it) {
        snapshot.windows.push_back(std::move(it->second));
    }
    return snapshot;
}

std::optional<WindowInfo> readWindow(std::uint32_t id)
{
    XConnection *x = threadConnection();
    if (!x || id == 0) {
        return std::nullopt;
    }
    const auto desktopCookie =
        askProperty(*x, x->root, x->atoms.netCurrentDesktop, XCB_ATOM_CARDINAL, 1);
    auto tops = topLevels(*x, {id});
    auto currentDesktop = property(*x, desktopCookie);
    const auto top = tops.find(id);
    if (top == tops.end()) {
        return std::nullopt;
    }
    Cookies k = ask(*x, id, top->second, Detail::State);
    std::optional<uint32_t> desktopNow;
    if (const auto d = cardinals(currentDesktop.get()); !d.empty()) {
        desktopNow = d[0];
    }
    return collect(*x, id, k, desktopNow);
}

std::vector<std::pair<std::uint32_t, std::uint32_t>>
readTransientParents(const std::vector<std::uint32_t> &ids)
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> parents;
    XConnection *x = threadConnection();
    if (!x) {
        return parents;
    }
    std::vector<xcb_get_property_cookie_t> cookies;
    cookies.reserve(ids.size());
    for (std::uint32_t id : ids) {
        cookies.push_back(askProperty(*x, id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 1));
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        auto r = property(*x, cookies[i]);
        if (const auto t = cardinals(r.get());
            !t.empty() && t[0] != x->root && t[0] != XCB_NONE && t[0] != ids[i]) {
            parents.emplace_back(ids[i], t[0]);
        }
    }
    return parents;
}

std::optional<std::vector<MonitorInfo>> readMonitors()
{
    XConnection *x = threadConnection();
    if (!x) {
        return std::nullopt;
    }
    if (!x->hasMonitors) {
        auto root = rootAsMonitor(*x);
        return root ? std::optional(std::vector{*root}) : std::nullopt;
    }
    return monitorsOf(*x, xcb_randr_get_monitors(x->c, x->root, 1));
}

std::uint32_t mainDisplayID()
{
    const auto monitors = readMonitors();
    if (!monitors || monitors->empty()) {
        return 0;
    }
    for (const MonitorInfo &m : *monitors) {
        if (m.primary) {
            return m.id;
        }
    }
    return monitors->front().id;
}

double uptimeSeconds()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

bool processExists(pid_t pid)
{
    if (pid <= 0) {
        return false;
    }
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

} // namespace kestio::x11
