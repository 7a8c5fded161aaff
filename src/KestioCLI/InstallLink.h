#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kestio {

// One link of the install command in its resolved folder: the link, its receipt
// ".<name>.kestio-install.json" and, while it is replaced, a temporary link
// ".kestio-link-<UUID>". Checked first by validate() for every link, then made by
// install(). Used on the installer's thread while it holds the folder's lock; owns no
// descriptor.
class InstallLink
{
public:
    InstallLink(std::filesystem::path directory, std::string name, std::filesystem::path target);

    const std::filesystem::path &directory() const { return m_directory; }
    const std::string &name() const { return m_name; }
    const std::filesystem::path &target() const { return m_target; }
    std::filesystem::path linkPath() const { return m_directory / m_name; }
    std::filesystem::path receiptPath() const;

    // Throws "install_conflict" (or "command_failed"); changes nothing.
    void validate() const;
    // Creates or replaces the link and leaves its receipt listing the target alone.
    void install() const;
    // The receipt's destinations; empty when there is no receipt. Throws
    // "install_conflict" for anything but a regular file holding one or two strings.
    std::vector<std::string> targets() const;

    // Whether anything, a dangling symbolic link included, has this path.
    static bool exists(const std::filesystem::path &path);

private:
    void writeReceipt(const std::vector<std::string> &destinations) const;

    std::filesystem::path m_directory;
    std::string m_name;
    std::filesystem::path m_target;
};

} // namespace kestio
