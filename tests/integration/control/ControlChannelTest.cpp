// The control channel end to end over a private dbus-daemon: the stand-in studio
// (control-test-server) serves ControlServer, the tests talk to it through
// ControlConnection, ControlClient and raw sd-bus calls.
#include <KestioControl/ControlChannel.h>
#include <KestioControl/ControlClient.h>
#include <KestioControl/ControlConnection.h>
#include <KestioControl/ControlFailure.h>
#include <KestioControl/ControlReply.h>
#include <KestioTestSupport/PrivateBus.h>
#include <KestioTestSupport/TempDir.h>

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace kestio {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kId1 = "11111111-2222-3333-4444-555555555555";
const std::string kId2 = "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE";

const char *const kBehaviour[] = {"KESTIO_TEST_EXIT_STATUS",
                                  "KESTIO_TEST_REGISTER_DELAY_MS",
                                  "KESTIO_TEST_NEVER_REGISTER"};

pid_t spawn(const std::vector<std::string> &args, int stdoutFd = -1)
{
    std::vector<char *> argv;
    std::vector<std::string> copy = args;
    for (std::string &arg : copy) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    }
    pid_t pid = 0;
    const int r = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (r != 0) {
        throw std::runtime_error("cannot start " + args[0]);
    }
    return pid;
}

// Runs a program to its end and returns its standard output.
std::string output(const std::vector<std::string> &args, int *status = nullptr)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    const pid_t pid = spawn(args, pipeFds[1]);
    ::close(pipeFds[1]);
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int exitStatus = 0;
    ::waitpid(pid, &exitStatus, 0);
    if (status != nullptr) {
        *status = exitStatus;
    }
    return text;
}

class ControlChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *name : kBehaviour) {
            ::unsetenv(name);
        }
        // World-searchable, so a caller of another user id can reach the socket.
        fs::permissions(m_dir.path(),
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        m_bus.emplace(m_dir.path());
        ::setenv("KESTIO_TEST_LOG", m_log.c_str(), 1);
        m_app = makeBundle("Kestio.app", kStudioBundleIdentifier);
    }

    void TearDown() override
    {
        for (const LogLine &line : logLines()) {
            ::kill(line.pid, SIGKILL);
            ::waitpid(line.pid, nullptr, 0);
        }
        for (pid_t pid : m_started) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        m_bus.reset();
        // Launched studios of the client are children of this process too.
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
    }

    fs::path makeBundle(const std::string &name, const std::string &identifier)
    {
        const fs::path app = m_dir / name;
        fs::create_directories(app / "Contents/Linux");
        std::ofstream(app / kBundleInfo)
            << R"({"CFBundleIdentifier":")" << identifier << R"(","CFBundleName":"Kestio"})";
        fs::copy_file(KESTIO_TEST_SERVER, app / kStudioExecutable);
        return app;
    }

    // Starts a studio of a bundle directly, as a user would, and waits for its name.
    void startStudio(const fs::path &app)
    {
        m_started.push_back(spawn({(app / kStudioExecutable).string()}));
        ASSERT_TRUE(waitForOwner());
    }

    bool waitForOwner()
    {
        auto connection = ControlConnection::session();
        const auto deadline = Clock::now() + 5s;
        while (Clock::now() < deadline) {
            if (connection.nameOwner(kStudioBundleIdentifier)) {
                return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    struct LogLine
    {
        pid_t pid = 0;
        std::vector<std::string> argv;
    };

    std::vector<LogLine> logLines() const
    {
        std::vector<LogLine> lines;
        std::ifstream in(m_log);
        std::string text;
        while (std::getline(in, text)) {
            std::istringstream fields(text);
            LogLine line;
            std::string field;
            std::getline(fields, field, '\t');
            line.pid = static_cast<pid_t>(std::stoi(field));
            while (std::getline(fields, field, '\t')) {
                line.argv.push_back(field);
            }
            lines.push_back(line);
        }
        return lines;
    }

    static ControlConnection::Answer send(const std::string &command,
                                          std::map<std::string, std::string> arguments = {},
                                          std::chrono::microseconds timeout = 10s)
    {
        auto connection = ControlConnection::session();
        return connection.send(ControlRequest(command, std::move(arguments)),
                               kStudioBundleIdentifier,
                               timeout);
    }

    static std::optional<ControlFailure> failureOf(const std::function<void()> &call)
    {
        try {
            call();
        } catch (const ControlFailure &failure) {
            return failure;
        }
        return std::nullopt;
    }

    // One raw call of Command with the given body; returns the reply's error code.
    static std::string rawCall(const std::function<void(sd_bus_message *)> &body)
    {
        sd_bus *bus = nullptr;
        EXPECT_GE(sd_bus_open_user(&bus), 0);
        sd_bus_message *call = nullptr;
        EXPECT_GE(sd_bus_message_new_method_call(bus,
                                                 &call,
                                                 kStudioBundleIdentifier,
                                                 kControlObjectPath,
                                                 kControlInterface,
                                                 kControlMethod),
                  0);
        body(call);
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message *reply = nullptr;
        std::string code;
        if (sd_bus_call(bus, call, 10'000'000, &error, &reply) < 0) {
            code = std::string("bus error ") + (error.name ? error.name : "");
        } else {
            const void *data = nullptr;
            std::size_t size = 0;
            EXPECT_GE(sd_bus_message_read_array(reply, 'y', &data, &size), 0);
            const ControlReply decoded =
                ControlReply::decode({static_cast<const char *>(data), size});
            code = decoded.error() ? decoded.error()->code() : "ok";
        }
        sd_bus_error_free(&error);
        sd_bus_message_unref(reply);
        sd_bus_message_unref(call);
        sd_bus_flush_close_unref(bus);
        return code;
    }

    test::TempDir m_dir;
    fs::path m_log = m_dir / "studios.log";
    fs::path m_app;
    std::optional<test::PrivateBus> m_bus;
    std::vector<pid_t> m_started;
};

std::string resultOf(const ControlReply &reply)
{
    return nlohmann::ordered_json::parse(reply.data())["result"].dump();
}

TEST_F(ControlChannelTest, AnswersTheHandshakeWhileOtherRequestsAreSuspended)
{
    startStudio(m_app);
    std::optional<ControlReply> first;
    std::optional<ControlReply> second;
    std::thread a([&] { first = send("record.stop", {{"id", kId1}}).reply; });
    std::thread b([&] { second = send("record.stop", {{"id", kId2}}).reply; });
    const auto deadline = Clock::now() + 5s;
    while (resultOf(send("capabilities").reply).find("\"held\":2") == std::string::npos
           && Clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(send("handshake").reply.data(),
              R"({"version":1,"ok":true,"result":{"protocolVersion":1}})");
    EXPECT_EQ(resultOf(send("project.open", {{"id", kId1}}).reply), R"({"released":2})");
    a.join();
    b.join();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->data(), R"({"version":1,"ok":true,"result":{"id":")" + kId1 + "\"}}");
    EXPECT_EQ(second->data(), R"({"version":1,"ok":true,"result":{"id":")" + kId2 + "\"}}");
}

TEST_F(ControlChannelTest, RunsNoHandlerForACallThatWantsNoReply)
{
    startStudio(m_app);
    sd_bus *bus = nullptr;
    ASSERT_GE(sd_bus_open_user(&bus), 0);
    sd_bus_message *call = nullptr;
    ASSERT_GE(sd_bus_message_new_method_call(bus,
                                             &call,
                                             kStudioBundleIdentifier,
                                             kControlObjectPath,
                                             kControlInterface,
                                             kControlMethod),
              0);
    const std::string bytes = ControlRequest("capabilities").encoded();
    ASSERT_GE(sd_bus_message_append_array(call, 'y', bytes.data(), bytes.size()), 0);
    ASSERT_GE(sd_bus_message_set_expect_reply(call, 0), 0);
    ASSERT_GE(sd_bus_send(bus, call, nullptr), 0);
    ASSERT_GE(sd_bus_flush(bus), 0);
    sd_bus_message_unref(call);
    // The same connection keeps its order: the ignored call arrives first.
    ASSERT_GE(sd_bus_message_new_method_call(bus,
                                             &call,
                                             kStudioBundleIdentifier,
                                             kControlObjectPath,
                                             kControlInterface,
                                             kControlMethod),
              0);
    ASSERT_GE(sd_bus_message_append_array(call, 'y', bytes.data(), bytes.size()), 0);
    sd_bus_message *reply = nullptr;
    ASSERT_GE(sd_bus_call(bus, call, 10'000'000, nullptr, &reply), 0);
    sd_bus_message_unref(call);
    const void *data = nullptr;
    std::size_t size = 0;
    ASSERT_GE(sd_bus_message_read_array(reply, 'y', &data, &size), 0);
    EXPECT_EQ(resultOf(ControlReply::decode({static_cast<const char *>(data), size})),
              R"({"handled":1,"held":0})");
    sd_bus_message_unref(reply);
    sd_bus_flush_close_unref(bus);
}

