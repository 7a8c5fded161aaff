#include <KestioControl/ControlFailure.h>
#include <KestioControl/ControlRequest.h>

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>

namespace kestio {
namespace {

const std::string kId = "6f9619ff-8b86-d011-b42d-00c04fc964ff";
const std::string kTrack = "0E984725-C51C-4BF4-9960-E1C80E27ABA0";

using Args = std::map<std::string, std::string>;

struct Case
{
    std::string label;
    std::int64_t version;
    std::string command;
    Args arguments;
    std::optional<std::string> message; // none: valid
};

std::optional<ControlFailure> validation(const Case &c)
{
    ControlRequest request(c.command, c.arguments);
    request.version = c.version;
    try {
        request.validate();
    } catch (const ControlFailure &failure) {
        return failure;
    }
    return std::nullopt;
}

const std::string kChoose = "Choose exactly one of --file AUDIO, --track UUID or --remove.";
const std::string kGif = "Use --gif-seconds 5, 10 or 15 only with a .gif output.";
const std::string kUuid = "A valid UUID is required.";
const std::string kSeconds = "Source time must be a finite, nonnegative number of seconds.";
const std::string kOut = "Output path must be absolute.";
const std::string kAudio = "Audio file path must be absolute.";
const std::string kEdits =
    "The edit file must contain a UTF-8 JSON object of at most 262144 bytes.";

Args frame(const std::string &sourceAt)
{
    return {{"id", kId}, {"sourceAt", sourceAt}, {"out", "/tmp/f.png"}};
}

Args edit(const std::string &edits)
{
    return {{"id", kId}, {"base", "abc"}, {"edits", edits}};
}

Args exportArgs(const std::string &out, std::optional<std::string> gif)
{
    Args args{{"id", kId}, {"revision", "r"}, {"out", out}};
    if (gif) {
        args["gifSeconds"] = *gif;
    }
    return args;
}

TEST(ControlRequestValidationTest, RunsItsStepsInOrder)
{
    const std::optional<std::string> valid;
    const std::string objectAtLimit =
        "{\"a\":\"" + std::string(ControlRequest::kMaxEditSize - 8, 'x') + "\"}";
    ASSERT_EQ(objectAtLimit.size(), ControlRequest::kMaxEditSize);
    const std::string objectOverLimit =
        "{\"a\":\"" + std::string(ControlRequest::kMaxEditSize - 7, 'x') + "\"}";

    const Case cases[] = {
        // 1. the version first, whatever the command
        {"version 0, unknown command", 0, "no.such", {}, "version"},
        {"version 2, bad arguments", 2, "handshake", {{"x", "y"}}, "version"},
        // 2. variable parts, then unknown commands
        {"handshake", 1, "handshake", {}, valid},
        {"capabilities", 1, "capabilities", {}, valid},
        {"sources", 1, "sources", {}, valid},
        {"music.list", 1, "music.list", {}, valid},
        {"unknown", 1, "record.pause", {}, "Unknown command record.pause."},
        {"case matters", 1, "Sources", {}, "Unknown command Sources."},
        {"music with file and track",
         1,
         "project.music",
         {{"file", "/a"}, {"track", kTrack}},
         kChoose},
        {"music with none, id missing", 1, "project.music", {{"base", "b"}}, kChoose},
        {"music remove false",
         1,
         "project.music",
         {{"id", kId}, {"base", "b"}, {"remove", "false"}},
         "Use --remove to clear the music."},
        {"music remove TRUE",
         1,
         "project.music",
         {{"id", kId}, {"base", "b"}, {"remove", "TRUE"}},
         "Use --remove to clear the music."},
        {"music bad track and surplus",
         1,
         "project.music",
         {{"track", "nope"}, {"x", "y"}},
         "Track must be a valid UUID."},
        {"music remove",
         1,
         "project.music",
         {{"id", kId}, {"base", "b"}, {"remove", "true"}},
         valid},
        {"music track", 1, "project.music", {{"id", kId}, {"base", "b"}, {"track", kTrack}}, valid},
        {"music file", 1, "project.music", {{"id", kId}, {"base", "b"}, {"file", "/m.mp3"}}, valid},
        {"music file relative",
         1,
         "project.music",
         {{"id", kId}, {"base", "b"}, {"file", "m.mp3"}},
         kAudio},
        {"music missing base",
         1,
         "project.music",
         {{"id", kId}, {"remove", "true"}},
         "Invalid arguments for project.music."},
        {"export mp4", 1, "project.export", exportArgs("/a/b.mp4", std::nullopt), valid},
        {"export GIF 10", 1, "project.export", exportArgs("/a/b.GIF", "10"), valid},
        {"export gif to mp4", 1, "project.export", exportArgs("/a/b.mp4", "5"), kGif},
        {"export gif 20", 1, "project.export", exportArgs("/a/b.gif", "20"), kGif},
        {"export gif 05", 1, "project.export", exportArgs("/a/b.gif", "05"), kGif},
        {"export gif without out",
         1,
         "project.export",
         {{"id", kId}, {"revision", "r"}, {"gifSeconds", "5"}},
         kGif},
        {"export bare gif name", 1, "project.export", exportArgs("/a/gif", "5"), kGif},
        {"export hidden .gif", 1, "project.export", exportArgs("/a/.gif", "5"), kGif},
        {"export gif dir", 1, "project.export", exportArgs("/a/b.gif/", "5"), kGif},
        {"export gif relative", 1, "project.export", exportArgs("b.gif", "5"), kOut},
        {"export gif, id missing",
         1,
         "project.export",
         {{"revision", "r"}, {"out", "/a.gif"}, {"gifSeconds", "15"}},
         "Invalid arguments for project.export."},
        // 3. exact names
        {"handshake with argument",
         1,
         "handshake",
         {{"a", "b"}},
         "Invalid arguments for handshake."},
        {"music.list with argument",
         1,
         "music.list",
         {{"id", kId}},
         "Invalid arguments for music.list."},
        {"inspect without id", 1, "project.inspect", {}, "Invalid arguments for project.inspect."},
        {"frame surplus",
         1,
         "project.frame",
         {{"id", kId}, {"sourceAt", "1"}, {"out", "/a"}, {"x", "y"}},
         "Invalid arguments for project.frame."},
        // 4. empty and NUL values
        {"edit empty base",
         1,
         "project.edit",
         {{"id", kId}, {"base", ""}, {"edits", "{}"}},
         "Invalid arguments for project.edit."},
        {"start NUL source",
         1,
         "record.start",
         {{"session", kId}, {"source", std::string("a\0b", 3)}},
         "Invalid arguments for record.start."},
        // 5. identifiers
        {"start lower-case session", 1, "record.start", {{"session", kId}, {"source", "t"}}, valid},
        {"start bad session", 1, "record.start", {{"session", "nope"}, {"source", "t"}}, kUuid},
        {"status bad id", 1, "record.status", {{"id", kId + "0"}}, kUuid},
        {"stop id with braces", 1, "record.stop", {{"id", "{" + kId.substr(1)}}, kUuid},
        {"open", 1, "project.open", {{"id", kTrack}}, valid},
        // 6. source time
        {"sourceAt 0", 1, "project.frame", frame("0"), valid},
        {"sourceAt -0", 1, "project.frame", frame("-0"), valid},
        {"sourceAt 12.5", 1, "project.frame", frame("12.5"), valid},
        {"sourceAt 1e3", 1, "project.frame", frame("1e3"), valid},
        {"sourceAt 0x10", 1, "project.frame", frame("0x10"), valid},
        {"sourceAt +1", 1, "project.frame", frame("+1"), valid},
        {"sourceAt -1", 1, "project.frame", frame("-1"), kSeconds},
        {"sourceAt nan", 1, "project.frame", frame("nan"), kSeconds},
        {"sourceAt inf", 1, "project.frame", frame("inf"), kSeconds},
        {"sourceAt 1e400", 1, "project.frame", frame("1e400"), kSeconds},
        {"sourceAt leading space", 1, "project.frame", frame(" 1"), kSeconds},
        {"sourceAt leading tab", 1, "project.frame", frame("\t1"), kSeconds},
        {"sourceAt trailing space", 1, "project.frame", frame("1 "), kSeconds},
        {"sourceAt 1s", 1, "project.frame", frame("1s"), kSeconds},
        {"sourceAt comma", 1, "project.frame", frame("1,5"), kSeconds},
        // 7. output
        {"frame relative out",
         1,
         "project.frame",
         {{"id", kId}, {"sourceAt", "1"}, {"out", "f.png"}},
         kOut},
        // 9. edits
        {"edits empty object", 1, "project.edit", edit("{}"), valid},
        {"edits at the limit", 1, "project.edit", edit(objectAtLimit), valid},
        {"edits over the limit", 1, "project.edit", edit(objectOverLimit), kEdits},
        {"edits array", 1, "project.edit", edit("[]"), kEdits},
        {"edits true", 1, "project.edit", edit("true"), kEdits},
        {"edits not JSON", 1, "project.edit", edit("{"), kEdits},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const std::optional<ControlFailure> failure = validation(c);
        if (!c.message) {
            EXPECT_EQ(failure, std::nullopt);
        } else if (*c.message == "version") {
            EXPECT_EQ(failure, ControlFailure::incompatibleVersion());
        } else {
            EXPECT_EQ(failure, ControlFailure::usage(*c.message));
        }
    }
}

TEST(ControlRequestValidationTest, UsageFailuresCarryTheHelpRecovery)
{
    EXPECT_EQ(
        ControlFailure::usage("x"),
        ControlFailure("invalid_arguments", "x", "Run kestio --help for accepted arguments."));
    EXPECT_EQ(ControlFailure::incompatibleVersion(),
              ControlFailure("incompatible_version",
                             "The CLI and Kestio use different protocol versions.",
                             "Run the CLI bundled with the installed Kestio.app."));
}

TEST(ControlRequestValidationTest, SourceTimeIgnoresTheProcessLocale)
{
    // A locale with a decimal comma must not change what "12.5" means.
    if (setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "no de_DE locale installed";
    }
    ControlRequest request("project.frame", frame("12.5"));
    EXPECT_NO_THROW(request.validate());
    setlocale(LC_NUMERIC, "C");
}

} // namespace
} // namespace kestio
