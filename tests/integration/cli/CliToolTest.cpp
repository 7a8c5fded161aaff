// The real kestio tool: its output and exit status from inside a studio bundle, through
// its installed link and from copies elsewhere, against a stand-in studio on a private
// dbus-daemon; its install command run as concurrent processes; the build tree's
// Kestio.app and one installed with `cmake --install`.
#include <KestioCLI/KestioCLI.h>
#include <KestioControl/ControlChannel.h>
#include <KestioControl/ControlFailure.h>
#include <KestioControl/ControlReply.h>
#include <KestioTestSupport/CaseNames.h>
#include <KestioTestSupport/PrivateBus.h>
#include <KestioTestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace kestio {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::readFile;
using test::TempDir;
using test::writeFile;

const std::string kId = "6F9619FF-8B86-D011-B42D-00C04FC964FF";

const std::string kNotInBundleEnvelope =
    R"({"version":1,"ok":false,"error":{"code":"host_not_found","message":"This CLI must run from Kestio.app\/Contents\/Helpers.","recovery":"Run Kestio.app\/Contents\/Helpers\/KestioCLI install to link the bundled CLI."}})";
const std::string kNotInBundleLine =
    "This CLI must run from Kestio.app/Contents/Helpers. Run Kestio.app/Contents/Helpers/"
    "KestioCLI install to link the bundled CLI.\n";

enum class Output {
    Pipe,
    Closed,
    Full,
};

struct Ran
{
    int status = -1;
    std::string out;
    std::string error;
};

std::vector<char *> argvOf(std::vector<std::string> &args)
{
    std::vector<char *> argv;
    for (std::string &arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    return argv;
}

pid_t start(std::vector<std::string> args, Output output, int outFd, int errorFd)
{
    std::vector<char *> argv = argvOf(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output == Output::Closed) {
        posix_spawn_file_actions_addclose(&actions, 1);
    } else if (output == Output::Full) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
    } else if (outFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    }
    if (errorFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, errorFd, 2);
    }
    pid_t pid = 0;
    const int r = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (r != 0) {
        throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(r));
    }
    return pid;
}

// Runs a program to its end, reading its standard output and error as it goes.
Ran run(const std::vector<std::string> &args, Output output = Output::Pipe)
{
    int out[2];
    int error[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(error, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    const pid_t pid = start(args, output, out[1], error[1]);
    ::close(out[1]);
    ::close(error[1]);
    Ran ran;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {error[0], POLLIN, 0}};
    std::string *texts[2] = {&ran.out, &ran.error};
    int open = 2;
    while (open > 0) {
        ::poll(fds, 2, -1);
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return ran;
}

void PrintTo(const Ran &ran, std::ostream *out)
{
    *out << "status " << ran.status << ", out [" << ran.out << "], error [" << ran.error << "]";
}

// Waits for a child until the deadline; nothing when it is still running.
std::optional<int> waitUntil(pid_t pid, std::chrono::steady_clock::time_point deadline)
{
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(5ms);
    }
    return std::nullopt;
}

std::string envelopeOf(const nlohmann::ordered_json &result)
{
    return ControlReply::success(result).data();
}

class CliToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tool's detached studios become our children when the tool exits.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        m_savedHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
        m_home = m_dir / "home";
        fs::create_directories(m_home);
        ::setenv("HOME", m_home.c_str(), 1);
        m_bus.emplace(m_dir.path());
        ::setenv("KESTIO_TEST_LOG", m_log.c_str(), 1);
        m_app = makeBundle(m_dir / "Kestio.app", kStudioBundleIdentifier);
    }

    void TearDown() override
    {
        if (fs::exists(m_log)) {
            std::istringstream pids(readFile(m_log));
            pid_t pid = 0;
            while (pids >> pid) {
                ::kill(pid, SIGKILL);
            }
        }
        m_bus.reset();
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        ::unsetenv("KESTIO_TEST_LOG");
        ::setenv("HOME", m_savedHome.c_str(), 1);
    }

    fs::path makeBundle(const fs::path &app, const std::string &identifier) const
    {
        fs::create_directories(app / "Contents/Linux");
        fs::create_directories(app / "Contents/Helpers");
        writeFile(app / kBundleInfo,
                  R"({"CFBundleIdentifier":")" + identifier + R"(","CFBundleName":"Kestio"})");
        fs::copy_file(KESTIO_TEST_STUDIO, app / kStudioExecutable);
        fs::copy_file(KESTIO_CLI, app / "Contents/Helpers/KestioCLI");
        fs::create_directories(app / "Contents/Resources");
        fs::copy(fs::path(KESTIO_BUILD_DIR) / "Kestio.app/Contents/Resources/Skills",
                 app / "Contents/Resources/Skills",
                 fs::copy_options::recursive);
        return app;
    }

    std::string cli(const fs::path &app) const
    {
        return (app / "Contents/Helpers/KestioCLI").string();
    }

    TempDir m_dir;
    fs::path m_log = m_dir / "studios.log";
    std::string m_savedHome;
    fs::path m_home;
    std::optional<test::PrivateBus> m_bus;
    fs::path m_app;
};

