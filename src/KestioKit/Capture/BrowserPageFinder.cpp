#include "KestioCapture/BrowserPageFinder.h"

#include "atspi/Client.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <iterator>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>

namespace kestio {

namespace {

constexpr std::chrono::milliseconds kCallTimeout{120};
constexpr int kElementBudget = 400;
constexpr double kRetryInterval = 0.25;
constexpr double kFrameTolerance = 1;

// AT-SPI roles the search knows.
constexpr std::uint32_t kRoleDialog = 16;
constexpr std::uint32_t kRoleFiller = 20;
constexpr std::uint32_t kRoleFrame = 23;
constexpr std::uint32_t kRoleInternalFrame = 28;
constexpr std::uint32_t kRolePageTab = 37;
constexpr std::uint32_t kRolePageTabList = 38;
constexpr std::uint32_t kRolePanel = 39;
constexpr std::uint32_t kRoleScrollPane = 49;
constexpr std::uint32_t kRoleSplitPane = 53;
constexpr std::uint32_t kRoleUnknown = 67;
constexpr std::uint32_t kRoleWindow = 69;
constexpr std::uint32_t kRoleEmbedded = 78;
constexpr std::uint32_t kRoleSection = 85;
constexpr std::uint32_t kRoleRedundantObject = 86;
constexpr std::uint32_t kRoleDocumentWeb = 95;

constexpr std::array kContainerRoles{kRoleFrame,
                                     kRoleWindow,
                                     kRolePanel,
                                     kRoleFiller,
                                     kRoleSection,
                                     kRoleSplitPane,
                                     kRolePageTabList,
                                     kRolePageTab,
                                     kRoleInternalFrame,
                                     kRoleEmbedded,
                                     kRoleRedundantObject,
                                     kRoleUnknown,
                                     kRoleScrollPane};

// The original identifiers first, then Linux ones (desktop-file ids and WM_CLASS classes).
constexpr std::array<std::string_view, 38> kBrowsers{
    "com.apple.safari",
    "com.apple.safaritechnologypreview",
    "com.google.chrome",
    "org.chromium.chromium",
    "com.microsoft.edgemac",
    "org.mozilla.firefox",
    "org.mozilla.firefoxdeveloperedition",
    "org.mozilla.nightly",
    "org.mozilla.nightlyunofficial",
    "com.brave.browser",
    "com.duckduckgo.macos.browser",
    "com.vivaldi.vivaldi",
    "com.operasoftware.opera",
    "com.operasoftware.operagx",
    "company.thebrowser.browser",
    "company.thebrowser.dia",
    "com.kagi.kagimacos",
    "app.zen-browser.zen",
    "chromium",
    "chromium-browser",
    "google-chrome",
    "google-chrome-beta",
    "google-chrome-unstable",
    "firefox",
    "firefox-esr",
    "microsoft-edge",
    "microsoft-edge-beta",
    "microsoft-edge-dev",
    "com.microsoft.edge",
    "brave-browser",
    "vivaldi-stable",
    "vivaldi-snapshot",
    "opera",
    "app.zen_browser.zen",
    "org.gnome.epiphany",
    "org.kde.falkon",
    "librewolf",
    "io.gitlab.librewolf-community",
};

std::optional<Rect> bounds(atspi::Client &client, const atspi::ObjectRef &element)
{
    const std::optional<Rect> frame = client.extents(element);
    if (!frame || frame->isEmpty()) {
        return std::nullopt;
    }
    return frame;
}

bool near(const Rect &a, const Rect &b)
{
    return std::abs(a.minX() - b.minX()) <= kFrameTolerance
           && std::abs(a.minY() - b.minY()) <= kFrameTolerance
           && std::abs(a.maxX() - b.maxX()) <= kFrameTolerance
           && std::abs(a.maxY() - b.maxY()) <= kFrameTolerance;
}

// F inside W grown by the tolerance, answered as F ∩ W.
std::optional<Rect> visiblePart(const Rect &frame, const Rect &window)
{
    const Rect grown = window.insetBy(-kFrameTolerance, -kFrameTolerance);
    if (frame.minX() < grown.minX() || frame.minY() < grown.minY() || frame.maxX() > grown.maxX()
        || frame.maxY() > grown.maxY()) {
        return std::nullopt;
    }
    const Rect part = frame.intersected(window);
    if (part.isEmpty()) {
        return std::nullopt;
    }
    return part;
}

std::optional<Rect>
visiblePart(atspi::Client &client, const atspi::ObjectRef &element, const Rect &window)
{
    const std::optional<Rect> frame = bounds(client, element);
    return frame ? visiblePart(*frame, window) : std::nullopt;
}

// A document's address: Chromium's "URI", else Gecko's "DocURL".
std::optional<std::string> address(atspi::Client &client, const atspi::ObjectRef &element)
{
    const auto attributes = client.documentAttributes(element);
    if (!attributes) {
        return std::nullopt;
    }
    for (const char *key : {"URI", "DocURL"}) {
        if (const auto it = attributes->find(key); it != attributes->end() && !it->second.empty()) {
            return it->second;
        }
    }
    return std::nullopt;
}

struct Search
{
    atspi::Client &client;
    const Rect &windowFrame;
    std::optional<std::string> documentAddress;
    int budget = kElementBudget;
    double bestArea = 0;
    std::optional<atspi::ObjectRef> best;

