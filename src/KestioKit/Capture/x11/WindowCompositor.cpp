#include "x11/WindowCompositor.h"

#include "x11/XConnection.h"

#include <KestioApplication/CaptureFailure.h>
#include <KestioCapture/CaptureTimings.h>
#include <KestioCapture/x11/WindowModel.h>

#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/render.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include <sys/ipc.h>
#include <sys/shm.h>

namespace kestio::x11 {

namespace {

[[noreturn]] void unavailable()
{
    throw CaptureFailure(CaptureFailureCase::SourceUnavailable);
}

// Rows [first, last) of the picture.
using RowSpan = std::pair<int, int>;

struct ShmBuffer
{
    int id = -1;
    std::uint8_t *address = nullptr;
    xcb_shm_seg_t segment = 0;
    std::atomic<bool> busy{false};
    // Where the buffer's picture is older than the screen, when it holds the display's
    // picture; otherwise it is refilled whole. Used by the compositor's thread only.
    bool whole = true;
    std::vector<RowSpan> stale;
};

// Adds `span` to the sorted, disjoint `spans`, joining spans closer than a few rows and
// all of them into one past a handful: each span costs a request.
void addSpan(std::vector<RowSpan> &spans, RowSpan span)
{
    constexpr int join = 16;
    constexpr std::size_t most = 8;
    std::vector<RowSpan> out;
    out.reserve(spans.size() + 1);
    bool placed = false;
    for (const RowSpan &s : spans) {
        if (!placed && span.first < s.first) {
            out.push_back(span);
            placed = true;
        }
        out.push_back(s);
    }
    if (!placed) {
        out.push_back(span);
    }
    spans.clear();
    for (const RowSpan &s : out) {
        if (!spans.empty() && s.first <= spans.back().second + join) {
            spans.back().second = std::max(spans.back().second, s.second);
        } else {
            spans.push_back(s);
        }
    }
    if (spans.size() > most) {
        spans = {{spans.front().first, spans.back().second}};
    }
}

// Outlives the compositor while images still point into its buffers.
struct Pool
{
    std::vector<std::unique_ptr<ShmBuffer>> buffers;
    ~Pool()
    {
        for (auto &b : buffers) {
            if (b->address) {
                shmdt(b->address);
            }
        }
    }
};

struct Lease
{
    std::shared_ptr<Pool> pool;
    ShmBuffer *buffer = nullptr;
};

void giveBack(void *info)
{
    auto *lease = static_cast<Lease *>(info);
    lease->buffer->busy.store(false, std::memory_order_release);
    delete lease;
}

xcb_render_fixed_t fixed(double v)
{
    return static_cast<xcb_render_fixed_t>(std::lround(v * 65536.0));
}

struct TopLevel
{
    xcb_damage_damage_t damage = XCB_NONE;
    xcb_pixmap_t pixmap = XCB_NONE;
    xcb_render_picture_t picture = XCB_NONE;
    xcb_visualid_t visual = 0;
    int x = 0, y = 0, width = 0, height = 0, border = 0;
    bool viewable = false;
    bool inputOnly = false;
    bool named = false;
};

// What one top level is to the filter.
struct Owner
{
    std::uint32_t client = 0;
    pid_t pid = 0;
    bool overrideRedirect = false;
    std::uint32_t transientFor = 0;
    Rect frame;
};

struct Draw
{
    xcb_window_t top = XCB_NONE;
    // In the top level's pixmap.
    double sourceX = 0, sourceY = 0, sourceWidth = 0, sourceHeight = 0;
    double destinationX = 0, destinationY = 0;
    double scale = 1;
};

} // namespace

struct WindowCompositor::Impl
{
    ContentFilter filter;
    StreamConfiguration configuration;
    xcb_connection_t *c = nullptr;
    xcb_window_t root = XCB_NONE;
    xcb_visualid_t rootVisual = 0;
    std::uint8_t damageEvent = 0;
    std::unordered_map<xcb_visualid_t, xcb_render_pictformat_t> visualFormats;
    xcb_render_pictformat_t argbFormat = 0;
    xcb_pixmap_t canvas = XCB_NONE;
    xcb_render_picture_t canvasPicture = XCB_NONE;
    xcb_damage_damage_t rootDamage = XCB_NONE;
    // What changed on the root since the last grab, for the display's fast path.
    xcb_xfixes_region_t rootChanges = XCB_NONE;
    bool redirected = false;
    xcb_atom_t rootPixmapAtom = XCB_NONE;
    std::shared_ptr<Pool> pool = std::make_shared<Pool>();
    std::size_t bufferBytes = 0;
    int width = 0, height = 0;

