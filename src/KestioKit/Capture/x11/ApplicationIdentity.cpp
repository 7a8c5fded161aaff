#include "x11/ApplicationIdentity.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <system_error>
#include <vector>

#include <sys/stat.h>

namespace kestio::x11 {

namespace {

namespace fs = std::filesystem;

struct DesktopEntry
{
    std::string name;
    std::string startupWMClass;
    std::string icon;
};

struct DesktopIndex
{
    std::vector<std::pair<std::string, std::int64_t>> stamps; // folder, mtime (ns)
    std::map<std::string, DesktopEntry> byID;
    // Earlier folders first, as they take precedence.
    std::vector<std::string> order;
};

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) {
        return static_cast<char>(std::tolower(c));
    });
    return s;
}

std::vector<fs::path> applicationFolders()
{
    std::vector<fs::path> folders;
    const char *home = std::getenv("XDG_DATA_HOME");
    if (home && *home) {
        folders.emplace_back(fs::path(home) / "applications");
    } else if (const char *h = std::getenv("HOME"); h && *h) {
        folders.emplace_back(fs::path(h) / ".local/share/applications");
    }
    const char *dirs = std::getenv("XDG_DATA_DIRS");
    std::stringstream list((dirs && *dirs) ? dirs : "/usr/local/share:/usr/share");
    std::string dir;
    while (std::getline(list, dir, ':')) {
        if (!dir.empty()) {
            folders.emplace_back(fs::path(dir) / "applications");
        }
    }
    return folders;
}

std::int64_t stamp(const fs::path &folder)
{
    struct stat st
    {};
    if (::stat(folder.c_str(), &st) != 0) {
        return -1;
    }
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

DesktopEntry parse(const fs::path &file)
{
    DesktopEntry entry;
    std::ifstream in(file);
    std::string line;
    bool inMain = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.front() == '[') {
            inMain = line == "[Desktop Entry]";
            continue;
        }
        if (!inMain) {
            continue;
        }
        if (line.starts_with("Name=") && entry.name.empty()) {
            entry.name = line.substr(5);
        } else if (line.starts_with("StartupWMClass=")) {
            entry.startupWMClass = line.substr(15);
        } else if (line.starts_with("Icon=")) {
            entry.icon = line.substr(5);
        }
    }
    return entry;
}

// The index is shared read-only; a rebuild replaces it, so readers on other threads keep
// the one they hold.
std::shared_ptr<const DesktopIndex> index()
{
    static std::mutex mutex;
    static std::shared_ptr<const DesktopIndex> cached;
    std::lock_guard lock(mutex);
    const auto folders = applicationFolders();
    std::vector<std::pair<std::string, std::int64_t>> stamps;
    for (const fs::path &f : folders) {
        stamps.emplace_back(f.string(), stamp(f));
    }
    if (cached && stamps == cached->stamps) {
        return cached;
    }
    auto fresh = std::make_shared<DesktopIndex>();
    DesktopIndex &building = *fresh;
    building.stamps = stamps;
    for (const fs::path &folder : folders) {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(folder, ec);
             !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (it->path().extension() != ".desktop" || !it->is_regular_file(ec)) {
                continue;
            }
            std::string id = fs::relative(it->path(), folder, ec).string();
            id = id.substr(0, id.size() - 8);
            std::replace(id.begin(), id.end(), '/', '-');
            if (building.byID.contains(id)) {
                continue;
            }
            building.byID.emplace(id, parse(it->path()));
            building.order.push_back(id);
        }
    }
    cached = std::move(fresh);
    return cached;
}

std::string executableName(pid_t pid)
{
    std::error_code ec;
    const auto exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    if (!ec && !exe.filename().empty()) {
        return exe.filename().string();
    }
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

std::string commandName(pid_t pid)
{
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

} // namespace

std::optional<std::string> desktopFileIcon(const std::string &desktopFileID)
{
    const auto shared = index();
    const auto entry = shared->byID.find(desktopFileID);
    if (entry == shared->byID.end() || entry->second.icon.empty()) {
        return std::nullopt;
    }
    return entry->second.icon;
}

ApplicationIdentity identify(pid_t pid, const WindowInfo &window)
{
    const auto shared = index();
    const DesktopIndex &desktop = *shared;
    std::optional<std::string> fileID;
    if (window.desktopFileID) {
        std::string id = *window.desktopFileID;
        if (id.ends_with(".desktop")) {
            id.resize(id.size() - 8);
        }
        fileID = id;
    } else if (!window.wmClass.empty() || !window.wmInstance.empty()) {
        const std::string cls = lower(window.wmClass);
        const std::string instance = lower(window.wmInstance);
        for (const std::string &id : desktop.order) {
            const std::string wanted = lower(desktop.byID.at(id).startupWMClass);
            if (!wanted.empty() && (wanted == cls || wanted == instance)) {
                fileID = id;
                break;
            }
        }
    }
    ApplicationIdentity identity;
    if (fileID) {
        identity.bundleIdentifier = *fileID;
        if (const auto entry = desktop.byID.find(*fileID); entry != desktop.byID.end()) {
            identity.name = entry->second.name;
        }
    } else if (!window.wmClass.empty()) {
        identity.bundleIdentifier = lower(window.wmClass);
    } else {
        identity.bundleIdentifier = executableName(pid);
    }
    if (identity.name.empty()) {
        identity.name = !window.wmClass.empty() ? window.wmClass : commandName(pid);
    }
    if (identity.bundleIdentifier.empty()) {
        identity.bundleIdentifier = "pid-" + std::to_string(pid);
    }
    return identity;
}

} // namespace kestio::x11
