#include <KestioCLI/KestioCLI.h>
#include <KestioControl/ControlChannel.h>
#include <KestioControl/ControlFailure.h>
#include <KestioTestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace kestio {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::writeFile;

std::optional<ControlFailure> failureOf(const fs::path &executable)
{
    try {
        KestioCLI::bundleContaining(executable);
    } catch (const ControlFailure &failure) {
        return failure;
    }
    return std::nullopt;
}

TEST(KestioCLIUsage, IsTwentyLinesOf745Characters)
{
    EXPECT_EQ(KestioCLI::kUsage.size(), 745U);
    EXPECT_EQ(std::count(KestioCLI::kUsage.begin(), KestioCLI::kUsage.end(), '\n'), 19);
    EXPECT_TRUE(KestioCLI::kUsage.starts_with("Usage: kestio [--json] COMMAND\n\n  handshake\n"));
    EXPECT_TRUE(KestioCLI::kUsage.ends_with("Relative paths resolve from the current directory."));
}

struct BundleCase
{
    const char *name;
    const char *executable; // relative to the test folder
    const char *infoFolder; // where Contents/Info.json is written, or nullptr
    const char *identifier; // its CFBundleIdentifier, or nullptr for other text
    bool found;
};

void PrintTo(const BundleCase &c, std::ostream *out)
{
    *out << c.name;
}

class BundleContaining : public ::testing::TestWithParam<BundleCase>
{};

TEST_P(BundleContaining, ChecksNamesThenIdentifier)
{
    const BundleCase &c = GetParam();
    const TempDir dir;
    if (c.infoFolder != nullptr) {
        fs::create_directories(dir / c.infoFolder / "Contents");
        writeFile(dir / c.infoFolder / kBundleInfo,
                  c.identifier != nullptr
                      ? std::string(R"({"CFBundleIdentifier":")") + c.identifier + "\"}"
                      : std::string("not json"));
    }
    const fs::path executable = dir / c.executable;
    const std::optional<ControlFailure> failure = failureOf(executable);
    if (c.found) {
        ASSERT_FALSE(failure) << failure->message();
        EXPECT_EQ(KestioCLI::bundleContaining(executable), dir / c.infoFolder);
        return;
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure,
              ControlFailure("host_not_found",
                             "This CLI must run from Kestio.app/Contents/Helpers.",
                             "Run Kestio.app/Contents/Helpers/KestioCLI install to link the "
                             "bundled CLI."));
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    BundleContaining,
    ::testing::Values(
        BundleCase{"Bundle",
                   "Kestio.app/Contents/Helpers/KestioCLI",
                   "Kestio.app",
                   kStudioBundleIdentifier,
                   true},
        BundleCase{"OtherName",
                   "Demo.app/Contents/Helpers/KestioCLI",
                   "Demo.app",
                   kStudioBundleIdentifier,
                   true},
        BundleCase{"Dots",
                   "Kestio.app/Contents/./x/../Helpers/KestioCLI",
                   "Kestio.app",
                   kStudioBundleIdentifier,
                   true},
        BundleCase{"Renamed",
                   "Kestio.app/Contents/Helpers/kestio",
                   "Kestio.app",
                   kStudioBundleIdentifier,
                   false},
        BundleCase{"NotHelpers",
                   "Kestio.app/Contents/MacOS/KestioCLI",
                   "Kestio.app",
                   kStudioBundleIdentifier,
                   false},
        BundleCase{"NotContents",
                   "Kestio.app/Content/Helpers/KestioCLI",
                   "Kestio.app",
                   kStudioBundleIdentifier,
                   false},
        BundleCase{"NoExtension",
                   "Kestio/Contents/Helpers/KestioCLI",
                   "Kestio",
                   kStudioBundleIdentifier,
                   false},
        BundleCase{"HiddenNotExtension",
                   ".app/Contents/Helpers/KestioCLI",
                   ".app",
                   kStudioBundleIdentifier,
                   false},
        BundleCase{"NoInfo", "Kestio.app/Contents/Helpers/KestioCLI", nullptr, nullptr, false},
        BundleCase{"InfoNotJson",
                   "Kestio.app/Contents/Helpers/KestioCLI",
                   "Kestio.app",
                   nullptr,
                   false},
        BundleCase{"OtherIdentifier",
                   "Kestio.app/Contents/Helpers/KestioCLI",
                   "Kestio.app",
                   "io.example.Other",
                   false},
        BundleCase{"Root", "KestioCLI", nullptr, nullptr, false}),
    [](const auto &param) { return std::string(param.param.name); });

