#include "InstallLink.h"

#include <KestioControl/ControlFailure.h>
#include <KestioFiles/FileOperations.h>
#include <KestioFiles/FolderOperations.h>
#include <KestioJson/JsonText.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestio {

namespace {

namespace fs = std::filesystem;

// A receipt holds two paths; anything this large is not one.
constexpr std::size_t kReceiptLimit = 65536;

const char *const kConflictMessage = "安装位置已有其他内容：";
const char *const kConflictRecovery = "请保留或移走该文件，或者选择其他安装目录。";

ControlFailure conflict(const fs::path &path)
{
    return {"install_conflict", kConflictMessage + path.string(), kConflictRecovery};
}

std::string systemText(int error)
{
    const char *text = ::strerrordesc_np(error);
    return text != nullptr ? text : "Unknown error " + std::to_string(error);
}

ControlFailure fileFailure(const fs::path &path, int error)
{
    return {"command_failed", path.string() + ": " + systemText(error)};
}

ControlFailure posixFailure(int error)
{
    return {"command_failed", systemText(error)};
}

// A version 4 UUID in canonical upper-case form.
std::string randomUuid()
{
    std::array<unsigned char, 16> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw posixFailure(errno);
        }
        filled += static_cast<std::size_t>(got);
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text += '-';
        }
        std::array<char, 3> hex{};
        std::snprintf(hex.data(), hex.size(), "%02X", bytes[i]);
        text += hex.data();
    }
    return text;
}

// The destination of a symbolic link, read without following it; nothing when the entry
// is not a symbolic link or cannot be read.
std::optional<std::string> linkDestination(const fs::path &path)
{
    std::string buffer(4096, '\0');
    for (;;) {
        const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0) {
            return std::nullopt;
        }
        if (static_cast<std::size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(length));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool listed(const std::vector<std::string> &destinations, const std::string &destination)
{
    return std::find(destinations.begin(), destinations.end(), destination) != destinations.end();
}

} // namespace

InstallLink::InstallLink(fs::path directory, std::string name, fs::path target)
    : m_directory(std::move(directory))
    , m_name(std::move(name))
    , m_target(std::move(target))
{}

fs::path InstallLink::receiptPath() const
{
    return m_directory / ("." + m_name + ".kestio-install.json");
}

bool InstallLink::exists(const fs::path &path)
{
    struct stat status
    {};
    if (::lstat(path.c_str(), &status) == 0) {
        return true;
    }
    if (errno == ENOENT) {
        return false;
    }
    throw fileFailure(path, errno);
}

std::vector<std::string> InstallLink::targets() const
{
    const fs::path receipt = receiptPath();
    if (!exists(receipt)) {
        return {};
    }
    struct stat status
    {};
    if (::lstat(receipt.c_str(), &status) != 0) {
        throw fileFailure(receipt, errno);
    }
    // Only a regular file is read: a FIFO would block the install while it holds the
    // folder locks, and a device or a huge file would be read whole.
    if (!S_ISREG(status.st_mode)) {
        throw conflict(receipt);
    }
    std::string bytes;
    try {
        const UniqueFd fd = files::openRegularFile(receipt, false);
        bytes = files::readAll(fd.get(), kReceiptLimit);
    } catch (const std::system_error &) {
        throw conflict(receipt);
    }
    nlohmann::ordered_json parsed;
    try {
        parsed = parseJsonText(bytes);
    } catch (const std::exception &) {
        throw conflict(receipt);
    }
    if (!parsed.is_array() || parsed.empty() || parsed.size() > 2) {
        throw conflict(receipt);
    }
    std::vector<std::string> destinations;
    for (const auto &entry : parsed) {
        if (!entry.is_string()) {
            throw conflict(receipt);
        }
        destinations.push_back(entry.get<std::string>());
    }
    return destinations;
}

void InstallLink::validate() const
{
    // A broken receipt is reported even where no link stands yet.
    const std::vector<std::string> destinations = targets();
    const fs::path link = linkPath();
    if (!exists(link)) {
        return;
    }
    struct stat status
    {};
    if (::lstat(link.c_str(), &status) != 0) {
        throw fileFailure(link, errno);
    }
    if (!S_ISLNK(status.st_mode)) {
        throw conflict(link);
    }
    const std::optional<std::string> destination = linkDestination(link);
    if (!destination || !listed(destinations, *destination)) {
        throw conflict(link);
    }
}

void InstallLink::writeReceipt(const std::vector<std::string> &destinations) const
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const std::string &destination : destinations) {
        list.push_back(destination);
    }
    const fs::path receipt = receiptPath();
    std::string text;
    try {
        text = writeJsonText(list, JsonTextKeyOrder::Declared, JsonTextInvalidUtf8::Refuse);
    } catch (const JsonTextError &) {
        throw fileFailure(receipt, EILSEQ);
    }
    try {
        files::writeAtomically(receipt, text);
    } catch (const std::system_error &error) {
        throw fileFailure(receipt, error.code().value());
    }
}

void InstallLink::install() const
{
    const fs::path link = linkPath();
    const std::string target = m_target.string();
    const std::optional<std::string> current = linkDestination(link);
    if (current == target) {
        writeReceipt({target});
        return;
    }
    std::vector<std::string> replacing;
    if (current) {
        replacing.push_back(*current);
    }
    replacing.push_back(target);
    // From here until the last write the receipt lists whatever the link points at.
    writeReceipt(replacing);

    if (!current) {
        if (::symlink(target.c_str(), link.c_str()) != 0) {
            throw fileFailure(link, errno);
        }
        writeReceipt({target});
        return;
    }

    const std::string temporaryName = ".kestio-link-" + randomUuid();
    const fs::path temporary = m_directory / temporaryName;
    if (::symlink(target.c_str(), temporary.c_str()) != 0) {
        throw fileFailure(temporary, errno);
    }
    bool removeTemporary = true;
    try {
        // An exchange, unlike rename, shows what stood at the link path at that instant:
        // when it is not the link that was checked (another program put something there
        // since), it is swapped back, so nothing the installer did not make is lost.
        bool exchanged = false;
        try {
            files::exchangeAt(AT_FDCWD, temporary.string(), AT_FDCWD, link.string());
            exchanged = true;
        } catch (const std::system_error &error) {
            const int code = error.code().value();
            if (code != EINVAL && code != ENOSYS) {
                throw posixFailure(EIO);
            }
        }
        if (exchanged) {
            struct stat status
            {};
            const std::optional<std::string> replaced =
                ::lstat(temporary.c_str(), &status) == 0 && S_ISLNK(status.st_mode)
                    ? linkDestination(temporary)
                    : std::nullopt;
            if (!replaced || !listed(replacing, *replaced)) {
                try {
                    files::exchangeAt(AT_FDCWD, temporary.string(), AT_FDCWD, link.string());
                } catch (const std::system_error &) {
                    // The foreign entry now sits at the temporary path: keep it there.
                    removeTemporary = false;
                }
                throw conflict(link);
            }
        } else if (::rename(temporary.c_str(), link.c_str()) != 0) {
            throw posixFailure(EIO);
        }
    } catch (...) {
        if (removeTemporary) {
            ::unlink(temporary.c_str());
        }
        throw;
    }
    ::unlink(temporary.c_str());
    writeReceipt({target});
}

} // namespace kestio
