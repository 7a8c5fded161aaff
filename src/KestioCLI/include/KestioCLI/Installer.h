#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kestio {

// What an install made: the tool's link, the two skill links, the bin folder and the hint
// for the user, all with resolved paths. A plain value.
struct InstallReceipt
{
    std::string cli;
    std::vector<std::string> skills;
    std::string binDir;
    std::string pathHint;

    friend bool operator==(const InstallReceipt &, const InstallReceipt &) = default;

    // "cli", "skills", "binDir", "pathHint", in this order.
    nlohmann::ordered_json toJson() const;
};

// The install command: links the bundle's tool into a bin folder and its two skill folders
// into an agent-skills folder, each link with a receipt beside it that lists the only
// destinations the link may have, so nothing the installer did not make is ever replaced.
// Installs into the same folders are serialized by exclusive flock locks on the folders.
// Runs synchronously on the calling thread; holds its locks only during run().
class Installer
{
public:
    // `arguments` are the words after "install"; `appPath` is the resolved studio bundle.
    // Throws ControlFailure ("invalid_arguments", "incomplete_bundle", "install_conflict",
    // "command_failed" with the system's description).
    static InstallReceipt run(const std::vector<std::string> &arguments,
                              const std::filesystem::path &appPath);

private:
    static std::map<std::string, std::filesystem::path>
    directories(const std::vector<std::string> &words, const std::filesystem::path &home);
};

} // namespace kestio