TEST_F(ControlChannelTest, AnswersUnreadableCallsWithTheirFailure)
{
    startStudio(m_app);
    const auto withBytes = [](std::string bytes) {
        return [bytes](sd_bus_message *call) {
            ASSERT_GE(sd_bus_message_append_array(call, 'y', bytes.data(), bytes.size()), 0);
        };
    };
    const std::string head = R"({"version":1,"command":"capabilities","arguments":{},"pad":")";
    const auto paddedTo = [&](std::size_t size) {
        return head + std::string(size - head.size() - 2, 'x') + "\"}";
    };
    struct Case
    {
        std::string label;
        std::function<void(sd_bus_message *)> body;
        std::string code;
    };
    const Case cases[] = {
        {"string instead of bytes",
         [](sd_bus_message *call) { ASSERT_GE(sd_bus_message_append(call, "s", "{}"), 0); },
         "malformed_message"},
        {"no body", [](sd_bus_message *) {}, "malformed_message"},
        {"two arrays",
         [](sd_bus_message *call) {
             ASSERT_GE(sd_bus_message_append_array(call, 'y', "{}", 2), 0);
             ASSERT_GE(sd_bus_message_append_array(call, 'y', "{}", 2), 0);
         },
         "malformed_message"},
        {"exactly 1 MiB", withBytes(paddedTo(ControlRequest::kMaxMessageSize)), "ok"},
        {"one byte more",
         withBytes(paddedTo(ControlRequest::kMaxMessageSize + 1)),
         "malformed_message"},
        {"not JSON", withBytes("hello"), "malformed_message"},
        {"deep nesting, then a key",
         withBytes(R"({"x":)" + std::string(12500, '[') + std::string(12500, ']')
                   + R"(,"version":1,"command":"handshake","arguments":{}})"),
         "malformed_message"},
        {"1 MiB of brackets",
         withBytes(std::string(ControlRequest::kMaxMessageSize, '[')),
         "malformed_message"},
        {"a NUL and junk after the request",
         withBytes(std::string(R"({"version":1,"command":"handshake","arguments":{}})")
                   + std::string("\0junk", 5)),
         "malformed_message"},
        {"handshake with an argument",
         withBytes(R"({"version":1,"command":"handshake","arguments":{"a":"b"}})"),
         "invalid_arguments"},
        {"another version",
         withBytes(R"({"version":2,"command":"handshake","arguments":{}})"),
         "incompatible_version"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(rawCall(c.body), c.code);
    }
    // None of them reached the handler.
    EXPECT_EQ(resultOf(send("capabilities").reply), R"({"handled":2,"held":0})");
}

TEST_F(ControlChannelTest, AnswersAHandlerFailureAsCommandFailed)
{
    startStudio(m_app);
    const ControlReply reply = send("project.inspect", {{"id", kId1}}).reply;
    EXPECT_EQ(
        reply.data(),
        R"({"version":1,"ok":false,"error":{"code":"command_failed","message":"Inspect broke."}})");
}