class HelpWords : public CliToolTest, public ::testing::WithParamInterface<std::vector<std::string>>
{};

TEST_P(HelpWords, PrintUsageFromAnywhere)
{
    const fs::path copy = m_dir / "elsewhere/KestioCLI";
    fs::create_directories(copy.parent_path());
    fs::copy_file(KESTIO_CLI, copy);
    for (const fs::path &program : {copy, fs::path(cli(m_app))}) {
        SCOPED_TRACE(program);
        std::vector<std::string> args{program.string()};
        args.insert(args.end(), GetParam().begin(), GetParam().end());
        const Ran ran = run(args);
        EXPECT_EQ(ran.status, 0);
        EXPECT_EQ(ran.out, std::string(KestioCLI::kUsage) + "\n");
        EXPECT_EQ(ran.error, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         HelpWords,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"--help"},
                                           std::vector<std::string>{"-h"},
                                           std::vector<std::string>{"--json"},
                                           std::vector<std::string>{"--json", "--help"},
                                           std::vector<std::string>{"-h", "--json"}),
                         [](const ::testing::TestParamInfo<std::vector<std::string>> &words) {
                             std::string text;
                             for (const std::string &word : words.param) {
                                 text += word + " ";
                             }
                             return kestio::test::numberedCaseName(words.index, text);
                         });

TEST_F(CliToolTest, ArgumentErrorsComeOutEvenOutsideABundle)
{
    const fs::path copy = m_dir / "KestioCLI";
    fs::copy_file(KESTIO_CLI, copy);
    for (const std::vector<std::string> &words :
         {std::vector<std::string>{"--help", "x"}, std::vector<std::string>{"record", "stop"}}) {
        std::vector<std::string> args{copy.string()};
        args.insert(args.end(), words.begin(), words.end());
        const Ran ran = run(args);
        SCOPED_TRACE(::testing::PrintToString(ran));
        EXPECT_EQ(ran.status, 2);
        const ControlReply reply = ControlReply::decode(ran.out.substr(0, ran.out.size() - 1));
        ASSERT_TRUE(reply.error());
        EXPECT_EQ(reply.error()->code(), "invalid_arguments");
        EXPECT_EQ(ran.out.back(), '\n');
        EXPECT_EQ(ran.error,
                  reply.error()->message() + " Run kestio --help for accepted arguments.\n");
    }
    EXPECT_TRUE(fs::is_empty(m_home));
}

struct Misplaced
{
    const char *name;
    const char *executable;
    const char *identifier; // of the bundle the executable sits in, or nullptr for none
};

void PrintTo(const Misplaced &c, std::ostream *out)
{
    *out << c.name;
}

class MisplacedTool : public CliToolTest, public ::testing::WithParamInterface<Misplaced>
{};

TEST_P(MisplacedTool, IsHostNotFoundWithTheEnvelopeFirst)
{
    const Misplaced &c = GetParam();
    const fs::path executable = m_dir / "place" / c.executable;
    if (c.identifier != nullptr) {
        // A bundle at the first three components of the place, with that identifier.
        fs::path bundle = executable.parent_path().parent_path().parent_path();
        makeBundle(bundle, c.identifier);
        if (fs::exists(bundle / "Contents/Helpers/KestioCLI")
            && executable != bundle / "Contents/Helpers/KestioCLI") {
            fs::rename(bundle / "Contents/Helpers/KestioCLI", executable);
        }
    } else {
        fs::create_directories(executable.parent_path());
        fs::copy_file(KESTIO_CLI, executable);
    }
    for (const char *command : {"capabilities", "install"}) {
        SCOPED_TRACE(command);
        const Ran ran = run({executable.string(), command});
        EXPECT_EQ(ran.status, 1);
        EXPECT_EQ(ran.out, kNotInBundleEnvelope + "\n");
        EXPECT_EQ(ran.error, kNotInBundleLine);
    }
    EXPECT_TRUE(fs::is_empty(m_home));
    EXPECT_FALSE(fs::exists(m_log)) << "no studio may be launched";
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    MisplacedTool,
    ::testing::Values(
        Misplaced{"CopyElsewhere", "bin/KestioCLI", nullptr},
        Misplaced{"Renamed", "Kestio.app/Contents/Helpers/kestio-cli", kStudioBundleIdentifier},
        Misplaced{"FolderWithoutApp", "Kestio/Contents/Helpers/KestioCLI", kStudioBundleIdentifier},
        Misplaced{"OtherIdentifier",
                  "Kestio.app/Contents/Helpers/KestioCLI",
                  "io.example.NotKestio"}),
    [](const auto &param) { return std::string(param.param.name); });

