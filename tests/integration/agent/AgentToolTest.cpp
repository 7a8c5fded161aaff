// Each reply of the dispatcher arrives byte for byte on the real tool's standard output,
// through the real control server on a private bus.
#include <KestioAppCore/SourceTokens.h>
#include <KestioControl/ControlChannel.h>
#include <KestioTestSupport/PrivateBus.h>
#include <KestioTestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace kestio {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

struct Ran
{
    int status = -1;
    std::string out;
    std::string error;
};

// Runs a program to its end, reading its standard output and error as it goes.
Ran run(std::vector<std::string> args)
{
    int out[2];
    int error[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(error, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    std::vector<char *> argv;
    for (std::string &arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, error[1], 2);
    pid_t pid = 0;
    const int r = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(error[1]);
    if (r != 0) {
        throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(r));
    }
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

constexpr const char *kId = "6BA7B810-9DAD-11D1-80B4-00C04FD430C8";
constexpr const char *kLowerId = "6ba7b810-9dad-11d1-80b4-00c04fd430c8";

std::string success(const std::string &result)
{
    return R"({"version":1,"ok":true,"result":)" + result + "}\n";
}

// One studio for the whole suite: the tool launches it on the first command and every
// later command reaches the running one.
class AgentToolTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The tool's detached studio becomes our child when the tool exits.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        s_dir = new TempDir();
        s_bus = new test::PrivateBus(s_dir->path());
        ::setenv("KESTIO_TEST_LOG", (*s_dir / "studios.log").c_str(), 1);
        const fs::path app = *s_dir / "Kestio.app";
        fs::create_directories(app / "Contents/Linux");
        fs::create_directories(app / "Contents/Helpers");
        test::writeFile(app / kBundleInfo,
                        std::string(R"({"CFBundleIdentifier":")") + kStudioBundleIdentifier
                            + R"(","CFBundleName":"Kestio"})");
        fs::copy_file(KESTIO_AGENT_STUDIO, app / kStudioExecutable);
        fs::copy_file(KESTIO_CLI, app / "Contents/Helpers/KestioCLI");
        s_tool = (app / "Contents/Helpers/KestioCLI").string();
    }

    static void TearDownTestSuite()
    {
        const fs::path log = *s_dir / "studios.log";
        if (fs::exists(log)) {
            std::istringstream pids(test::readFile(log));
            pid_t pid = 0;
            while (pids >> pid) {
                ::kill(pid, SIGKILL);
            }
        }
        delete s_bus;
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        ::unsetenv("KESTIO_TEST_LOG");
        delete s_dir;
    }

    static Ran tool(std::vector<std::string> words)
    {
        words.insert(words.begin(), s_tool);
        return run(std::move(words));
    }

    static inline TempDir *s_dir = nullptr;
    static inline test::PrivateBus *s_bus = nullptr;
    static inline std::string s_tool;
};

struct Golden
{
    std::string name;
    std::vector<std::string> words;
    std::string out;
    int status = 0;
};

class AgentReplies : public AgentToolTest, public ::testing::WithParamInterface<Golden>
{};

TEST_P(AgentReplies, ArriveByteForByteOnStandardOutput)
{
    const Golden &golden = GetParam();
    const Ran ran = tool(golden.words);
    EXPECT_EQ(ran.out, golden.out) << ran.error;
    EXPECT_EQ(ran.status, golden.status) << ran.error;
}

std::vector<Golden> goldens()
{
    const std::string window = base64Encoded(
        R"({"bundle":"org.gnome.gedit","display":1,"pid":300,"type":"window","window":31457287})");
    const std::string display = CaptureToken{"display", 1, {}, {}, {}}.text();
    const std::string id = std::string(R"({"id":")") + kId + R"(",)";
    return {
        {"capabilities",
         {"capabilities"},
         success(
             R"({"protocolVersion":1,"commands":["sources","music.list","project.music",)"
             R"("record.start","record.status","record.stop","project.inspect",)"
             R"("project.frame","project.edit","project.export","project.open"],)"
             R"("sourceTypes":["window","application","display"],"sourceTimeUnit":"seconds",)"
             R"x("editTimeRange":"original source, [from,to)",)x"
             R"("operations":["cut","zoom","subtitle"],"musicSources":["file","library"],)"
             R"("subtitleTimeUnit":"original source seconds","zoomPositions":["cursor","fixed"],)"
             R"("fixedCoordinates":"normalized, top-left origin","frameFormat":"png",)"
             R"("exportFormat":"mp4\/h264","exportFormats":["mp4\/h264","gif"]})")},
        {"sources",
         {"sources"},
         success(R"({"sources":[{"type":"window","name":"notes.txt","applicationName":"Gedit",)"
                 R"("displayID":1,"token":")"
                 + window + R"("},{"type":"display","name":"screen","displayID":1,"token":")"
                 + display
                 + R"("},{"type":"application","name":"Gedit","applicationName":"Gedit",)"
                   R"("displayID":1,"token":")"
                 + CaptureToken{"application", 1, {}, 300, std::string("org.gnome.gedit")}.text()
                 + R"("},{"type":"display","name":"2","displayID":2,"token":")"
                 + CaptureToken{"display", 2, {}, {}, {}}.text()
                 + R"("},{"type":"application","name":"Gedit","applicationName":"Gedit",)"
                   R"("displayID":2,"token":")"
                 + CaptureToken{"application", 2, {}, 300, std::string("org.gnome.gedit")}.text()
                 + R"("}]})")},
        {"music_list", {"music", "list"}, success(R"({"tracks":[]})")},
        {"record_start",
         {"record", "start", "--session", kLowerId, "--source", window},
         success(id + R"("state":"ready","wasInterrupted":false,"sourceSeconds":2.5})")},
        {"record_start_invalid_source",
         {"record", "start", "--session", kId, "--source", display + "=="},
         R"({"version":1,"ok":false,"error":{"code":"invalid_source",)"
         R"("message":"来源标识无效。请运行 kestio sources 并选择当前来源。"}})"
         "\n",
         1},
        {"record_status",
         {"record", "status", kLowerId},
         success(id + R"("state":"saved","wasInterrupted":false,"duration":5})")},
        {"record_stop_unmapped",
         {"record", "stop", kId},
         R"({"version":1,"ok":false,"error":{"code":"command_failed","message":"disk gone"}})"
         "\n",
         1},
        {"project_open_not_found",
         {"project", "open", kLowerId},
         R"({"version":1,"ok":false,"error":{"code":"project_not_found",)"
         R"("message":"没有找到这条录制。"}})"
         "\n",
         1},
        {"project_inspect",
         {"project", "inspect", kId},
         success(
             id
             + R"("revision":"rev","duration":5,"outputDuration":4,)"
               R"("subtitles":[{"text":"你好\/世界","from":0.5,"to":1.5}],"musicName":"theme"})")},
    };
}

INSTANTIATE_TEST_SUITE_P(Table,
                         AgentReplies,
                         ::testing::ValuesIn(goldens()),
                         [](const ::testing::TestParamInfo<Golden> &param) {
                             return param.param.name;
                         });

} // namespace
} // namespace kestio
