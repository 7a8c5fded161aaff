#pragma once

#include <KestioPresentation/LoginItem.h>

#include <filesystem>
#include <optional>
#include <string>

namespace kestio {

// The Exec value of a desktop entry that runs one program: the path in double quotes
// (where '"', '`', '$' and '\' take a backslash), each backslash doubled again for the
// string value, '%' written "%%". None for a path holding a newline, CR or tab, which no
// entry can carry.
std::optional<std::string> desktopExecValue(const std::filesystem::path &program);

// Launching at login as an XDG autostart file named after the studio's desktop entry.
// Enabled means the file exists, carries Kestio's marker key and is not Hidden=true. A file
// without the marker is the user's: it is never replaced or removed.
class XdgAutostart final : public LoginItem
{
public:
    static constexpr const char *kFileName = "io.kestio.Kestio.desktop";
    static constexpr const char *kMarker = "X-Kestio-Autostart=true";

    XdgAutostart(std::filesystem::path folder, std::filesystem::path program);

    // "$XDG_CONFIG_HOME/autostart" when that variable is absolute, else
    // "~/.config/autostart".
    static std::filesystem::path defaultFolder();
    // The resolved path of the running executable (/proc/self/exe).
    static std::filesystem::path runningProgram();

    std::filesystem::path file() const { return m_folder / kFileName; }

    Status status() const override;
    bool registerItem() override;
    bool unregisterItem() override;
    std::filesystem::path managementFolder() const override { return m_folder; }

private:
    enum class Found {
        Nothing,
        Ours,
        OursHidden,
        Foreign,
    };
    Found read() const;

    std::filesystem::path m_folder;
    std::filesystem::path m_program;
};

} // namespace kestio