    std::optional<atspi::ObjectRef> search(const atspi::ObjectRef &element,
                                           const std::optional<atspi::ObjectRef> &scrollArea)
    {
        if (budget <= 0) {
            return std::nullopt;
        }
        --budget;
        const std::optional<std::uint32_t> role = roleOf(element);
        if (!role) {
            return std::nullopt;
        }
        if (*role == kRoleDocumentWeb) {
            webArea(element, scrollArea.value_or(element));
            return found;
        }
        if (!isContainer(*role)) {
            return std::nullopt;
        }
        const std::optional<atspi::ObjectRef> inner =
            *role == kRoleScrollPane ? std::optional(element) : scrollArea;
        const auto children = childrenOf(element);
        if (!children) {
            return std::nullopt;
        }
        prefetch(*children);
        for (const atspi::ObjectRef &child : *children) {
            if (child.isNull()) {
                continue;
            }
            if (auto result = search(child, inner)) {
                return result;
            }
        }
        return std::nullopt;
    }

    static bool isContainer(std::uint32_t role)
    {
        return std::find(kContainerRoles.begin(), kContainerRoles.end(), role)
               != kContainerRoles.end();
    }

    using Key = std::pair<std::string, std::string>;
    static Key key(const atspi::ObjectRef &e) { return {e.bus, e.path}; }

    std::optional<std::uint32_t> roleOf(const atspi::ObjectRef &element)
    {
        if (const auto it = roles.find(key(element)); it != roles.end()) {
            return it->second;
        }
        ++calls;
        return roles[key(element)] = client.rawRole(element);
    }

    std::optional<std::vector<atspi::ObjectRef>> childrenOf(const atspi::ObjectRef &element)
    {
        if (const auto it = childLists.find(key(element)); it != childLists.end()) {
            return it->second;
        }
        ++calls;
        return childLists[key(element)] = client.children(element);
    }

    // The walk asks one element at a time; asking the next level's roles and child lists
    // in two batches saves a round trip per element. Decisions stay the walk's own, and no
    // more elements are asked about than the budget could still visit.
    void prefetch(const std::vector<atspi::ObjectRef> &children)
    {
        std::vector<atspi::ObjectRef> unknown;
        for (const atspi::ObjectRef &child : children) {
            if (int(unknown.size()) >= budget) {
                break;
            }
            if (!child.isNull() && !roles.contains(key(child))) {
                unknown.push_back(child);
            }
        }
        if (unknown.size() < 2) {
            return;
        }
        calls += int(unknown.size());
        const auto answers = client.rawRoles(unknown);
        std::vector<atspi::ObjectRef> containers;
        for (std::size_t i = 0; i < unknown.size() && i < answers.size(); ++i) {
            roles[key(unknown[i])] = answers[i];
            if (answers[i] && isContainer(*answers[i])) {
                containers.push_back(unknown[i]);
            }
        }
        if (containers.empty()) {
            return;
        }
        calls += int(containers.size());
        const auto lists = client.childrenOf(containers);
        for (std::size_t i = 0; i < containers.size() && i < lists.size(); ++i) {
            childLists[key(containers[i])] = lists[i];
        }
    }

    // Another engine may report extents for a hidden tab, so only a showing one counts.
    void webArea(const atspi::ObjectRef &element, const atspi::ObjectRef &candidate)
    {
        ++calls;
        const std::optional<atspi::StateSet> states = client.states(element);
        if (!states || !states->has(atspi::State::Showing)) {
            return;
        }
        ++calls;
        const std::optional<Rect> part = visiblePart(client, candidate, windowFrame);
        if (!part) {
            return;
        }
        calls += documentAddress ? 1 : 0;
        if (documentAddress && address(client, element) == documentAddress) {
            found = candidate;
            return;
        }
        const double area = part->width() * part->height();
        if (area > bestArea) {
            bestArea = area;
            best = candidate;
        }
    }