TEST_F(ControlChannelTest, RefusesACallerOfAnotherUser)
{
    if (::geteuid() != 0 || !fs::exists("/usr/bin/setpriv")) {
        GTEST_SKIP() << "needs root and setpriv to run a caller as another user";
    }
    startStudio(m_app);
    const fs::path client = m_dir / "control-test-client";
    fs::copy_file(KESTIO_TEST_CLIENT, client);
    int status = 0;
    const std::string text = output({"/usr/bin/setpriv",
                                     "--reuid=65534",
                                     "--regid=65534",
                                     "--clear-groups",
                                     client.string(),
                                     "send",
                                     kStudioBundleIdentifier,
                                     "capabilities"},
                                    &status);
    EXPECT_NE(text.find(R"("code":"automation_denied")"), std::string::npos) << text;
    EXPECT_EQ(resultOf(send("capabilities").reply), R"({"handled":1,"held":0})");
}

TEST_F(ControlChannelTest, ReportsALateReplyAsHostTimeout)
{
    startStudio(m_app);
    const auto started = Clock::now();
    const auto failure = failureOf([] { send("sources", {}, 300ms); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), "host_timeout");
    EXPECT_GE(Clock::now() - started, 300ms);
}

TEST_F(ControlChannelTest, ReportsAStudioThatDiesMidCallAsUnavailable)
{
    startStudio(m_app);
    const auto started = Clock::now();
    const auto failure = failureOf([] { send("music.list", {}, 30s); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), "host_unavailable");
    EXPECT_LT(Clock::now() - started, 5s);
}

TEST_F(ControlChannelTest, ClientLaunchesTheStudioWithTheSingleHostArgument)
{
    const ControlClient client(m_app);
    EXPECT_EQ(client.execute(ControlRequest("handshake")).data(),
              R"({"version":1,"ok":true,"result":{"protocolVersion":1}})");
    // A failure reply of the request itself comes back as a reply, from the same studio.
    const ControlReply busy = client.execute(ControlRequest("record.status", {{"id", kId1}}));
    EXPECT_EQ(busy.error(), ControlFailure("project_busy", "Busy."));
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].argv,
              (std::vector<std::string>{(m_app / kStudioExecutable).string(), kCliHostArgument}));
}

TEST_F(ControlChannelTest, ClientRetriesUntilTheStudioRegisters)
{
    ::setenv("KESTIO_TEST_REGISTER_DELAY_MS", "600", 1);
    const auto started = Clock::now();
    EXPECT_EQ(resultOf(ControlClient(m_app).execute(ControlRequest("capabilities"))),
              R"({"handled":1,"held":0})");
    EXPECT_GE(Clock::now() - started, 600ms);
}

TEST_F(ControlChannelTest, ClientGivesUpAfterAboutFiveSeconds)
{
    ::setenv("KESTIO_TEST_NEVER_REGISTER", "1", 1);
    const auto started = Clock::now();
    const auto failure =
        failureOf([&] { ControlClient(m_app).execute(ControlRequest("handshake")); });
    const auto elapsed = Clock::now() - started;
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), "event_unhandled");
    EXPECT_GE(elapsed, 5s);
    EXPECT_LT(elapsed, 7s);
}