TEST_F(CliToolTest, RemovedExecutableCannotLocateItself)
{
    // Run from a descriptor after its file is gone: the kernel's link reads " (deleted)".
    const fs::path executable = m_app / "Contents/Helpers/KestioCLI";
    const int program = ::open(executable.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(program, 0);
    fs::remove(executable);
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        char name[] = "KestioCLI";
        char command[] = "capabilities";
        char *argv[] = {name, command, nullptr};
        ::fexecve(program, argv, environ);
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(program);
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(text,
              ControlReply::failure(
                  ControlFailure("host_not_found", "Cannot locate the running KestioCLI."))
                      .data()
                  + "\nCannot locate the running KestioCLI.\n");
    EXPECT_FALSE(fs::exists(m_log));
}

TEST_F(CliToolTest, SuccessPrintsTheStudioEnvelopeAndOneNewline)
{
    nlohmann::ordered_json result = nlohmann::ordered_json::object();
    result["protocolVersion"] = 1;
    result["path"] = "/a/b";
    result["text"] = "录制";
    for (const std::vector<std::string> &words :
         {std::vector<std::string>{"capabilities"},
          std::vector<std::string>{"--json", "capabilities"},
          std::vector<std::string>{"capabilities", "--json"}}) {
        std::vector<std::string> args{cli(m_app)};
        args.insert(args.end(), words.begin(), words.end());
        const Ran ran = run(args);
        EXPECT_EQ(ran.status, 0);
        EXPECT_EQ(ran.out, envelopeOf(result) + "\n");
        EXPECT_EQ(ran.error, "");
    }
}

struct StudioFailure
{
    const char *command;
    int status;
    std::string envelope;
    std::string line;
};

TEST_F(CliToolTest, StudioFailuresKeepTheirBytesAndPickTheStatus)
{
    for (const StudioFailure &c :
         {StudioFailure{
              "status",
              2,
              ControlReply::failure(ControlFailure::usage("Studio refused the arguments.")).data(),
              "Studio refused the arguments. Run kestio --help for accepted "
              "arguments.\n"},
          StudioFailure{"stop",
                        1,
                        ControlReply::failure(ControlFailure("project_busy", "Busy now.")).data(),
                        "Busy now.\n"}}) {
        SCOPED_TRACE(c.command);
        const Ran ran = run({cli(m_app), "record", c.command, kId});
        EXPECT_EQ(ran.status, c.status);
        EXPECT_EQ(ran.out, c.envelope + "\n");
        EXPECT_EQ(ran.error, c.line);
    }
}

// A studio that dies holding a request may have done the work: the tool says so for a
// request that changes something, and how to check.
TEST_F(CliToolTest, AStudioGoneAfterTheRequestMayHaveAppliedIt)
{
    const std::string mayHaveApplied = "Kestio went away after receiving the request, which may "
                                       "have been applied. Check with `kestio project inspect`.";
    for (const auto &[command, applied] : {std::pair<std::string, bool>{"open", true},
                                           std::pair<std::string, bool>{"inspect", false}}) {
        SCOPED_TRACE(command);
        const Ran ran = run({cli(m_app), "project", command, kId});
        EXPECT_EQ(ran.status, 1);
        EXPECT_NE(ran.out.find(R"("code":"host_unavailable")"), std::string::npos) << ran.out;
        EXPECT_EQ(ran.out.find(mayHaveApplied) != std::string::npos, applied) << ran.out;
    }
}

TEST_F(CliToolTest, UnwritableOutputFailsWithTheMessageOnStandardError)
{
    for (Output output : {Output::Closed, Output::Full}) {
        const Ran ran = run({cli(m_app), "capabilities"}, output);
        EXPECT_EQ(ran.status, 1);
        EXPECT_EQ(ran.out, "");
        EXPECT_EQ(ran.error,
                  output == Output::Closed
                      ? "Cannot write to standard output: Bad file descriptor\n"
                      : "Cannot write to standard output: No space left on "
                        "device\n");
    }
    // A reader that goes away is a failed write too, not death by SIGPIPE.
    int out[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    ::close(out[0]);
    const pid_t pid = start({cli(m_app), "capabilities"}, Output::Pipe, out[1], -1);
    ::close(out[1]);
    EXPECT_EQ(waitUntil(pid, std::chrono::steady_clock::now() + 30s), 1);
}

TEST_F(CliToolTest, InstalledLinkReachesItsStudio)
{
    const Ran installed = run({cli(m_app), "install"});
    ASSERT_EQ(installed.status, 0) << installed.error;
    EXPECT_EQ(installed.error, "");
    const fs::path bin = fs::canonical(m_home) / ".local/bin";
    const ControlReply reply =
        ControlReply::decode(installed.out.substr(0, installed.out.size() - 1));
    const auto parsed = nlohmann::json::parse(reply.data());
    EXPECT_EQ(parsed["result"]["cli"], (bin / "kestio").string());
    EXPECT_EQ(fs::read_symlink(bin / "kestio"), fs::path(cli(m_app)));
    EXPECT_TRUE(fs::exists(fs::canonical(m_home) / ".agents/skills/kestio-record/SKILL.md"));

    const Ran ran = run({(bin / "kestio").string(), "capabilities"});
    EXPECT_EQ(ran.status, 0) << ran.error;
    EXPECT_EQ(nlohmann::json::parse(ran.out)["result"]["path"], "/a/b");

    // A second run changes no link.
    struct stat before
    {};
    ::lstat((bin / "kestio").c_str(), &before);
    EXPECT_EQ(run({(bin / "kestio").string(), "install"}).out, installed.out);
    struct stat after
    {};
    ::lstat((bin / "kestio").c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST_F(CliToolTest, InstallWordsAreRefusedWithStatusTwo)
{
    const Ran ran = run({cli(m_app), "install", "--bin-dir", (m_dir / "made").string(), "x"});
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.error, "install 接受 --bin-dir DIR 和 --skills-dir DIR。\n");
    EXPECT_FALSE(fs::exists(m_dir / "made"));
}

TEST_F(CliToolTest, InstallsWithSwappedFlagsAtOnceFinish)
{
    const std::string a = (m_dir / "a").string();
    const std::string b = (m_dir / "b").string();
    const fs::path other = makeBundle(m_dir / "Other/Kestio.app", kStudioBundleIdentifier);
    for (int round = 0; round < 10; ++round) {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        const pid_t first =
            start({cli(m_app), "install", "--bin-dir", a, "--skills-dir", b}, Output::Pipe, -1, -1);
        const pid_t second = start(
            {cli(round % 2 == 0 ? m_app : other), "install", "--bin-dir", b, "--skills-dir", a},
            Output::Pipe,
            -1,
            -1);
        const std::optional<int> firstStatus = waitUntil(first, deadline);
        const std::optional<int> secondStatus = waitUntil(second, deadline);
        if (!firstStatus || !secondStatus) {
            ::kill(first, SIGKILL);
            ::kill(second, SIGKILL);
            FAIL() << "installs did not finish in round " << round;
        }
        // The second bundle's links in a and b are replacements of the first's: both fine.
        EXPECT_EQ(*firstStatus, 0);
        EXPECT_EQ(*secondStatus, 0);
    }
}

TEST_F(CliToolTest, ReplacementFromAnotherBundleNeverRemovesALink)
{
    const fs::path other = makeBundle(m_dir / "Other/Kestio.app", kStudioBundleIdentifier);
    ASSERT_EQ(run({cli(m_app), "install"}).status, 0);
    const fs::path bin = fs::canonical(m_home) / ".local/bin";
    const fs::path skills = fs::canonical(m_home) / ".agents/skills";
    std::promise<void> stop;
    std::shared_future<void> stopped = stop.get_future().share();
    auto watcher = std::async(std::launch::async, [&] {
        int missing = 0;
        int looks = 0;
        while (stopped.wait_for(0s) != std::future_status::ready) {
            for (const fs::path &link :
                 {bin / "kestio", skills / "kestio-record", skills / "kestio-promo"}) {
                struct stat status
                {};
                missing += ::lstat(link.c_str(), &status) != 0 ? 1 : 0;
                ++looks;
            }
        }
        return std::make_pair(missing, looks);
    });
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(run({cli(i % 2 == 0 ? other : m_app), "install"}).status, 0);
    }
    stop.set_value();
    const auto [missing, looks] = watcher.get();
    EXPECT_EQ(missing, 0);
    EXPECT_GT(looks, 100);
    EXPECT_EQ(fs::read_symlink(bin / "kestio"), fs::path(cli(m_app)));
    EXPECT_EQ(nlohmann::json::parse(readFile(bin / ".kestio.kestio-install.json")),
              nlohmann::json::array({cli(m_app)}));
}

TEST_F(CliToolTest, BuildTreeBundleHoldsBothProgramsAndInstalls)
{
    const fs::path bundle = fs::path(KESTIO_BUILD_DIR) / "Kestio.app";
    for (const char *part : {"Contents/Info.json",
                             "Contents/Linux/Kestio",
                             "Contents/Helpers/KestioCLI",
                             "Contents/Resources/Skills/kestio-record/SKILL.md",
                             "Contents/Resources/Skills/kestio-promo/SKILL.md",
                             "Contents/Resources/kestio.desktop",
                             "Contents/Resources/icons/io.kestio.Kestio.svg"}) {
        EXPECT_TRUE(fs::is_regular_file(bundle / part)) << part;
    }
    const std::string bin = (m_dir / "bin").string();
    const Ran ran = run({(bundle / "Contents/Helpers/KestioCLI").string(),
                         "install",
                         "--bin-dir",
                         bin,
                         "--skills-dir",
                         (m_dir / "skills").string()});
    ASSERT_EQ(ran.status, 0) << ran.error;
    EXPECT_EQ(fs::read_symlink(m_dir / "bin/kestio"),
              fs::canonical(bundle) / "Contents/Helpers/KestioCLI");
    EXPECT_EQ(run({(m_dir / "bin/kestio").string(), "--help"}).status, 0);
}

TEST_F(CliToolTest, CmakeInstallGivesAWorkingBundleUnderThePrefix)
{
    const fs::path prefix = m_dir / "my prefix";
    const Ran installed =
        run({KESTIO_CMAKE, "--install", KESTIO_BUILD_DIR, "--prefix", prefix.string()});
    ASSERT_EQ(installed.status, 0) << installed.out << installed.error;
    const fs::path bundle = prefix / "Kestio.app";
    for (const char *part : {"Contents/Info.json",
                             "Contents/Linux/Kestio",
                             "Contents/Helpers/KestioCLI",
                             "Contents/Resources/Skills/kestio-record/SKILL.md",
                             "Contents/Resources/Skills/kestio-promo/SKILL.md"}) {
        EXPECT_TRUE(fs::is_regular_file(bundle / part)) << part;
    }
    const std::string exec = "Exec=\"" + (bundle / "Contents/Linux/Kestio").string() + "\"\n";
    for (const fs::path &entry : {prefix / "share/applications/kestio.desktop",
                                  bundle / "Contents/Resources/kestio.desktop"}) {
        const std::string text = readFile(entry);
        EXPECT_NE(text.find(exec), std::string::npos) << entry << "\n" << text;
        EXPECT_NE(text.find("\nIcon=io.kestio.Kestio\n"), std::string::npos) << entry;
        EXPECT_TRUE(text.starts_with("[Desktop Entry]\n")) << entry;
    }
    EXPECT_TRUE(
        fs::is_regular_file(prefix / "share/icons/hicolor/scalable/apps/io.kestio.Kestio.svg"));
    const Ran ran = run({(bundle / "Contents/Helpers/KestioCLI").string(),
                         "install",
                         "--bin-dir",
                         (m_dir / "bin").string(),
                         "--skills-dir",
                         (m_dir / "skills").string()});
    ASSERT_EQ(ran.status, 0) << ran.out << ran.error;
    EXPECT_EQ(fs::read_symlink(m_dir / "skills/kestio-promo"),
              fs::canonical(bundle) / "Contents/Resources/Skills/kestio-promo");
}

TEST_F(CliToolTest, DesktopEntryQuotesTheStudioPath)
{
    const fs::path script = m_dir / "exec.cmake";
    const fs::path output = m_dir / "exec.txt";
    writeFile(script,
              "include(\"" KESTIO_SOURCE_DIR "/cmake/KestioDesktopEntry.cmake\")\n"
              "kestio_desktop_exec(exec [[/opt/a \"b\" $c \\d `e` 50%/Kestio]])\n"
              "file(WRITE \""
                  + output.string() + "\" \"${exec}\")\n");
    const Ran ran = run({KESTIO_CMAKE, "-P", script.string()});
    ASSERT_EQ(ran.status, 0) << ran.error;
    // Quoted for the command line, then escaped once more as a string value.
    EXPECT_EQ(readFile(output), R"("/opt/a \\"b\\" \\$c \\\\d \\`e\\` 50%%/Kestio")");
}

} // namespace
} // namespace kestio
