#include "KestioCLI/Installer.h"

#include "InstallLink.h"

#include <KestioControl/ControlFailure.h>
#include <KestioFiles/FileOperations.h>
#include <KestioFiles/FolderOperations.h>
#include <KestioFiles/UniqueFd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <system_error>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestio {

namespace {

namespace fs = std::filesystem;

const char *const kBinFlag = "--bin-dir";
const char *const kSkillsFlag = "--skills-dir";
const char *const kSkillNames[] = {"kestio-record", "kestio-promo"};

std::string systemText(int error)
{
    const char *text = ::strerrordesc_np(error);
    return text != nullptr ? text : "Unknown error " + std::to_string(error);
}

ControlFailure refusedWords()
{
    return {"invalid_arguments", "install 接受 --bin-dir DIR 和 --skills-dir DIR。"};
}

ControlFailure posixFailure(int error)
{
    return {"command_failed", systemText(error)};
}

// The user database entry by uid or by name; grows the buffer while it is too small.
template<typename Lookup>
std::optional<fs::path> passwordHome(Lookup lookup)
{
    std::string buffer(1024, '\0');
    for (;;) {
        passwd entry{};
        passwd *found = nullptr;
        const int r = lookup(&entry, buffer.data(), buffer.size(), &found);
        if (r == ERANGE && buffer.size() < (1U << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (r != 0 || found == nullptr || found->pw_dir == nullptr || *found->pw_dir == '\0') {
            return std::nullopt;
        }
        return fs::path(found->pw_dir);
    }
}

fs::path currentHome()
{
    if (const char *home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    const uid_t uid = ::getuid();
    if (auto home =
            passwordHome([uid](passwd *entry, char *buffer, std::size_t size, passwd **found) {
                return ::getpwuid_r(uid, entry, buffer, size, found);
            })) {
        return *home;
    }
    throw ControlFailure("command_failed", "Cannot find the home directory.");
}

// "~" and "~/…" name the home folder, "~user" and "~user/…" that user's; an unknown user
// leaves the word as it is.
fs::path expandTilde(const std::string &value, const fs::path &home)
{
    if (value.empty() || value[0] != '~') {
        return value;
    }
    const std::size_t slash = value.find('/');
    const std::string user = value.substr(1, slash == std::string::npos ? slash : slash - 1);
    const std::string rest = slash == std::string::npos ? "" : value.substr(slash + 1);
    std::optional<fs::path> base;
    if (user.empty()) {
        base = home;
    } else {
        base = passwordHome([&user](passwd *entry, char *buffer, std::size_t size, passwd **found) {
            return ::getpwnam_r(user.c_str(), entry, buffer, size, found);
        });
    }
    if (!base) {
        return value;
    }
    return rest.empty() ? *base : *base / rest;
}

fs::path standardizedDirectory(const std::string &value, const fs::path &home)
{
    fs::path path = expandTilde(value, home);
    if (path.is_relative()) {
        std::error_code ec;
        const fs::path cwd = fs::current_path(ec);
        if (ec) {
            throw posixFailure(ec.value());
        }
        path = cwd / path;
    }
    path = path.lexically_normal();
    // No trailing separator: "a/b/" names the folder "a/b".
    if (path.has_relative_path() && !path.has_filename()) {
        path = path.parent_path();
    }
    return path;
}

// Creates the folder with its missing parents and returns it with every link resolved.
fs::path directory(const fs::path &path)
{
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) {
        throw ControlFailure("command_failed", path.string() + ": " + systemText(ec.value()));
    }
    char *resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        throw posixFailure(ENOENT);
    }
    fs::path result(resolved);
    std::free(resolved);
    return result;
}

bool isExecutableFile(const fs::path &path)
{
    struct stat status
    {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)
           && ::access(path.c_str(), X_OK) == 0;
}

bool isReadableFile(const fs::path &path)
{
    try {
        files::openRegularFile(path, true);
        return true;
    } catch (const std::system_error &) {
        return false;
    }
}

// Exclusive locks on each distinct folder, taken in ascending byte order so that two
// installs sharing folders cannot deadlock; released when the descriptors close.
std::vector<UniqueFd> lockDirectories(const std::vector<InstallLink> &links)
{
    std::set<std::string> paths;
    for (const InstallLink &link : links) {
        paths.insert(link.directory().string());
    }
    std::vector<UniqueFd> locks;
    for (const std::string &path : paths) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            throw posixFailure(EACCES);
        }
        locks.emplace_back(fd);
        try {
            files::lockExclusive(fd);
        } catch (const std::system_error &) {
            throw posixFailure(EIO);
        }
    }
    return locks;
}

} // namespace