TEST_F(ControlChannelTest, ClientFailsAtOnceWhenTheLaunchedStudioExits)
{
    ::setenv("KESTIO_TEST_EXIT_STATUS", "1", 1);
    const auto started = Clock::now();
    const auto failure =
        failureOf([&] { ControlClient(m_app).execute(ControlRequest("handshake")); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure,
              ControlFailure("host_unavailable", "Cannot launch Kestio: it exited with status 1."));
    EXPECT_LT(Clock::now() - started, 2s);
}

TEST_F(ControlChannelTest, ClientHandsOverWhenItsStudioLosesTheSingleInstanceRace)
{
    // Another studio of the same bundle is starting but owns no name yet, so the client
    // launches one of its own, which loses the race and exits with the hand-over status.
    ::setenv("KESTIO_TEST_REGISTER_DELAY_MS", "500", 1);
    m_started.push_back(spawn({(m_app / kStudioExecutable).string()}));
    ::unsetenv("KESTIO_TEST_REGISTER_DELAY_MS");
    ::setenv("KESTIO_TEST_EXIT_STATUS", std::to_string(kStudioAlreadyRunningExitStatus).c_str(), 1);
    EXPECT_EQ(resultOf(ControlClient(m_app).execute(ControlRequest("capabilities"))),
              R"({"handled":1,"held":0})");
    EXPECT_EQ(logLines().size(), 2u);
}

TEST_F(ControlChannelTest, ClientChecksTheStudioThatAnswersTheHandshake)
{
    // The name is unowned when the client looks, then a copy from another bundle takes
    // it while the client's own studio hands over: that copy must not be used.
    const fs::path other = makeBundle("Other.app", kStudioBundleIdentifier);
    ::setenv("KESTIO_TEST_REGISTER_DELAY_MS", "500", 1);
    m_started.push_back(spawn({(other / kStudioExecutable).string()}));
    ::unsetenv("KESTIO_TEST_REGISTER_DELAY_MS");
    ::setenv("KESTIO_TEST_EXIT_STATUS", std::to_string(kStudioAlreadyRunningExitStatus).c_str(), 1);
    const auto failure =
        failureOf([&] { ControlClient(m_app).execute(ControlRequest("capabilities")); });
    EXPECT_EQ(failure,
              ControlFailure("host_mismatch", "The running Kestio does not match this CLI."));
    // The request never reached the other copy.
    ::unsetenv("KESTIO_TEST_EXIT_STATUS");
    EXPECT_EQ(resultOf(send("capabilities").reply), R"({"handled":1,"held":0})");
}

TEST_F(ControlChannelTest, TwoClientsStartingTogetherShareOneStudio)
{
    std::optional<ControlFailure> failures[2];
    std::string results[2];
    std::vector<std::thread> tools;
    for (int i = 0; i < 2; ++i) {
        tools.emplace_back([&, i] {
            failures[i] = failureOf([&] {
                results[i] = resultOf(ControlClient(m_app).execute(ControlRequest("handshake")));
            });
        });
    }
    for (std::thread &tool : tools) {
        tool.join();
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(failures[i], std::nullopt);
        EXPECT_EQ(results[i], R"({"protocolVersion":1})");
    }
}

TEST_F(ControlChannelTest, ClientRefusesACopyFromAnotherBundle)
{
    const fs::path other = makeBundle("Other.app", kStudioBundleIdentifier);
    startStudio(other);
    const auto failure =
        failureOf([&] { ControlClient(m_app).execute(ControlRequest("handshake")); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure,
              ControlFailure("host_mismatch",
                             "A different copy of Kestio.app is running.",
                             "Quit it or use its bundled CLI."));
    // Nothing was launched: the one studio is the other bundle's.
    ASSERT_EQ(logLines().size(), 1u);
    EXPECT_EQ(logLines()[0].argv.front(), (other / kStudioExecutable).string());
}

TEST_F(ControlChannelTest, ClientMatchesAStudioReachedThroughASymlink)
{
    startStudio(m_app);
    fs::create_directory_symlink(m_app, m_dir / "Link.app");
    EXPECT_EQ(resultOf(ControlClient(m_dir / "Link.app").execute(ControlRequest("capabilities"))),
              R"({"handled":1,"held":0})");
    EXPECT_EQ(logLines().size(), 1u);
}

TEST_F(ControlChannelTest, ClientRefusesWhatIsNotTheStudioBundle)
{
    const fs::path noInfo = m_dir / "NoInfo.app";
    fs::create_directories(noInfo / "Contents");
    const fs::path fifoInfo = m_dir / "Fifo.app";
    fs::create_directories(fifoInfo / "Contents");
    ASSERT_EQ(::mkfifo((fifoInfo / kBundleInfo).c_str(), 0600), 0);
    const fs::path cases[] = {
        m_dir / "Missing.app",
        noInfo,
        fifoInfo,
        makeBundle("Foreign.app", "org.example.Other"),
    };
    for (const fs::path &app : cases) {
        SCOPED_TRACE(app.string());
        const auto failure =
            failureOf([&] { ControlClient(app).execute(ControlRequest("handshake")); });
        EXPECT_EQ(failure,
                  ControlFailure("host_not_found",
                                 "Cannot identify the Kestio.app containing this CLI."));
    }
    EXPECT_TRUE(logLines().empty());
}

} // namespace
} // namespace kestio
