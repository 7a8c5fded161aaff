#include "KestioCLI/KestioCLI.h"

#include "KestioCLI/Installer.h"

#include <KestioControl/ControlChannel.h>
#include <KestioControl/ControlClient.h>
#include <KestioControl/ControlFailure.h>
#include <KestioControl/ControlInvocation.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <unistd.h>

namespace kestio {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDeletedSuffix = " (deleted)";

ControlFailure notLocated()
{
    return {"host_not_found", "Cannot locate the running KestioCLI."};
}

ControlFailure notInBundle()
{
    return {"host_not_found",
            "This CLI must run from Kestio.app/Contents/Helpers.",
            "Run Kestio.app/Contents/Helpers/KestioCLI install to link the bundled CLI."};
}

std::string systemText(int error)
{
    const char *text = ::strerrordesc_np(error);
    return text != nullptr ? text : "Unknown error " + std::to_string(error);
}

// Every byte or the errno of the write that failed; SIGPIPE is ignored, so a closed
// reader shows up here as EPIPE.
int writeFully(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (written == 0) {
            return EIO;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

int reportUnwritable(int error, int errorFd)
{
    const std::string line = "Cannot write to standard output: " + systemText(error) + "\n";
    writeFully(errorFd, line);
    return 1;
}

// The kernel's link already has every symbolic link resolved; a replaced or removed
// executable reads "<path> (deleted)" and leads nowhere.
std::optional<fs::path> runningExecutable()
{
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length <= 0) {
            return std::nullopt;
        }
        if (static_cast<std::size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(length));
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    if (buffer.size() >= kDeletedSuffix.size() && buffer.ends_with(kDeletedSuffix)) {
        return std::nullopt;
    }
    return fs::path(buffer);
}

fs::path workingDirectory()
{
    std::error_code ec;
    fs::path directory = fs::current_path(ec);
    if (ec) {
        throw ControlFailure("command_failed",
                             "Cannot read the current directory: " + systemText(ec.value()));
    }
    return directory;
}

// The reply of one run, or nothing for help, which needs no bundle.
std::optional<ControlReply> respond(const std::vector<std::string> &words)
{
    const ControlInvocation invocation = ControlInvocation::parse(words, workingDirectory());
    if (std::holds_alternative<ControlInvocation::Help>(invocation.action)) {
        return std::nullopt;
    }
    const fs::path app = KestioCLI::bundledApplication();
    if (const auto *install = std::get_if<ControlInvocation::Install>(&invocation.action)) {
        return ControlReply::success(Installer::run(install->words, app).toJson());
    }
    return ControlClient(app).execute(std::get<ControlInvocation::Host>(invocation.action).request);
}

} // namespace

const std::string_view KestioCLI::kUsage =
    "Usage: kestio [--json] COMMAND\n"
    "\n"
    "  handshake\n"
    "  capabilities\n"
    "  sources\n"
    "  music list\n"
    "  record start --session UUID --source TOKEN\n"
    "  record status UUID\n"
    "  record stop UUID\n"
    "  project inspect UUID\n"
    "  project frame UUID --source-at SECONDS --out PNG\n"
    "  project edit UUID --base REVISION --file EDITS.json\n"
    "  project music UUID --base REVISION (--file AUDIO | --track UUID | --remove)\n"
    "  project export UUID --revision REVISION --out PATH [--gif-seconds 5|10|15]\n"
    "  project open UUID\n"
    "  install [--bin-dir DIRECTORY] [--skills-dir DIRECTORY]\n"
    "\n"
    "Use .mp4 for the full edit or .gif for a silent loop of the opening.\n"
    "GIFs default to the first 5 seconds. Shorter edits play in full.\n"
    "Commands return one JSON object. Relative paths resolve from the current directory.";

int KestioCLI::main(int argc, char **argv)
{
    // A reader that went away must show up as a failed write, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::optional<ControlReply> reply;
    try {
        reply = respond(words);
    } catch (const std::exception &error) {
        reply = ControlReply::failureFor(error);
    } catch (...) {
        reply = ControlReply::failureFor(std::current_exception());
    }
    if (!reply) {
        std::string text(kUsage);
        text += '\n';
        if (const int error = writeFully(STDOUT_FILENO, text); error != 0) {
            return reportUnwritable(error, STDERR_FILENO);
        }
        return 0;
    }
    return writeReply(*reply, STDOUT_FILENO, STDERR_FILENO);
}

fs::path KestioCLI::bundledApplication()
{
    const std::optional<fs::path> executable = runningExecutable();
    if (!executable) {
        throw notLocated();
    }
    return bundleContaining(*executable);
}

fs::path KestioCLI::bundleContaining(const fs::path &executable)
{
    const fs::path standardized = executable.lexically_normal();
    const fs::path helpers = standardized.parent_path();
    const fs::path contents = helpers.parent_path();
    const fs::path bundle = contents.parent_path();
    if (standardized.filename() != "KestioCLI" || helpers.filename() != "Helpers"
        || contents.filename() != "Contents" || bundle.extension() != ".app") {
        throw notInBundle();
    }
    const std::optional<std::string> identifier = ControlClient::bundleIdentifier(bundle);
    if (!identifier || *identifier != kStudioBundleIdentifier) {
        throw notInBundle();
    }
    return bundle;
}

int KestioCLI::writeReply(const ControlReply &reply, int out, int error)
{
    // The newline is a write of its own, after the envelope's bytes as received.
    if (const int failed = writeFully(out, reply.data()); failed != 0) {
        return reportUnwritable(failed, error);
    }
    if (const int failed = writeFully(out, "\n"); failed != 0) {
        return reportUnwritable(failed, error);
    }
    if (!reply.error()) {
        return 0;
    }
    const ControlFailure &failure = *reply.error();
    std::string line = failure.message();
    if (failure.recovery()) {
        line += ' ';
        line += *failure.recovery();
    }
    line += '\n';
    writeFully(error, line);
    return failure.code() == "invalid_arguments" ? 2 : 1;
}

} // namespace kestio
