#include "KestioControl/ControlClient.h"

#include "ControlJson.h"
#include "SystemError.h"

#include <KestioControl/ControlConnection.h>
#include <KestioControl/ControlFailure.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace kestio {

namespace {

constexpr std::size_t kInfoLimit = 1048576;

ControlFailure hostNotFound()
{
    return {"host_not_found", "Cannot identify the Kestio.app containing this CLI."};
}

ControlFailure otherCopyRunning()
{
    return {"host_mismatch",
            "A different copy of Kestio.app is running.",
            "Quit it or use its bundled CLI."};
}

ControlFailure mismatchedStudio()
{
    return {"host_mismatch", "The running Kestio does not match this CLI."};
}

ControlFailure launchFailure(const std::string &description)
{
    return {"host_unavailable", "Cannot launch Kestio: " + description};
}

// Read without following the file into a FIFO or a device.
std::optional<std::string> readBundleIdentifier(const std::filesystem::path &appPath)
{
    const std::filesystem::path info = appPath / kBundleInfo;
    const int fd = ::open(info.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string bytes;
    struct stat status
    {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        bytes.resize(kInfoLimit + 1);
        std::size_t length = 0;
        while (length < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + length, bytes.size() - length);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            length += static_cast<std::size_t>(n);
        }
        bytes.resize(length);
    }
    ::close(fd);
    if (bytes.empty() || bytes.size() > kInfoLimit) {
        return std::nullopt;
    }
    const auto parsed = detail::parseControlJson(bytes);
    if (!parsed || !parsed->is_object()) {
        return std::nullopt;
    }
    const auto id = parsed->find("CFBundleIdentifier");
    if (id == parsed->end() || !id->is_string()) {
        return std::nullopt;
    }
    return id->get<std::string>();
}

enum class Runs {
    Expected,
    Other,
    Gone,
    Unknown
};

// What the process runs, against the executable at `expected` (already resolved). The
// kernel's link has every symbolic link resolved; a replaced file reads " (deleted)".
Runs runs(pid_t pid, const std::filesystem::path &expected)
{
    if (pid <= 0) {
        return Runs::Unknown;
    }
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink(link, ec);
    if (!ec) {
        return exe == expected ? Runs::Expected : Runs::Other;
    }
    // A process that ended while it was looked at is no other copy; one whose executable
    // cannot be read (another user's) is not known to be one.
    if (::kill(pid, 0) != 0 && errno == ESRCH) {
        return Runs::Gone;
    }
    return Runs::Unknown;
}

ControlFailure uninspectableOwner()
{
    return {"host_unavailable",
            "The Kestio process could not be reached.",
            "The studio's bus name belongs to a process whose executable cannot be read "
            "(another user's?). End it, then try again."};
}

// Commands that only read: repeating one after a lost reply changes nothing.
bool onlyReads(const std::string &command)
{
    return command == "capabilities" || command == "sources" || command == "music.list"
           || command == "record.status" || command == "project.inspect"
           || command == "project.frame";
}

// Starts the studio detached: a session of its own, standard streams on /dev/null, no
// inherited descriptors, default signal handling, the environment kept.
pid_t launch(const std::filesystem::path &executable)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD, SIGUSR1, SIGUSR2}) {
        sigaddset(&defaults, signal);
    }
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::string path = executable.string();
    std::string argument = kCliHostArgument;
    char *argv[] = {path.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int r = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (r != 0) {
        throw launchFailure(detail::systemErrorText(r));
    }
    return pid;
}

} // namespace

ControlClient::ControlClient(std::filesystem::path appPath)
    : ControlClient(std::move(appPath), Options{})
{}

ControlClient::ControlClient(std::filesystem::path appPath, Options options)
    : m_appPath(std::move(appPath))
    , m_options(std::move(options))
{}

std::optional<std::string> ControlClient::bundleIdentifier(const std::filesystem::path &appPath)
{
    return readBundleIdentifier(appPath);
}

std::chrono::seconds ControlClient::replyTimeout(std::string_view command)
{
    if (command == "project.export") {
        return std::chrono::seconds(3600);
    }
    if (command == "record.stop") {
        return std::chrono::seconds(180);
    }
    return std::chrono::seconds(60);
}

