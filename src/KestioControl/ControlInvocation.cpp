#include "KestioControl/ControlInvocation.h"

#include "SystemError.h"

#include <KestioControl/ControlFailure.h>
#include <KestioJson/JsonText.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <ostream>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestio {

namespace {

struct Option
{
    std::string_view word;
    std::string_view key;
};

struct CommandWords
{
    std::string_view command;
    bool takesIdentifier = false;
    std::vector<Option> options;
};

const std::vector<CommandWords> &commandTable()
{
    static const std::vector<CommandWords> kTable{
        {"handshake", false, {}},
        {"capabilities", false, {}},
        {"sources", false, {}},
        {"music.list", false, {}},
        {"record.start", false, {{"--session", "session"}, {"--source", "source"}}},
        {"record.status", true, {}},
        {"record.stop", true, {}},
        {"project.inspect", true, {}},
        {"project.open", true, {}},
        {"project.frame", true, {{"--source-at", "sourceAt"}, {"--out", "out"}}},
        {"project.edit", true, {{"--base", "base"}, {"--file", "edits"}}},
        {"project.music",
         true,
         {{"--base", "base"}, {"--file", "file"}, {"--track", "track"}, {"--remove", "remove"}}},
        {"project.export",
         true,
         {{"--revision", "revision"}, {"--out", "out"}, {"--gif-seconds", "gifSeconds"}}},
    };
    return kTable;
}

std::string resolvePath(const std::string &value, const std::filesystem::path &directory)
{
    const std::filesystem::path path(value);
    // lexically_normal keeps a trailing "/", which the output checks refuse later.
    return (path.is_absolute() ? path : directory / path).lexically_normal().string();
}

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {}
    ~FileDescriptor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    FileDescriptor(FileDescriptor &&) = delete;
    FileDescriptor &operator=(FileDescriptor &&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

ControlFailure unreadable(const std::string &path, int errorNumber)
{
    return {"input_unreadable",
            "Cannot read " + path + ": " + detail::systemErrorText(errorNumber)};
}

ControlFailure notRegularFile()
{
    return ControlFailure::usage("The edit file must be a regular file.");
}

// The file is opened first and examined through its descriptor, so a path swapped for a
// FIFO or a device between the check and the read cannot hang the tool. A symbolic
// link is not a regular file.
std::string readEditFile(const std::string &path)
{
    FileDescriptor fd(
        ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW));
    if (fd.get() < 0) {
        const int error = errno;
        struct stat link
        {};
        if (error == ELOOP && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            throw notRegularFile();
        }
        throw unreadable(path, error);
    }
    struct stat status
    {};
    if (::fstat(fd.get(), &status) != 0) {
        throw unreadable(path, errno);
    }
    if (!S_ISREG(status.st_mode)) {
        throw notRegularFile();
    }
    constexpr std::size_t kReadLimit = ControlRequest::kMaxEditSize + 1;
    std::string bytes(kReadLimit, '\0');
    std::size_t length = 0;
    while (length < kReadLimit) {
        const ssize_t n = ::read(fd.get(), bytes.data() + length, kReadLimit - length);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw unreadable(path, errno);
        }
        if (n == 0) {
            break;
        }
        length += static_cast<std::size_t>(n);
    }
    bytes.resize(length);
    if (length > ControlRequest::kMaxEditSize || !isValidUtf8(bytes)) {
        throw ControlFailure::usage("The edit file is too large or is not UTF-8.");
    }
    return bytes;
}

} // namespace

ControlInvocation ControlInvocation::parse(std::vector<std::string> words,
                                           const std::filesystem::path &directory)
{
    if (const auto json = std::find(words.begin(), words.end(), "--json"); json != words.end()) {
        words.erase(json);
    }
    if (words.empty() || words == std::vector<std::string>{"--help"}
        || words == std::vector<std::string>{"-h"}) {
        return {Help{}};
    }
    std::size_t next = 0;
    const std::string first = words[next++];
    if (first == "install") {
        return {Install{{words.begin() + 1, words.end()}}};
    }
    std::string command;
    if (first == "record" || first == "project" || first == "music") {
        if (next == words.size()) {
            throw ControlFailure::usage("Missing " + first + " command.");
        }
        command = first + "." + words[next++];
    } else if (first == "handshake" || first == "capabilities" || first == "sources") {
        command = first;
    } else {
        throw ControlFailure::usage("Unknown command " + first + ".");
    }
    const auto &table = commandTable();
    const auto row = std::find_if(table.begin(), table.end(), [&](const CommandWords &entry) {
        return entry.command == command;
    });
    if (row == table.end()) {
        throw ControlFailure::usage("Unknown command " + command + ".");
    }

    std::map<std::string, std::string> arguments;
    if (row->takesIdentifier) {
        if (next == words.size()) {
            throw ControlFailure::usage("Missing ID for " + command + ".");
        }
        arguments["id"] = words[next++];
    }
    while (next < words.size()) {
        const std::string &word = words[next++];
        const auto option = std::find_if(row->options.begin(),
                                         row->options.end(),
                                         [&](const Option &entry) { return entry.word == word; });
        if (option == row->options.end() || arguments.count(std::string(option->key)) != 0) {
            throw ControlFailure::usage("Invalid, incomplete or repeated option " + word + " for "
                                        + command + ".");
        }
        const std::string key(option->key);
        if (key == "remove") {
            arguments[key] = "true";
            continue;
        }
        if (next == words.size() || words[next].empty() || words[next].rfind("--", 0) == 0) {
            throw ControlFailure::usage("Missing value for " + word + ".");
        }
        arguments[key] = words[next++];
    }

    for (const char *key : {"out", "file"}) {
        if (const auto it = arguments.find(key); it != arguments.end()) {
            it->second = resolvePath(it->second, directory);
        }
    }
    if (const auto it = arguments.find("edits"); it != arguments.end()) {
        it->second = readEditFile(resolvePath(it->second, directory));
    }

    ControlRequest request(command, std::move(arguments));
    (void)request.encoded();
    return {Host{std::move(request)}};
}

void PrintTo(const ControlInvocation &invocation, std::ostream *out)
{
    if (std::holds_alternative<ControlInvocation::Help>(invocation.action)) {
        *out << "Help";
    } else if (const auto *install = std::get_if<ControlInvocation::Install>(&invocation.action)) {
        *out << "Install{";
        for (const std::string &word : install->words) {
            *out << " \"" << word << "\"";
        }
        *out << " }";
    } else {
        *out << "Host{";
        PrintTo(std::get<ControlInvocation::Host>(invocation.action).request, out);
        *out << "}";
    }
}

} // namespace kestio