    std::optional<atspi::ObjectRef> found;
    int calls = 0;
    std::map<Key, std::optional<std::uint32_t>> roles;
    std::map<Key, std::optional<std::vector<atspi::ObjectRef>>> childLists;
};

std::optional<atspi::ObjectRef> findPage(atspi::Client &client,
                                         const atspi::ObjectRef &window,
                                         const Rect &windowFrame,
                                         BrowserViewport::SearchCost &cost)
{
    Search
        search{client, windowFrame, address(client, window), kElementBudget, 0, {}, {}, 1, {}, {}};
    std::optional<atspi::ObjectRef> result = search.search(window, std::nullopt);
    cost = {kElementBudget - search.budget, search.calls};
    return result ? result : search.best;
}

std::unique_ptr<atspi::Client> openClient()
{
    if (atspi::status::isEnabled() != true) {
        return nullptr;
    }
    return atspi::Client::open(kCallTimeout);
}

} // namespace

struct BrowserViewport::Impl
{
    atspi::ObjectRef window;
    // Guards everything below; held for a whole frame() call, never with the sampler's lock.
    std::mutex lock;
    std::optional<atspi::ObjectRef> page;
    double nextSearch = 0;
    std::unique_ptr<atspi::Client> client;
    std::thread::id clientThread;
    SearchCost lastSearch;
};

BrowserViewport::BrowserViewport(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{}

BrowserViewport::~BrowserViewport() = default;

bool BrowserViewport::isBrowser(const std::string &bundleIdentifier)
{
    std::string lower = bundleIdentifier;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
        return static_cast<char>(std::tolower(c));
    });
    const std::string_view id = lower;
    return std::any_of(kBrowsers.begin(), kBrowsers.end(), [&](std::string_view browser) {
        return id == browser
               || (id.size() > browser.size() && id.starts_with(browser)
                   && id[browser.size()] == '.');
    });
}

std::shared_ptr<BrowserViewport> BrowserViewport::make(const x11::WindowInfo &window,
                                                       const std::string &bundleIdentifier,
                                                       pid_t owner)
{
    if (owner <= 0 || !isBrowser(bundleIdentifier)) {
        return nullptr;
    }
    // Linux has no per-application switch for richer trees: the bus's IsEnabled is the
    // only one, and it was checked with the trust.
    const std::unique_ptr<atspi::Client> client = openClient();
    if (!client) {
        return nullptr;
    }
    const std::optional<atspi::ObjectRef> application = client->applicationOf(owner);
    if (!application) {
        return nullptr;
    }
    const auto children = client->children(*application);
    if (!children) {
        return nullptr;
    }
    // A browser may report the client window (its shadow margins included) where the
    // captured frame leaves them out.
    const std::array candidates{window.frame, window.client, window.outer};
    std::vector<atspi::ObjectRef> live;
    std::copy_if(children->begin(),
                 children->end(),
                 std::back_inserter(live),
                 [](const atspi::ObjectRef &child) { return !child.isNull(); });
    // One round trip for every child's role.
    const auto roles = client->rawRoles(live);
    std::vector<atspi::ObjectRef> matches;
    for (std::size_t i = 0; i < live.size(); ++i) {
        const atspi::ObjectRef &child = live[i];
        const auto &role = roles[i];
        if (!role || (*role != kRoleFrame && *role != kRoleWindow && *role != kRoleDialog)) {
            continue;
        }
        const std::optional<Rect> frame = bounds(*client, child);
        if (frame && std::any_of(candidates.begin(), candidates.end(), [&](const Rect &r) {
                return !r.isEmpty() && near(*frame, r);
            })) {
            matches.push_back(child);
        }
    }
    if (matches.size() != 1) {
        std::vector<atspi::ObjectRef> titled;
        if (window.title) {
            for (const atspi::ObjectRef &match : matches) {
                if (client->name(match) == window.title) {
                    titled.push_back(match);
                }
            }
        }
        matches = std::move(titled);
    }
    if (matches.size() != 1) {
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->window = matches.front();
    return std::shared_ptr<BrowserViewport>(new BrowserViewport(std::move(impl)));
}

std::optional<Rect> BrowserViewport::frame(const Rect &windowFrame)
{
    Impl &d = *m_impl;
    const std::lock_guard guard(d.lock);
    const double now = x11::uptimeSeconds();
    // A connection belongs to the thread that opened it. Opening may wait for the bus
    // launcher, so a failed attempt waits for the retry interval like a failed search.
    if (!d.client || d.clientThread != std::this_thread::get_id()) {
        if (now < d.nextSearch) {
            return std::nullopt;
        }
        d.client = atspi::Client::open(kCallTimeout);
        d.clientThread = std::this_thread::get_id();
    }
    if (!d.client) {
        d.nextSearch = now + kRetryInterval;
        return std::nullopt;
    }
    // Nothing here reads events; drop what arrived so the connection's queue stays short.
    d.client->readEvents();
    if (d.page) {
        if (auto part = visiblePart(*d.client, *d.page, windowFrame)) {
            return part;
        }
    }
    if (now < d.nextSearch) {
        return std::nullopt;
    }
    d.page = findPage(*d.client, d.window, windowFrame, d.lastSearch);
    d.nextSearch = d.page ? 0 : now + kRetryInterval;
    return d.page ? visiblePart(*d.client, *d.page, windowFrame) : std::nullopt;
}

BrowserViewport::SearchCost BrowserViewport::lastSearch()
{
    const std::lock_guard guard(m_impl->lock);
    return m_impl->lastSearch;
}

} // namespace kestio