nlohmann::ordered_json InstallReceipt::toJson() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["cli"] = cli;
    json["skills"] = skills;
    json["binDir"] = binDir;
    json["pathHint"] = pathHint;
    return json;
}

std::map<std::string, fs::path> Installer::directories(const std::vector<std::string> &words,
                                                       const fs::path &home)
{
    std::map<std::string, fs::path> result;
    for (std::size_t i = 0; i < words.size(); i += 2) {
        const std::string &flag = words[i];
        if ((flag != kBinFlag && flag != kSkillsFlag) || result.contains(flag)
            || i + 1 >= words.size()) {
            throw refusedWords();
        }
        const std::string &value = words[i + 1];
        if (value.empty() || value.starts_with("--")) {
            throw refusedWords();
        }
        result[flag] = standardizedDirectory(value, home);
    }
    return result;
}

InstallReceipt Installer::run(const std::vector<std::string> &arguments, const fs::path &appPath)
{
    const fs::path home = currentHome();
    const std::map<std::string, fs::path> given = directories(arguments, home);
    const auto chosen = [&](const char *flag, const char *fallback) {
        const auto found = given.find(flag);
        return found != given.end() ? found->second : home / fallback;
    };

    // The skills folder first: when it cannot be made, the bin folder is left alone.
    const fs::path skillsDirectory = directory(chosen(kSkillsFlag, ".agents/skills"));
    const fs::path skillsRoot = appPath / "Contents/Resources/Skills";
    std::vector<InstallLink> skillLinks;
    for (const char *name : kSkillNames) {
        skillLinks.emplace_back(skillsDirectory, name, skillsRoot / name);
    }
    const fs::path binDirectory = directory(chosen(kBinFlag, ".local/bin"));

    std::vector<InstallLink> links;
    links.emplace_back(binDirectory, "kestio", appPath / "Contents/Helpers/KestioCLI");
    links.insert(links.end(), skillLinks.begin(), skillLinks.end());

    if (!isExecutableFile(links[0].target())) {
        throw ControlFailure("incomplete_bundle", "应用包缺少 CLI，请从完整的 Kestio.app 安装。");
    }
    for (std::size_t i = 1; i < links.size(); ++i) {
        if (!isReadableFile(links[i].target() / "SKILL.md")) {
            throw ControlFailure("incomplete_bundle",
                                 "应用包缺少 " + links[i].name()
                                     + "/SKILL.md，请从完整的 Kestio.app 安装。");
        }
    }

    std::vector<UniqueFd> locks = lockDirectories(links);
    for (const InstallLink &link : links) {
        link.validate();
    }
    for (const InstallLink &link : links) {
        link.install();
    }

    InstallReceipt receipt;
    receipt.cli = links[0].linkPath().string();
    receipt.skills = {links[1].linkPath().string(), links[2].linkPath().string()};
    receipt.binDir = binDirectory.string();
    receipt.pathHint =
        "将 " + receipt.binDir + " 加入 PATH，然后在目标项目中启用 kestio-record 或 kestio-promo。";
    for (UniqueFd &lock : locks) {
        lock.reset();
    }
    return receipt;
}

} // namespace kestio