    // Root children bottom to top.
    std::vector<xcb_window_t> stacking;
    std::map<xcb_window_t, TopLevel> tops;
    std::map<xcb_window_t, Owner> owners;
    std::set<xcb_window_t> drawn;
    bool topologyDirty = true;
    bool changed = true;
    bool starved = false;

    ~Impl()
    {
        if (!c) {
            return;
        }
        for (auto &[w, t] : tops) {
            release(t);
        }
        for (auto &b : pool->buffers) {
            if (b->segment) {
                xcb_shm_detach(c, b->segment);
            }
        }
        xcb_disconnect(c);
    }

    void release(TopLevel &t)
    {
        if (t.picture) {
            xcb_render_free_picture(c, t.picture);
        }
        if (t.pixmap) {
            xcb_free_pixmap(c, t.pixmap);
        }
        t.picture = XCB_NONE;
        t.pixmap = XCB_NONE;
        t.named = false;
    }

    void open()
    {
        int screenNumber = 0;
        c = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            c = nullptr;
            unavailable();
        }
        auto screens = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screenNumber && screens.rem; ++i) {
            xcb_screen_next(&screens);
        }
        if (!screens.rem) {
            unavailable();
        }
        root = screens.data->root;
        rootVisual = screens.data->root_visual;

        const auto *damage = xcb_get_extension_data(c, &xcb_damage_id);
        const auto *composite = xcb_get_extension_data(c, &xcb_composite_id);
        const auto *render = xcb_get_extension_data(c, &xcb_render_id);
        const auto *shm = xcb_get_extension_data(c, &xcb_shm_id);
        const auto *xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
        if (!damage || !damage->present || !composite || !composite->present || !render
            || !render->present || !shm || !shm->present || !xfixes || !xfixes->present) {
            unavailable();
        }
        damageEvent = damage->first_event;
        Reply<xcb_composite_query_version_reply_t> cv(
            xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr));
        Reply<xcb_damage_query_version_reply_t> dv(
            xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
        Reply<xcb_render_query_version_reply_t> rv(
            xcb_render_query_version_reply(c, xcb_render_query_version(c, 0, 11), nullptr));
        Reply<xcb_xfixes_query_version_reply_t> fv(
            xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 2, 0), nullptr));
        if (!cv || (cv->major_version == 0 && cv->minor_version < 2) || !dv || !rv || !fv
            || fv->major_version < 2) {
            unavailable();
        }
        readFormats();

        const std::uint32_t mask =
            XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
        rootDamage = xcb_generate_id(c);
        xcb_damage_create(c, rootDamage, root, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        rootChanges = xcb_generate_id(c);
        xcb_xfixes_create_region(c, rootChanges, 0, nullptr);
        const char name[] = "_XROOTPMAP_ID";
        Reply<xcb_intern_atom_reply_t> atom(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr));
        rootPixmapAtom = atom ? atom->atom : XCB_NONE;

        width = std::max(configuration.width, 2);
        height = std::max(configuration.height, 2);
        canvas = xcb_generate_id(c);
        xcb_create_pixmap(c,
                          32,
                          canvas,
                          root,
                          static_cast<std::uint16_t>(width),
                          static_cast<std::uint16_t>(height));
        canvasPicture = xcb_generate_id(c);
        xcb_render_create_picture(c, canvasPicture, canvas, argbFormat, 0, nullptr);

        bufferBytes = static_cast<std::size_t>(width) * height * 4;
        const int depth = std::clamp(configuration.queueDepth, 1, 8);
        for (int i = 0; i < depth; ++i) {
            auto b = std::make_unique<ShmBuffer>();
            b->id = shmget(IPC_PRIVATE, bufferBytes, IPC_CREAT | 0600);
            if (b->id < 0) {
                unavailable();
            }
            void *address = shmat(b->id, nullptr, 0);
            if (address == reinterpret_cast<void *>(-1)) {
                shmctl(b->id, IPC_RMID, nullptr);
                unavailable();
            }
            b->address = static_cast<std::uint8_t *>(address);
            b->segment = xcb_generate_id(c);
            xcb_shm_attach(c, b->segment, static_cast<std::uint32_t>(b->id), 0);
            pool->buffers.push_back(std::move(b));
        }
        // The segments go away with the last detach; the round trip makes the server's
        // attach happen first.
        xcb_aux_sync();
        for (auto &b : pool->buffers) {
            shmctl(b->id, IPC_RMID, nullptr);
        }
        if (xcb_connection_has_error(c)) {
            unavailable();
        }
    }

    void xcb_aux_sync()
    {
        Reply<xcb_get_input_focus_reply_t> r(
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }

    void readFormats()
    {
        Reply<xcb_render_query_pict_formats_reply_t> r(
            xcb_render_query_pict_formats_reply(c, xcb_render_query_pict_formats(c), nullptr));
        if (!r) {
            unavailable();
        }
        for (auto f = xcb_render_query_pict_formats_formats_iterator(r.get()); f.rem;
             xcb_render_pictforminfo_next(&f)) {
            const auto &d = f.data->direct;
            if (f.data->type == XCB_RENDER_PICT_TYPE_DIRECT && f.data->depth == 32
                && d.alpha_mask == 0xff && d.alpha_shift == 24 && d.red_shift == 16
                && d.green_shift == 8 && d.blue_shift == 0) {
                argbFormat = f.data->id;
            }
        }
        for (auto s = xcb_render_query_pict_formats_screens_iterator(r.get()); s.rem;
             xcb_render_pictscreen_next(&s)) {
            for (auto d = xcb_render_pictscreen_depths_iterator(s.data); d.rem;
                 xcb_render_pictdepth_next(&d)) {
                for (auto v = xcb_render_pictdepth_visuals_iterator(d.data); v.rem;
                     xcb_render_pictvisual_next(&v)) {
                    visualFormats[v.data->visual] = v.data->format;
                }
            }
        }
        if (!argbFormat) {
            unavailable();
        }
    }

    bool displayKind() const
    {
        return filter.kind == ContentFilter::Kind::DisplayExcludingApplications;
    }

    bool poll()
    {
        while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
            const std::uint8_t type = e->response_type & 0x7f;
            if (type == damageEvent + XCB_DAMAGE_NOTIFY) {
                const auto *d = reinterpret_cast<xcb_damage_notify_event_t *>(e);
                if (d->damage == rootDamage && displayKind()) {
                    changed = true; // the next grab takes the damage, and learns where
                } else {
                    xcb_damage_subtract(c, d->damage, XCB_NONE, XCB_NONE);
                    for (const auto &[w, t] : tops) {
                        if (t.damage == d->damage && drawn.contains(w)) {
                            changed = true;
                        }
                    }
                }
            } else if (type == XCB_CONFIGURE_NOTIFY || type == XCB_MAP_NOTIFY
                       || type == XCB_UNMAP_NOTIFY || type == XCB_DESTROY_NOTIFY
                       || type == XCB_REPARENT_NOTIFY || type == XCB_CREATE_NOTIFY
                       || type == XCB_CIRCULATE_NOTIFY || type == XCB_PROPERTY_NOTIFY) {
                topologyDirty = true;
                changed = true;
            }
            std::free(e);
        }
        xcb_flush(c);
        return changed;
    }

    // The root's children, their geometry and who they show.
    void refreshTopology()
    {
        topologyDirty = false;
        const auto snapshot = readSnapshot(Detail::State);
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
        if (!tree) {
            return;
        }
        const auto *children = xcb_query_tree_children(tree.get());
        stacking.assign(children, children + xcb_query_tree_children_length(tree.get()));
        std::vector<xcb_get_window_attributes_cookie_t> attributes;
        std::vector<xcb_get_geometry_cookie_t> geometries;
        for (xcb_window_t w : stacking) {
            attributes.push_back(xcb_get_window_attributes(c, w));
            geometries.push_back(xcb_get_geometry(c, w));
        }
        std::map<xcb_window_t, TopLevel> next;
        for (std::size_t i = 0; i < stacking.size(); ++i) {
            Reply<xcb_get_window_attributes_reply_t> a(
                xcb_get_window_attributes_reply(c, attributes[i], nullptr));
            Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, geometries[i], nullptr));
            if (!a || !g) {
                continue;
            }
            TopLevel t;
            if (auto old = tops.find(stacking[i]); old != tops.end()) {
                t = old->second;
                tops.erase(old);
            }
            const bool viewable = a->map_state == XCB_MAP_STATE_VIEWABLE;
            const bool resized =
                t.width != g->width || t.height != g->height || t.border != g->border_width;
            if (t.named && (resized || !viewable || !t.viewable)) {
                release(t);
            }
            t.x = g->x;
            t.y = g->y;
            t.width = g->width;
            t.height = g->height;
            t.border = g->border_width;
            t.visual = a->visual;
            t.viewable = viewable;
            t.inputOnly = a->_class == XCB_WINDOW_CLASS_INPUT_ONLY;
            if (!t.damage && !t.inputOnly && redirected) {
                t.damage = xcb_generate_id(c);
                xcb_damage_create(c, t.damage, stacking[i], XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            }
            next[stacking[i]] = t;
        }
        for (auto &[w, t] : tops) {
            // No longer a child of the root. If the window is gone its damage went with it,
            // and the error of destroying it again is dropped with the events.
            release(t);
            if (t.damage) {
                xcb_damage_destroy(c, t.damage);
            }
        }
        tops = std::move(next);

        owners.clear();
        if (!snapshot) {
            return;
        }
        std::vector<xcb_window_t> clients;
        for (const WindowInfo &w : snapshot->windows) {
            clients.push_back(w.id);
        }
        const auto top = topLevelsOf(clients);
        for (const WindowInfo &w : snapshot->windows) {
            const auto t = top.find(w.id);
            if (t == top.end() || !w.onScreen) {
                continue;
            }
            owners[t->second] = Owner{w.id, w.pid, w.overrideRedirect, w.transientFor, w.frame};
        }
    }

    std::unordered_map<xcb_window_t, xcb_window_t>
    topLevelsOf(const std::vector<xcb_window_t> &windows)
    {
        std::unordered_map<xcb_window_t, xcb_window_t> top;
        std::vector<std::pair<xcb_window_t, xcb_window_t>> pending;
        for (xcb_window_t w : windows) {
            pending.emplace_back(w, w);
        }
        for (int level = 0; level < 8 && !pending.empty(); ++level) {
            std::vector<xcb_query_tree_cookie_t> cookies;
            for (const auto &[w, current] : pending) {
                cookies.push_back(xcb_query_tree(c, current));
            }
            std::vector<std::pair<xcb_window_t, xcb_window_t>> next;
            for (std::size_t i = 0; i < pending.size(); ++i) {
                Reply<xcb_query_tree_reply_t> r(xcb_query_tree_reply(c, cookies[i], nullptr));
                if (!r) {
                    continue;
                }
                if (r->parent == root || r->parent == XCB_NONE) {
                    top[pending[i].first] = pending[i].second;
                } else {
                    next.emplace_back(pending[i].first, r->parent);
                }
            }
            pending = std::move(next);
        }
        return top;
    }

    const Owner *ownerOf(xcb_window_t top) const
    {
        const auto o = owners.find(top);
        return o == owners.end() ? nullptr : &o->second;
    }

    bool drawable(xcb_window_t w) const
    {
        const auto t = tops.find(w);
        return t != tops.end() && t->second.viewable && !t->second.inputOnly;
    }

    Draw inPlace(xcb_window_t w, double originX, double originY, double scale) const
    {
        const TopLevel &t = tops.at(w);
        Draw d;
        d.top = w;
        d.sourceWidth = t.width + 2.0 * t.border;
        d.sourceHeight = t.height + 2.0 * t.border;
        d.destinationX = (t.x - originX) * scale;
        d.destinationY = (t.y - originY) * scale;
        d.scale = scale;
        return d;
    }

    // The pop-ups and transients over `base` that belong with the windows of `pids`/`ids`.
    bool
    isChild(xcb_window_t w, const std::set<pid_t> &pids, const std::set<std::uint32_t> &ids) const
    {
        const Owner *o = ownerOf(w);
        if (!o) {
            return false;
        }
        return ids.contains(o->transientFor) || (o->overrideRedirect && pids.contains(o->pid));
    }

    // Bottom to top; none when the filter's source is not drawable now.
    std::optional<std::vector<Draw>> plan(std::optional<Rect> &capturedWindow) const
    {
        const Rect &display = filter.displayFrame;
        std::vector<Draw> draws;
        switch (filter.kind) {
        case ContentFilter::Kind::IndependentWindow: {
            if (filter.windows.empty()) {
                return std::nullopt;
            }
            const std::uint32_t id = filter.windows.front();
            xcb_window_t mainTop = XCB_NONE;
            const Owner *main = nullptr;
            for (const auto &[w, o] : owners) {
                if (o.client == id) {
                    mainTop = w;
                    main = &o;
                }
            }
            if (!main || !drawable(mainTop) || main->frame.isEmpty()) {
                return std::nullopt;
            }
            capturedWindow = main->frame;
            const Rect f = main->frame;
            // The canvas holds the frame with its sides rounded down to even: scaled by that
            // size, an odd last column or row falls off the canvas instead of the whole
            // window shrinking by a fraction of a pixel and leaving an undrawn edge.
            const auto even = [](double side) {
                return std::max(2.0, 2 * std::floor(side / 2));
            };
            const double scale = std::min(width / even(f.width()), height / even(f.height()));
            const TopLevel &t = tops.at(mainTop);
            Draw d;
            d.top = mainTop;
            d.sourceX = f.minX() - t.x;
            d.sourceY = f.minY() - t.y;
            d.sourceWidth = f.width();
            d.sourceHeight = f.height();
            d.scale = scale;
            draws.push_back(d);
            if (configuration.includeChildWindows) {
                const std::set<pid_t> pids{main->pid};
                const std::set<std::uint32_t> ids{id};
                bool above = false;
                for (xcb_window_t w : stacking) {
                    if (w == mainTop) {
                        above = true;
                    } else if (above && drawable(w) && isChild(w, pids, ids)) {
                        draws.push_back(inPlace(w, f.minX(), f.minY(), scale));
                    }
                }
            }
            return draws;
        }
        case ContentFilter::Kind::DisplayIncludingWindows: {
            const std::set<std::uint32_t> ids(filter.windows.begin(), filter.windows.end());
            std::set<pid_t> pids;
            for (const auto &[w, o] : owners) {
                if (ids.contains(o.client)) {
                    pids.insert(o.pid);
                }
            }
            bool any = false;
            for (xcb_window_t w : stacking) {
                const Owner *o = ownerOf(w);
                if (!o || !drawable(w)) {
                    continue;
                }
                const bool listed = ids.contains(o->client);
                if (listed || (any && configuration.includeChildWindows && isChild(w, pids, ids))) {
                    any = any || listed;
                    if (listed && !capturedWindow) {
                        capturedWindow = o->frame;
                    }
                    draws.push_back(inPlace(w, display.minX(), display.minY(), 1));
                }
            }
            return draws;
        }
        case ContentFilter::Kind::DisplayIncludingApplications: {
            const std::set<pid_t> pids(filter.applications.begin(), filter.applications.end());
            for (xcb_window_t w : stacking) {
                const Owner *o = ownerOf(w);
                if (o && o->pid > 0 && pids.contains(o->pid) && drawable(w)) {
                    draws.push_back(inPlace(w, display.minX(), display.minY(), 1));
                }
            }
            return draws;
        }
        case ContentFilter::Kind::DisplayExcludingApplications: {
            const std::set<pid_t> pids(filter.applications.begin(), filter.applications.end());
            for (xcb_window_t w : stacking) {
                const Owner *o = ownerOf(w);
                if (drawable(w) && !(o && o->pid > 0 && pids.contains(o->pid))) {
                    draws.push_back(inPlace(w, display.minX(), display.minY(), 1));
                }
            }
            return draws;
        }
        }
        return std::nullopt;
    }

    // No window of an excluded application shows on the display: the root is the picture.
    bool fastPath() const
    {
        if (filter.kind != ContentFilter::Kind::DisplayExcludingApplications) {
            return false;
        }
        const std::set<pid_t> pids(filter.applications.begin(), filter.applications.end());
        for (const auto &[w, o] : owners) {
            if (o.pid > 0 && pids.contains(o.pid) && drawable(w)) {
                const TopLevel &t = tops.at(w);
                const Rect r(t.x, t.y, t.width + 2.0 * t.border, t.height + 2.0 * t.border);
                if (!r.intersected(filter.displayFrame).isEmpty()) {
                    return false;
                }
            }
        }
        // An unlisted window on the display could be the studio's; compose when unsure.
        for (xcb_window_t w : stacking) {
            if (drawable(w) && !owners.contains(w)) {
                const TopLevel &t = tops.at(w);
                const Rect r(t.x, t.y, t.width + 2.0 * t.border, t.height + 2.0 * t.border);
                if (!r.intersected(filter.displayFrame).isEmpty()) {
                    return false;
                }
            }
        }
        return true;
    }

    void background()
    {
        const xcb_render_color_t black{0, 0, 0, 0xffff};
        const xcb_rectangle_t all{0,
                                  0,
                                  static_cast<std::uint16_t>(width),
                                  static_cast<std::uint16_t>(height)};
        if (filter.kind != ContentFilter::Kind::DisplayExcludingApplications) {
            const xcb_render_color_t clear{0, 0, 0, 0};
            xcb_render_fill_rectangles(c, XCB_RENDER_PICT_OP_SRC, canvasPicture, clear, 1, &all);
            return;
        }
        xcb_render_fill_rectangles(c, XCB_RENDER_PICT_OP_SRC, canvasPicture, black, 1, &all);
        if (!rootPixmapAtom) {
            return;
        }
        Reply<xcb_get_property_reply_t> p(xcb_get_property_reply(
            c,
            xcb_get_property(c, 0, root, rootPixmapAtom, XCB_ATOM_PIXMAP, 0, 1),
            nullptr));
        if (!p || xcb_get_property_value_length(p.get()) < 4) {
            return;
        }
        xcb_pixmap_t pixmap = 0;
        std::memcpy(&pixmap, xcb_get_property_value(p.get()), 4);
        const auto format = visualFormats.find(rootVisual);
        if (!pixmap || format == visualFormats.end()) {
            return;
        }
        const xcb_render_picture_t picture = xcb_generate_id(c);
        xcb_void_cookie_t made =
            xcb_render_create_picture_checked(c, picture, pixmap, format->second, 0, nullptr);
        if (xcb_generic_error_t *error = xcb_request_check(c, made)) {
            std::free(error);
            return;
        }
        xcb_render_composite(c,
                             XCB_RENDER_PICT_OP_SRC,
                             picture,
                             XCB_NONE,
                             canvasPicture,
                             static_cast<std::int16_t>(filter.displayFrame.minX()),
                             static_cast<std::int16_t>(filter.displayFrame.minY()),
                             0,
                             0,
                             0,
                             0,
                             static_cast<std::uint16_t>(width),
                             static_cast<std::uint16_t>(height));
        xcb_render_free_picture(c, picture);
    }

    bool name(xcb_window_t w, TopLevel &t)
    {
        if (t.named) {
            return t.picture != XCB_NONE;
        }
        t.named = true;
        const auto format = visualFormats.find(t.visual);
        if (format == visualFormats.end()) {
            return false;
        }
        t.pixmap = xcb_generate_id(c);
        xcb_void_cookie_t named = xcb_composite_name_window_pixmap_checked(c, w, t.pixmap);
        if (xcb_generic_error_t *error = xcb_request_check(c, named)) {
            std::free(error);
            t.pixmap = XCB_NONE;
            return false;
        }
        t.picture = xcb_generate_id(c);
        const std::uint32_t values[] = {XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS};
        xcb_render_create_picture(c,
                                  t.picture,
                                  t.pixmap,
                                  format->second,
                                  XCB_RENDER_CP_SUBWINDOW_MODE,
                                  values);
        static constexpr char bilinear[] = "bilinear";
        xcb_render_set_picture_filter(c, t.picture, sizeof bilinear - 1, bilinear, 0, nullptr);
        return true;
    }

    void composite(const Draw &d)
    {
        TopLevel &t = tops.at(d.top);
        if (!name(d.top, t)) {
            return;
        }
        const double inverse = 1.0 / d.scale;
        const xcb_render_transform_t
            transform{fixed(inverse), 0, 0, 0, fixed(inverse), 0, 0, 0, fixed(1)};
        xcb_render_set_picture_transform(c, t.picture, transform);
        const double w = std::ceil(d.sourceWidth * d.scale);
        const double h = std::ceil(d.sourceHeight * d.scale);
        const auto x = std::lround(d.destinationX);
        const auto y = std::lround(d.destinationY);
        if (x >= width || y >= height || x + w <= 0 || y + h <= 0) {
            return;
        }
        xcb_render_composite(c,
                             XCB_RENDER_PICT_OP_OVER,
                             t.picture,
                             XCB_NONE,
                             canvasPicture,
                             static_cast<std::int16_t>(std::lround(d.sourceX * d.scale)),
                             static_cast<std::int16_t>(std::lround(d.sourceY * d.scale)),
                             0,
                             0,
                             static_cast<std::int16_t>(x),
                             static_cast<std::int16_t>(y),
                             static_cast<std::uint16_t>(std::min<double>(w, 32767)),
                             static_cast<std::uint16_t>(std::min<double>(h, 32767)));
    }

    ShmBuffer *freeBuffer()
    {
        for (auto &b : pool->buffers) {
            bool expected = false;
            if (b->busy.compare_exchange_strong(expected, true, std::memory_order_acquire)) {
                return b.get();
            }
        }
        return nullptr;
    }

    // Where a grab reads from: the root, a window's own pixmap or the canvas.
    struct Source
    {
        xcb_drawable_t drawable = XCB_NONE;
        int x = 0, y = 0;
        std::vector<RowSpan> rows; // of the picture; all of it when empty
    };

    // The display's picture straight from the root: only the rows of `buffer` that changed
    // since it was last filled. What the root's damage says changed since the last grab is
    // stale in every buffer; the one filled now is current again.
    Source rootSource(ShmBuffer &buffer)
    {
        const Rect &frame = filter.displayFrame;
        xcb_damage_subtract(c, rootDamage, XCB_NONE, rootChanges);
        Reply<xcb_xfixes_fetch_region_reply_t> changes(
            xcb_xfixes_fetch_region_reply(c, xcb_xfixes_fetch_region(c, rootChanges), nullptr));
        if (!changes) {
            for (auto &b : pool->buffers) {
                b->whole = true; // where it changed is unknown
            }
        } else {
            const auto *r = xcb_xfixes_fetch_region_rectangles(changes.get());
            const int count = xcb_xfixes_fetch_region_rectangles_length(changes.get());
            for (int i = 0; i < count; ++i) {
                const int first = std::max(0, r[i].y - static_cast<int>(frame.minY()));
                const int last =
                    std::min(height, r[i].y + r[i].height - static_cast<int>(frame.minY()));
                const bool across = r[i].x < frame.maxX() && r[i].x + r[i].width > frame.minX();
                if (first < last && across) {
                    for (auto &b : pool->buffers) {
                        if (!b->whole) {
                            addSpan(b->stale, {first, last});
                        }
                    }
                }
            }
        }
        Source from{root, static_cast<int>(frame.minX()), static_cast<int>(frame.minY()), {}};
        if (!buffer.whole) {
            from.rows = std::move(buffer.stale);
            if (from.rows.empty()) {
                from.rows.emplace_back(0, 0); // nothing changed here: nothing to copy
            }
        }
        buffer.stale.clear();
        buffer.whole = false;
        return from;
    }

    // A single window drawn as it is, at the canvas's size: its own pixmap is the picture.
    std::optional<Source> windowSource(const std::vector<Draw> &draws)
    {
        if (draws.size() != 1 || draws[0].scale != 1 || draws[0].destinationX != 0
            || draws[0].destinationY != 0 || draws[0].sourceWidth != width
            || draws[0].sourceHeight != height) {
            return std::nullopt;
        }
        const Draw &d = draws[0];
        TopLevel &t = tops.at(d.top);
        const bool inside = d.sourceX >= 0 && d.sourceY >= 0
                            && d.sourceX + width <= t.width + 2.0 * t.border
                            && d.sourceY + height <= t.height + 2.0 * t.border;
        if (!inside || std::floor(d.sourceX) != d.sourceX || std::floor(d.sourceY) != d.sourceY
            || !name(d.top, t)) {
            return std::nullopt;
        }
        return Source{t.pixmap, static_cast<int>(d.sourceX), static_cast<int>(d.sourceY), {}};
    }

    std::optional<Grab> take()
    {
        if (topologyDirty) {
            refreshTopology();
        }
        ShmBuffer *buffer = freeBuffer();
        starved = buffer == nullptr;
        if (!buffer) {
            return std::nullopt; // the consumer still holds every buffer
        }
        auto lease = std::make_unique<Lease>(Lease{pool, buffer});
        Grab grab;
        Source from;
        if (fastPath()) {
            from = rootSource(*buffer);
            drawn.clear();
        } else {
            // What the canvas or a pixmap held is not followed: buffers fill whole again.
            for (auto &b : pool->buffers) {
                b->whole = true;
            }
            if (displayKind()) {
                xcb_damage_subtract(c, rootDamage, XCB_NONE, XCB_NONE);
            }
            if (!redirected) {
                // Only composing needs the windows' own pixmaps and their damage.
                // Redirecting costs the server a copy of everything drawn, so a display
                // recording that never composes never asks for it.
                xcb_composite_redirect_subwindows(c, root, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
                redirected = true;
                refreshTopology();
            }
            const auto draws = plan(grab.capturedWindow);
            if (!draws) {
                buffer->busy.store(false);
                return std::nullopt;
            }
            drawn.clear();
            for (const Draw &d : *draws) {
                drawn.insert(d.top);
            }
            if (auto window = windowSource(*draws)) {
                from = *window;
            } else {
                const bool timed = CaptureTimings::collecting();
                const auto start = std::chrono::steady_clock::now();
                background();
                for (const Draw &d : *draws) {
                    composite(d);
                }
                if (timed) {
                    xcb_aux_sync(); // the server composes before it copies; timed apart
                    CaptureTimings::record(
                        CaptureTimings::Stage::Composition,
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                            .count());
                }
                from = Source{canvas, 0, 0, {}};
            }
        }
        changed = false;
        grab.displayTime = uptimeSeconds();
        const std::optional<std::uint8_t> depth = read(from, *buffer);
        if (!depth || (from.drawable == canvas && *depth != 32)) {
            buffer->whole = true;
            buffer->busy.store(false);
            return std::nullopt;
        }
        // The root, and a window without alpha, leave the pad byte as the server has it.
        const bool alpha = from.drawable != root && *depth == 32;
        grab.image = QImage(buffer->address,
                            width,
                            height,
                            width * 4,
                            alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32,
                            giveBack,
                            lease.release());
        return grab;
    }

    // The source's rows into the buffer with one SHM request a span; the depth read (0 when
    // there was nothing to copy).
    std::optional<std::uint8_t> read(const Source &from, const ShmBuffer &buffer)
    {
        const CaptureTimings::Span span(CaptureTimings::Stage::Grab);
        const std::vector<RowSpan> rows =
            from.rows.empty() ? std::vector<RowSpan>{{0, height}} : from.rows;
        std::vector<xcb_shm_get_image_cookie_t> cookies;
        for (const auto &[first, last] : rows) {
            if (first < last) {
                cookies.push_back(xcb_shm_get_image(c,
                                                    from.drawable,
                                                    static_cast<std::int16_t>(from.x),
                                                    static_cast<std::int16_t>(from.y + first),
                                                    static_cast<std::uint16_t>(width),
                                                    static_cast<std::uint16_t>(last - first),
                                                    ~0u,
                                                    XCB_IMAGE_FORMAT_Z_PIXMAP,
                                                    buffer.segment,
                                                    static_cast<std::uint32_t>(first) * width * 4));
            }
        }
        if (cookies.empty()) {
            return std::uint8_t{0};
        }
        std::optional<std::uint8_t> depth;
        bool failed = false;
        for (const auto &cookie : cookies) {
            Reply<xcb_shm_get_image_reply_t> image(xcb_shm_get_image_reply(c, cookie, nullptr));
            if (!image) {
                failed = true;
            } else {
                depth = image->depth;
            }
        }
        return failed ? std::nullopt : depth;
    }
};

WindowCompositor::WindowCompositor(const ContentFilter &filter,
                                   const StreamConfiguration &configuration)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->filter = filter;
    m_impl->configuration = configuration;
    m_impl->open();
}

WindowCompositor::~WindowCompositor() = default;

bool WindowCompositor::pollChanges()
{
    return m_impl->poll();
}

std::optional<Grab> WindowCompositor::grab()
{
    return m_impl->take();
}

bool WindowCompositor::starved() const
{
    return m_impl->starved;
}

bool WindowCompositor::broken() const
{
    return xcb_connection_has_error(m_impl->c) != 0;
}

} // namespace kestio::x11
