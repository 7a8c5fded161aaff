#include "KestioAppCore/XdgAutostart.h"

#include <KestioFiles/FileOperations.h>

#include <cstdlib>
#include <string_view>
#include <system_error>

namespace kestio {

namespace {

// An autostart entry is a few lines; anything larger is not ours.
constexpr std::size_t kMaxEntryBytes = 64 * 1024;

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

std::optional<std::string> desktopExecValue(const std::filesystem::path &program)
{
    const std::string &path = program.native();
    if (path.find_first_of("\n\r\t") != std::string::npos) {
        return std::nullopt;
    }
    // Quoted for the Exec rules, then each backslash doubled for the string value.
    std::string value = "\"";
    for (char c : path) {
        switch (c) {
        case '"':
        case '`':
        case '$':
            value += "\\\\";
            value += c;
            break;
        case '\\':
            value += "\\\\\\\\";
            break;
        case '%':
            value += "%%";
            break;
        default:
            value += c;
        }
    }
    value += '"';
    return value;
}

XdgAutostart::XdgAutostart(std::filesystem::path folder, std::filesystem::path program)
    : m_folder(std::move(folder))
    , m_program(std::move(program))
{}

std::filesystem::path XdgAutostart::defaultFolder()
{
    if (const char *config = std::getenv("XDG_CONFIG_HOME")) {
        std::filesystem::path path(config);
        if (path.is_absolute()) {
            return path / "autostart";
        }
    }
    const char *home = std::getenv("HOME");
    return std::filesystem::path(home ? home : "/") / ".config" / "autostart";
}

std::filesystem::path XdgAutostart::runningProgram()
{
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program;
}

XdgAutostart::Found XdgAutostart::read() const
{
    std::string bytes;
    try {
        bytes = files::readRegularFile(file(), kMaxEntryBytes);
    } catch (const std::system_error &error) {
        // Something else at the name (a folder, a huge file) is not ours either.
        return error.code() == std::errc::no_such_file_or_directory ? Found::Nothing
                                                                    : Found::Foreign;
    }
    bool marked = false;
    bool hidden = false;
    std::string_view rest(bytes);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = trimmed(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line == kMarker) {
            marked = true;
        }
        const std::size_t equals = line.find('=');
        if (equals != std::string_view::npos && trimmed(line.substr(0, equals)) == "Hidden"
            && trimmed(line.substr(equals + 1)) == "true") {
            hidden = true;
        }
    }
    if (!marked) {
        return Found::Foreign;
    }
    return hidden ? Found::OursHidden : Found::Ours;
}

LoginItem::Status XdgAutostart::status() const
{
    return read() == Found::Ours ? Status::Enabled : Status::NotRegistered;
}

bool XdgAutostart::registerItem()
{
    if (read() == Found::Foreign || m_program.empty()) {
        return false;
    }
    const std::optional<std::string> exec = desktopExecValue(m_program);
    if (!exec) {
        return false;
    }
    const std::string entry = std::string("[Desktop Entry]\n"
                                          "Type=Application\n"
                                          "Name=Kestio\n"
                                          "Exec=")
                              + *exec
                              + "\n"
                                "Icon=io.kestio.Kestio\n"
                                "Terminal=false\n"
                              + kMarker + "\n";
    try {
        std::filesystem::create_directories(m_folder);
        files::writeAtomically(file(), entry);
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

bool XdgAutostart::unregisterItem()
{
    switch (read()) {
    case Found::Nothing:
        return true;
    case Found::Foreign:
        return false;
    case Found::Ours:
    case Found::OursHidden:
        break;
    }
    try {
        const UniqueFd folder = files::openDirectory(m_folder);
        files::removeAt(folder.get(), kFileName);
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

} // namespace kestio
