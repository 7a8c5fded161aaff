#include <KestioControl/ControlFailure.h>
#include <KestioControl/ControlInvocation.h>
#include <KestioTestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include <sys/stat.h>

namespace kestio {
namespace {

const std::string kId = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
using Words = std::vector<std::string>;
using Args = std::map<std::string, std::string>;

ControlInvocation host(std::string command, Args arguments = {})
{
    return {ControlInvocation::Host{ControlRequest(std::move(command), std::move(arguments))}};
}

ControlInvocation help()
{
    return {ControlInvocation::Help{}};
}

std::string joined(const Words &words)
{
    std::string text;
    for (const std::string &word : words) {
        text += "[" + word + "]";
    }
    return text;
}

std::variant<ControlInvocation, ControlFailure>
parse(const Words &words, const std::filesystem::path &directory = "/a/b")
{
    try {
        return ControlInvocation::parse(words, directory);
    } catch (const ControlFailure &failure) {
        return failure;
    }
}

using Outcome = std::variant<ControlInvocation, ControlFailure>;

Outcome usage(const std::string &message)
{
    return ControlFailure::usage(message);
}

TEST(ControlInvocationTest, TurnsWordsIntoInvocations)
{
    struct Case
    {
        Words words;
        Outcome expected;
    };
    const Case cases[] = {
        {{}, help()},
        {{"--json"}, help()},
        {{"--help"}, help()},
        {{"-h"}, help()},
        {{"--json", "-h"}, help()},
        {{"help"}, usage("Unknown command help.")},
        {{"--help", "sources"}, usage("Unknown command --help.")},
        {{"sources", "--help"},
         usage("Invalid, incomplete or repeated option --help for sources.")},
        {{"sources", "--json"}, host("sources")},
        {{"--json", "sources"}, host("sources")},
        {{"--json", "sources", "--json"},
         usage("Invalid, incomplete or repeated option --json for sources.")},
        {{"--json", "--json", "sources"}, usage("Unknown command --json.")},
        {{"handshake"}, host("handshake")},
        {{"capabilities", "x"},
         usage("Invalid, incomplete or repeated option x for capabilities.")},
        {{"record"}, usage("Missing record command.")},
        {{"project"}, usage("Missing project command.")},
        {{"music", "list"}, host("music.list")},
        {{"music", "play"}, usage("Unknown command music.play.")},
        {{"record", "pause"}, usage("Unknown command record.pause.")},
        {{"install", "--bin-dir", "~/bin"},
         ControlInvocation{ControlInvocation::Install{{"--bin-dir", "~/bin"}}}},
        {{"install"}, ControlInvocation{ControlInvocation::Install{}}},
        {{"record", "status"}, usage("Missing ID for record.status.")},
        {{"record", "status", kId}, host("record.status", {{"id", kId}})},
        {{"project", "inspect", "--out"}, usage("A valid UUID is required.")},
        {{"record", "start", "--session", kId, "--source", "-1"},
         host("record.start", {{"session", kId}, {"source", "-1"}})},
        {{"record", "start", "--session", kId, "--session", kId},
         usage("Invalid, incomplete or repeated option --session for record.start.")},
        {{"record", "start", "--session"}, usage("Missing value for --session.")},
        {{"record", "start", "--session", ""}, usage("Missing value for --session.")},
        {{"project", "edit", kId, "--base", "--file", "x"}, usage("Missing value for --base.")},
        {{"project", "music", kId, "--base", "b", "--remove"},
         host("project.music", {{"id", kId}, {"base", "b"}, {"remove", "true"}})},
        {{"project", "music", kId, "--remove", "--remove"},
         usage("Invalid, incomplete or repeated option --remove for project.music.")},
        {{"project", "music", kId, "--base", "b", "--file", "../m.mp3"},
         host("project.music", {{"id", kId}, {"base", "b"}, {"file", "/a/m.mp3"}})},
        {{"project", "frame", kId, "--source-at", "1.5", "--out", "../c/still.png"},
         host("project.frame", {{"id", kId}, {"sourceAt", "1.5"}, {"out", "/a/c/still.png"}})},
        {{"project", "frame", kId, "--source-at", "0x10", "--out", "/x/./y.png"},
         host("project.frame", {{"id", kId}, {"sourceAt", "0x10"}, {"out", "/x/y.png"}})},
        {{"project", "frame", kId, "--source-at", "-1", "--out", "y.png"},
         usage("Source time must be a finite, nonnegative number of seconds.")},
        {{"project", "export", kId, "--revision", "r", "--out", "out/", "--gif-seconds", "5"},
         usage("Use --gif-seconds 5, 10 or 15 only with a .gif output.")},
        {{"project", "export", kId, "--revision", "r", "--out", "dir/"},
         host("project.export", {{"id", kId}, {"revision", "r"}, {"out", "/a/b/dir/"}})},
        {{"project", "export", kId, "--revision", "r", "--out", "a.GIF", "--gif-seconds", "10"},
         host("project.export",
              {{"id", kId}, {"revision", "r"}, {"out", "/a/b/a.GIF"}, {"gifSeconds", "10"}})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(joined(c.words));
        EXPECT_EQ(parse(c.words), c.expected);
    }
}

class EditFileTest : public ::testing::Test
{
protected:
    Outcome parseEdit(const std::string &file)
    {
        return parse({"project", "edit", kId, "--base", "b", "--file", file}, m_dir.path());
    }
    Outcome editOf(const std::string &text)
    {
        return host("project.edit", {{"id", kId}, {"base", "b"}, {"edits", text}});
    }
    test::TempDir m_dir;
};

TEST_F(EditFileTest, ReadsTheFileIntoTheRequest)
{
    test::writeFile(m_dir / "e.json", "{\"a\":\"/\"}");
    EXPECT_EQ(parseEdit("e.json"), editOf("{\"a\":\"/\"}"));
    EXPECT_EQ(parseEdit((m_dir / "e.json").string()), editOf("{\"a\":\"/\"}"));
    std::filesystem::create_directory(m_dir / "sub");
    EXPECT_EQ(parseEdit("sub/../e.json"), editOf("{\"a\":\"/\"}"));
}

TEST_F(EditFileTest, SizeLimitIsInclusive)
{
    const std::string atLimit =
        "{\"a\":\"" + std::string(ControlRequest::kMaxEditSize - 8, 'x') + "\"}";
    test::writeFile(m_dir / "limit.json", atLimit);
    EXPECT_EQ(parseEdit("limit.json"), editOf(atLimit));
    test::writeFile(m_dir / "over.json", atLimit + " ");
    EXPECT_EQ(parseEdit("over.json"), usage("The edit file is too large or is not UTF-8."));
}

TEST_F(EditFileTest, RefusesWhatIsNotARegularUtf8File)
{
    const std::string notRegular = "The edit file must be a regular file.";
    test::writeFile(m_dir / "bad.json", "{\"a\":\"\xff\"}");
    test::writeFile(m_dir / "target.json", "{}");
    test::writeFile(m_dir / "empty.json", "");
    std::filesystem::create_directory(m_dir / "dir");
    std::filesystem::create_symlink(m_dir / "target.json", m_dir / "link.json");
    ASSERT_EQ(mkfifo((m_dir / "fifo").c_str(), 0600), 0);

    EXPECT_EQ(parseEdit("bad.json"), usage("The edit file is too large or is not UTF-8."));
    EXPECT_EQ(parseEdit("dir"), usage(notRegular));
    // A FIFO with no writer would block a plain open or read forever.
    EXPECT_EQ(parseEdit("fifo"), usage(notRegular));
    EXPECT_EQ(parseEdit("link.json"), usage(notRegular));
    EXPECT_EQ(parseEdit("empty.json"), usage("Invalid arguments for project.edit."));
}

TEST_F(EditFileTest, MissingFileIsUnreadableAndNamesTheAbsolutePath)
{
    const Outcome outcome = parseEdit("missing.json");
    ASSERT_TRUE(std::holds_alternative<ControlFailure>(outcome));
    const ControlFailure &failure = std::get<ControlFailure>(outcome);
    EXPECT_EQ(failure.code(), "input_unreadable");
    EXPECT_EQ(failure.message(),
              "Cannot read " + (m_dir / "missing.json").string() + ": No such file or directory");
    EXPECT_EQ(failure.recovery(), std::nullopt);
}

} // namespace
} // namespace kestio