ControlReply ControlClient::execute(const ControlRequest &request) const
{
    // Every comparison uses the bundle's resolved path; its identity is read through
    // the path as given.
    std::error_code ec;
    const std::filesystem::path studioPath = std::filesystem::canonical(m_appPath, ec);
    if (ec) {
        throw hostNotFound();
    }
    const std::optional<std::string> identifier = bundleIdentifier(m_appPath);
    if (!identifier || *identifier != m_options.bundleIdentifier) {
        throw hostNotFound();
    }
    const std::filesystem::path expectedExecutable =
        std::filesystem::weakly_canonical(studioPath / kStudioExecutable, ec);
    const std::string &busName = m_options.bundleIdentifier;

    ControlConnection connection = ControlConnection::session();
    // A plain value rather than an optional: 0 is never a child's id, and the optimizer
    // cannot lose track of whether it was set.
    pid_t child = 0;
    for (int look = 0;; ++look) {
        std::optional<pid_t> running;
        if (const auto owner = connection.nameOwner(busName)) {
            running = connection.processOf(*owner);
        }
        if (!running) {
            child = launch(m_appPath / kStudioExecutable);
            break;
        }
        const Runs found = runs(*running, expectedExecutable);
        if (found == Runs::Expected) {
            break;
        }
        if (found == Runs::Other) {
            throw otherCopyRunning();
        }
        if (found == Runs::Unknown) {
            throw uninspectableOwner();
        }
        // Gone: the name is free, or about to be; look again.
        if (look >= 20) {
            throw uninspectableOwner();
        }
        std::this_thread::sleep_for(m_options.retryInterval);
    }

    const ControlRequest handshake("handshake");
    const auto deadline = std::chrono::steady_clock::now() + m_options.handshakeWindow;
    std::optional<ControlConnection::Answer> answer;
    for (;;) {
        std::optional<ControlFailure> failure;
        try {
            answer = connection.send(handshake, busName, replyTimeout(handshake.command));
            failure = answer->reply.error();
        } catch (const ControlFailure &thrown) {
            failure = thrown;
        }
        if (!failure) {
            break;
        }
        if (failure->code() != "event_unhandled" || std::chrono::steady_clock::now() >= deadline) {
            throw *failure;
        }
        if (child > 0) {
            int status = 0;
            if (::waitpid(child, &status, WNOHANG) == child) {
                // The loser of two studios started at once hands over to the winner.
                if (WIFEXITED(status) && WEXITSTATUS(status) == kStudioAlreadyRunningExitStatus) {
                    child = 0;
                } else if (WIFEXITED(status)) {
                    throw launchFailure("it exited with status "
                                        + std::to_string(WEXITSTATUS(status)) + ".");
                } else {
                    throw launchFailure("it ended with signal " + std::to_string(WTERMSIG(status))
                                        + ".");
                }
            }
        }
        std::this_thread::sleep_for(m_options.retryInterval);
    }

    // The studio that answered is the one that must serve the request: check its
    // executable, then talk to its unique name only, so a new owner of the well-known
    // name cannot take the request.
    const std::optional<pid_t> pid = connection.processOf(answer->sender);
    const Runs answered = pid ? runs(*pid, expectedExecutable) : Runs::Gone;
    if (answered == Runs::Gone) {
        // Ended between its answer and this look: nothing was sent, so trying again is safe.
        throw ControlFailure("host_unavailable",
                             "The Kestio process could not be reached.",
                             "Kestio quit before the request was sent. Run the command again.");
    }
    if (answered != Runs::Expected) {
        throw mismatchedStudio();
    }
    if (request.command == handshake.command) {
        return answer->reply;
    }
    try {
        return connection.send(request, answer->sender, replyTimeout(request.command)).reply;
    } catch (const ControlFailure &failure) {
        if (failure.code() != "host_unavailable" || onlyReads(request.command)) {
            throw;
        }
        // The request reached the studio, which went away before answering: it may
        // have done the work.
        throw ControlFailure(failure.code(),
                             failure.message(),
                             "Kestio went away after receiving the request, which may have "
                             "been applied. Check with `kestio project inspect`.");
    }
}

} // namespace kestio