// Reads everything a pipe holds once its writer is closed.
std::string drain(int fd)
{
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

struct Written
{
    int status = -1;
    std::string out;
    std::string error;
};

Written write(const ControlReply &reply)
{
    int out[2];
    int error[2];
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(error, O_CLOEXEC), 0);
    Written written;
    written.status = KestioCLI::writeReply(reply, out[1], error[1]);
    ::close(out[1]);
    ::close(error[1]);
    written.out = drain(out[0]);
    written.error = drain(error[0]);
    ::close(out[0]);
    ::close(error[0]);
    return written;
}

struct ReplyCase
{
    const char *name;
    std::string bytes;
    int status;
    std::string error;
};

void PrintTo(const ReplyCase &c, std::ostream *out)
{
    *out << c.name;
}

class WriteReply : public ::testing::TestWithParam<ReplyCase>
{};

TEST_P(WriteReply, PrintsBytesNewlineAndFailureLine)
{
    const ReplyCase &c = GetParam();
    const Written written = write(ControlReply::decode(c.bytes));
    EXPECT_EQ(written.status, c.status);
    EXPECT_EQ(written.out, c.bytes + "\n");
    EXPECT_EQ(written.error, c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    WriteReply,
    ::testing::Values(
        ReplyCase{"Success", R"({"version":1,"ok":true,"result":{"a":"x\/y","b":1.50}})", 0, ""},
        ReplyCase{
            "InvalidArguments",
            R"({"version":1,"ok":false,"error":{"code":"invalid_arguments","message":"Bad.","recovery":"Run kestio --help for accepted arguments."}})",
            2,
            "Bad. Run kestio --help for accepted arguments.\n"},
        ReplyCase{
            "OtherCodeNoRecovery",
            R"({"version":1,"ok":false,"error":{"code":"project_busy","message":"工作台正在使用此项目，请完成当前操作后重试。"}})",
            1,
            "工作台正在使用此项目，请完成当前操作后重试。\n"},
        ReplyCase{
            "CodeOnlyCloseToInvalid",
            R"({"version":1,"ok":false,"error":{"code":"invalid_arguments_x","message":"M"}})",
            1,
            "M\n"}),
    [](const auto &param) { return std::string(param.param.name); });

TEST(WriteReplyUnwritable, ClosedOrFullOutputFailsWithMessage)
{
    std::signal(SIGPIPE, SIG_IGN);
    const ControlReply reply = ControlReply::decode(R"({"version":1,"ok":true,"result":1})");
    int error[2];
    ASSERT_EQ(::pipe2(error, O_CLOEXEC), 0);

    int closedReader[2];
    ASSERT_EQ(::pipe2(closedReader, O_CLOEXEC), 0);
    ::close(closedReader[0]);
    EXPECT_EQ(KestioCLI::writeReply(reply, closedReader[1], error[1]), 1);
    ::close(closedReader[1]);

    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    EXPECT_EQ(KestioCLI::writeReply(reply, full, error[1]), 1);
    ::close(full);

    ::close(error[1]);
    EXPECT_EQ(drain(error[0]),
              "Cannot write to standard output: Broken pipe\n"
              "Cannot write to standard output: No space left on device\n");
    ::close(error[0]);
}

} // namespace
} // namespace kestio
