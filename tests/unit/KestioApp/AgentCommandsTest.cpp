#include "AgentCommandsTesting.h"

#include <KestioAppCore/SourceEntry.h>
#include <KestioAppCore/SourceTokens.h>
#include <KestioApplication/CaptureFailure.h>
#include <KestioApplication/MusicLibraryError.h>
#include <KestioApplication/RecordingLibraryError.h>
#include <KestioApplication/RecordingSessionError.h>
#include <KestioDomain/ProjectCommandError.h>
#include <KestioTestSupport/CaseNames.h>

#include <clocale>
#include <functional>
#include <vector>

namespace kestio::test {
namespace {

const std::string kDisplayToken = CaptureToken{"display", 1, {}, {}, {}}.text();

TEST_F(AgentCommandsFixture, CapabilitiesAreTheThirteenMembersWhateverTheArguments)
{
    const std::string expected = envelope(
        R"({"protocolVersion":1,"commands":["sources","music.list","project.music",)"
        R"("record.start","record.status","record.stop","project.inspect","project.frame",)"
        R"("project.edit","project.export","project.open"],)"
        R"("sourceTypes":["window","application","display"],"sourceTimeUnit":"seconds",)"
        R"x("editTimeRange":"original source, [from,to)","operations":["cut","zoom","subtitle"],)x"
        R"("musicSources":["file","library"],"subtitleTimeUnit":"original source seconds",)"
        R"("zoomPositions":["cursor","fixed"],"fixedCoordinates":"normalized, top-left origin",)"
        R"("frameFormat":"png","exportFormat":"mp4\/h264","exportFormats":["mp4\/h264","gif"]})");
    EXPECT_EQ(reply("capabilities"), expected);
    EXPECT_EQ(reply("capabilities", {{"id", "nonsense"}, {"session", "x"}}), expected);
    EXPECT_TRUE(studio.calls.empty());
}

TEST_F(AgentCommandsFixture, SessionRepliesCarryOnlyTheFieldsTheStatusHas)
{
    struct Case
    {
        RecordingSessionState state;
        std::optional<double> sourceSeconds;
        std::optional<double> duration;
        bool wasInterrupted;
        std::string result;
    };
    const std::string id = std::string(R"({"id":")") + kId + R"(",)";
    const std::vector<Case> cases = {
        {RecordingSessionState::Starting,
         {},
         {},
         false,
         id + R"("state":"starting","wasInterrupted":false})"},
        {RecordingSessionState::Ready,
         2.5,
         {},
         false,
         id + R"("state":"ready","wasInterrupted":false,"sourceSeconds":2.5})"},
        {RecordingSessionState::Stopping,
         7.0,
         {},
         false,
         id + R"("state":"stopping","wasInterrupted":false,"sourceSeconds":7})"},
        {RecordingSessionState::Saved,
         {},
         5.0,
         false,
         id + R"("state":"saved","wasInterrupted":false,"duration":5})"},
        {RecordingSessionState::Interrupted,
         {},
         3.25,
         true,
         id + R"("state":"interrupted","wasInterrupted":true,"duration":3.25})"},
        {RecordingSessionState::Failed,
         {},
         {},
         false,
         id + R"("state":"failed","wasInterrupted":false})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.result);
        studio.state = c.state;
        studio.sourceSeconds = c.sourceSeconds;
        studio.duration = c.duration;
        studio.wasInterrupted = c.wasInterrupted;
        EXPECT_EQ(reply("record.status", {{"id", kLowerId}}), envelope(c.result));
        EXPECT_EQ(reply("record.stop", {{"id", kId}}), envelope(c.result));
        EXPECT_EQ(reply("record.start", {{"session", kLowerId}, {"source", kDisplayToken}}),
                  envelope(c.result));
    }
    // A take that a full disk ended says so.
    studio.state = RecordingSessionState::Interrupted;
    studio.duration = 3.25;
    studio.wasInterrupted = true;
    studio.cause = "cannot write the movie: No space left on device";
    EXPECT_EQ(reply("record.status", {{"id", kId}}),
              envelope(id
                       + R"("state":"interrupted","wasInterrupted":true,"duration":3.25,)"
                         R"("cause":"cannot write the movie: No space left on device"})"));
}

TEST_F(AgentCommandsFixture, RecordStartHandsTheTokensSelectionToTheController)
{
    const std::string token =
        CaptureToken{"window", 2, 77, 900, std::string("org.gnome.Gedit")}.text();
    studio.sourceSeconds = 0.5;
    reply("record.start", {{"session", kLowerId}, {"source", token}});
    ASSERT_EQ(studio.calls.size(), 1U);
    EXPECT_EQ(studio.calls[0].operation, "start");
    EXPECT_EQ(studio.calls[0].id, recordingID(kId));
    RecordingSelection expected;
    expected.primary = RecordingPrimary::window(77);
    expected.displayID = 2;
    expected.expectedOwnerPID = 900;
    expected.expectedBundleIdentifier = "org.gnome.Gedit";
    EXPECT_EQ(studio.calls[0].selection, expected);
}

TEST_F(AgentCommandsFixture, RecordStartWithoutAUsableTokenStartsNothing)
{
    const ControlFailure invalid("invalid_source",
                                 "来源标识无效。请运行 kestio sources 并选择当前来源。");
    EXPECT_EQ(failure("record.start", {{"session", kId}}), invalid);
    EXPECT_EQ(failure("record.start", {{"session", kId}, {"source", "not a token"}}), invalid);
    EXPECT_EQ(failure("record.start", {{"session", kId}, {"source", kDisplayToken + "\n"}}),
              invalid);
    EXPECT_TRUE(studio.calls.empty());
}

TEST_F(AgentCommandsFixture, MusicListNamesTracksWithoutTheirLastExtension)
{
    EXPECT_EQ(reply("music.list"), envelope(R"({"tracks":[]})"));

    const Uuid first = *Uuid::parse("00000000-0000-4000-8000-000000000001");
    const Uuid second = *Uuid::parse("00000000-0000-4000-8000-00000000000a");
    const Uuid third = *Uuid::parse("00000000-0000-4000-8000-00000000000b");
    // In the library's order, which the fake takes from the names.
    music.stored = {{first, "/music/1/a.b.mp3"},
                    {second, "/music/2/b \xff.wav"},
                    {third, "/music/3/c/.hidden"}};
    EXPECT_EQ(
        reply("music.list"),
        envelope(R"({"tracks":[{"id":"00000000-0000-4000-8000-00000000000B","name":".hidden"},)"
                 R"({"id":"00000000-0000-4000-8000-000000000001","name":"a.b"},)"
                 R"({"id":"00000000-0000-4000-8000-00000000000A","name":"b )"
                 "\xef\xbf\xbd"
                 R"("}]})"));
}

TEST_F(AgentCommandsFixture, SourcesListTheCatalogsEntriesWithRepairedNames)
{
    studio.catalog.displays = {{3, std::nullopt}};
    studio.catalog.windows = {{9, 44, "Caf\xc3", "Ed/it", 3}};
    const std::vector<SourceEntry> entries = SourceEntry::entries(studio.catalog);
    ASSERT_EQ(entries.size(), 2U);
    EXPECT_EQ(reply("sources", {{"id", "ignored"}}),
              envelope(R"({"sources":[{"type":"window","name":"Caf)"
                       "\xef\xbf\xbd"
                       R"(","applicationName":"Ed\/it","displayID":3,"token":")"
                       + entries[0].token
                       + R"("},{"type":"display","name":"3","displayID":3,"token":")"
                       + entries[1].token + R"("}]})"));
    EXPECT_EQ(reply("sources"), reply("sources"));
}

TEST_F(AgentCommandsFixture, ProjectOpenAnswersTheIdentifierInUpperCase)
{
    EXPECT_EQ(reply("project.open", {{"id", kLowerId}}),
              envelope(std::string(R"({"id":")") + kId + R"("})"));
    ASSERT_EQ(studio.calls.size(), 1U);
    EXPECT_EQ(studio.calls[0].id, recordingID(kId));
}

TEST_F(AgentCommandsFixture, ProjectResultsPassUnchangedWithRepairedTexts)
{
    projects.info = {kId, "abc", 5.0, 4.5, {{"Hi/there", 0.0, 1.5}, {"bad \xfe", 2, 3}}, "song"};
    const std::string info = std::string(R"({"id":")") + kId
                             + R"(","revision":"abc","duration":5,"outputDuration":4.5,)"
                               R"("subtitles":[{"text":"Hi\/there","from":0,"to":1.5},)"
                               R"({"text":"bad )"
                               "\xef\xbf\xbd"
                               R"(","from":2,"to":3}],"musicName":"song"})";
    EXPECT_EQ(reply("project.inspect", {{"id", kId}}), envelope(info));
    EXPECT_EQ(reply("project.edit", {{"id", kId}, {"base", "abc"}, {"edits", "{}"}}),
              envelope(info));
    EXPECT_EQ(reply("project.music", {{"id", kId}, {"base", "abc"}, {"remove", "true"}}),
              envelope(info));

    projects.info.musicName.reset();
    projects.info.subtitles.clear();
    EXPECT_EQ(
        reply("project.inspect", {{"id", kId}}),
        envelope(std::string(R"({"id":")") + kId
                 + R"(","revision":"abc","duration":5,"outputDuration":4.5,"subtitles":[]})"));

    projects.frameInfo = {kId, 1.0, 0.9833333333333333, "/tmp/still.png"};
    EXPECT_EQ(reply("project.frame", {{"id", kId}, {"sourceAt", "1"}, {"out", "/tmp/still.png"}}),
              envelope(std::string(R"({"id":")") + kId
                       + R"(","requestedSourceTime":1,"actualSourceTime":0.9833333333333333,)"
                         R"("path":"\/tmp\/still.png"})"));
    projects.exportInfo = {kId, "abc", "/tmp/out.mp4"};
    EXPECT_EQ(reply("project.export", {{"id", kId}, {"revision", "abc"}, {"out", "/tmp/out.mp4"}}),
              envelope(std::string(R"({"id":")") + kId
                       + R"(","revision":"abc","path":"\/tmp\/out.mp4"})"));
}

TEST_F(AgentCommandsFixture, APathThatIsNotUtf8IsRefusedNotRepaired)
{
    projects.exportInfo = {kId, "abc", "/tmp/\xff.mp4"};
    const std::string bytes =
        reply("project.export", {{"id", kId}, {"revision", "abc"}, {"out", "/tmp/\xff.mp4"}});
    EXPECT_EQ(ControlReply::decode(bytes).error()->code(), "command_failed");
}

// Which failure, if any, the identifier rule and the command comparison give.
struct Precedence
{
    std::string command;
    std::map<std::string, std::string> arguments;
    // Empty when the request gets past both.
    std::string message;
};

class IdentifierPrecedence : public AgentCommandsFixture,
                             public ::testing::WithParamInterface<Precedence>
{};

TEST_P(IdentifierPrecedence, IsReadBeforeTheCommandIsCompared)
{
    const Precedence &c = GetParam();
    studio.catalog = {};
    const ControlFailure got = failure(c.command, c.arguments);
    if (c.message.empty()) {
        EXPECT_EQ(got.code(), "no_failure") << got.message();
    } else {
        EXPECT_EQ(got, ControlFailure("invalid_arguments", c.message, kHelp));
    }
}

const std::string kMissing = "Missing recording ID.";
const std::string kUnknown = "Unknown command.";

INSTANTIATE_TEST_SUITE_P(
    Table,
    IdentifierPrecedence,
    ::testing::Values(
        Precedence{"record.status", {}, kMissing},
        Precedence{"record.status", {{"id", "not-a-uuid"}}, kMissing},
        Precedence{"record.status", {{"id", std::string(kId) + " "}}, kMissing},
        Precedence{"record.status", {{"id", "{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}"}}, kMissing},
        Precedence{"record.status", {{"id", kLowerId}}, ""},
        Precedence{"record.status", {{"session", kId}}, ""},
        Precedence{"record.stop", {{"session", "bad"}, {"id", kId}}, kMissing},
        Precedence{"project.open", {{"session", kId}, {"id", "bad"}}, ""},
        Precedence{"project.inspect", {{"session", ""}, {"id", kId}}, kMissing},
        Precedence{"project.remove", {}, kMissing},
        Precedence{"project.remove", {{"id", "bad"}}, kMissing},
        Precedence{"project.remove", {{"id", kId}}, kUnknown},
        Precedence{"project.remove", {{"session", kLowerId}}, kUnknown},
        Precedence{"handshake", {}, kMissing},
        Precedence{"handshake", {{"id", kId}}, kUnknown},
        Precedence{"Record.Status", {{"id", kId}}, kUnknown},
        Precedence{"", {{"id", kId}}, kUnknown},
        Precedence{"capabilities", {{"id", "bad"}}, ""},
        Precedence{"sources", {{"session", "bad"}}, ""},
        Precedence{"music.list", {{"id", "bad"}}, ""}),
    [](const ::testing::TestParamInfo<Precedence> &c) {
        return kestio::test::numberedCaseName(c.index, c.param.command);
    });

struct GifCase
{
    std::optional<std::string> gifSeconds;
    GIFPreviewDuration expected;
};

class GifSeconds : public AgentCommandsFixture, public ::testing::WithParamInterface<GifCase>
{};

TEST_P(GifSeconds, PicksTenOrFifteenElseFive)
{
    std::map<std::string, std::string> args = {{"id", kId},
                                               {"revision", "r1"},
                                               {"out", "/tmp/a.gif"}};
    if (GetParam().gifSeconds) {
        args["gifSeconds"] = *GetParam().gifSeconds;
    }
    reply("project.export", args);
    ASSERT_EQ(projects.calls.size(), 1U);
    EXPECT_EQ(projects.calls[0].gifDuration, GetParam().expected);
    EXPECT_EQ(projects.calls[0].path, std::filesystem::path("/tmp/a.gif"));
    EXPECT_EQ(projects.calls[0].base, "r1");
}

INSTANTIATE_TEST_SUITE_P(
    Table,
    GifSeconds,
    ::testing::Values(GifCase{"10", GIFPreviewDuration::Ten},
                      GifCase{"15", GIFPreviewDuration::Fifteen},
                      GifCase{"+15", GIFPreviewDuration::Fifteen},
                      GifCase{"+10", GIFPreviewDuration::Ten},
                      GifCase{"015", GIFPreviewDuration::Fifteen},
                      GifCase{"5", GIFPreviewDuration::Five},
                      GifCase{"-10", GIFPreviewDuration::Five},
                      GifCase{"-15", GIFPreviewDuration::Five},
                      GifCase{"15.0", GIFPreviewDuration::Five},
                      GifCase{" 10", GIFPreviewDuration::Five},
                      GifCase{"10 ", GIFPreviewDuration::Five},
                      GifCase{"+-15", GIFPreviewDuration::Five},
                      GifCase{"++15", GIFPreviewDuration::Five},
                      GifCase{"+", GIFPreviewDuration::Five},
                      GifCase{"0xF", GIFPreviewDuration::Five},
                      GifCase{"99999999999999999999", GIFPreviewDuration::Five},
                      GifCase{"-99999999999999999999", GIFPreviewDuration::Five},
                      GifCase{"", GIFPreviewDuration::Five},
                      GifCase{std::nullopt, GIFPreviewDuration::Five}),
    [](const ::testing::TestParamInfo<GifCase> &c) {
        return kestio::test::numberedCaseName(c.index, c.param.gifSeconds.value_or("missing"));
    });

TEST_F(AgentCommandsFixture, ExportNeedsARevisionAndADestination)
{
    const ControlFailure missing = ControlFailure::usage("Missing revision or destination.");
    EXPECT_EQ(failure("project.export", {{"id", kId}, {"out", "/tmp/a.mp4"}}), missing);
    EXPECT_EQ(failure("project.export", {{"id", kId}, {"revision", "r"}}), missing);
    EXPECT_EQ(failure("project.export", {{"id", kId}, {"revision", "r"}, {"out", ""}}), missing);
    EXPECT_TRUE(projects.calls.empty());
}

struct SourceAtCase
{
    std::optional<std::string> text;
    // None: refused as missing.
    std::optional<double> seconds;
};

class SourceAt : public AgentCommandsFixture, public ::testing::WithParamInterface<SourceAtCase>
{};

TEST_P(SourceAt, IsTheWholeTextAsAFiniteNumber)
{
    std::map<std::string, std::string> args = {{"id", kId}, {"out", "/tmp/f.png"}};
    if (GetParam().text) {
        args["sourceAt"] = *GetParam().text;
    }
    const ControlFailure got = failure("project.frame", args);
    if (GetParam().seconds) {
        EXPECT_EQ(got.code(), "no_failure") << got.message();
        ASSERT_EQ(projects.calls.size(), 1U);
        EXPECT_EQ(projects.calls[0].sourceAt, GetParam().seconds);
        EXPECT_EQ(projects.calls[0].path, std::filesystem::path("/tmp/f.png"));
    } else {
        EXPECT_EQ(got, ControlFailure::usage("Expected a source time and output path."));
        EXPECT_TRUE(projects.calls.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Table,
                         SourceAt,
                         ::testing::Values(SourceAtCase{"1.5", 1.5},
                                           SourceAtCase{"0", 0.0},
                                           SourceAtCase{"2", 2.0},
                                           SourceAtCase{"1e1", 10.0},
                                           SourceAtCase{".25", 0.25},
                                           SourceAtCase{"-2", -2.0},
                                           SourceAtCase{"0x1p1", 2.0},
                                           SourceAtCase{"1,5", std::nullopt},
                                           SourceAtCase{" 1", std::nullopt},
                                           SourceAtCase{"1 ", std::nullopt},
                                           SourceAtCase{"1s", std::nullopt},
                                           SourceAtCase{"abc", std::nullopt},
                                           SourceAtCase{"nan", std::nullopt},
                                           SourceAtCase{"inf", std::nullopt},
                                           SourceAtCase{"-infinity", std::nullopt},
                                           SourceAtCase{"1e999", std::nullopt},
                                           SourceAtCase{"", std::nullopt},
                                           SourceAtCase{std::nullopt, std::nullopt}),
                         [](const ::testing::TestParamInfo<SourceAtCase> &c) {
                             return kestio::test::numberedCaseName(
                                 c.index,
                                 c.param.text.value_or("missing"));
                         });

TEST_F(AgentCommandsFixture, SourceAtIgnoresTheProcessLocale)
{
    const char *german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    if (german == nullptr) {
        GTEST_SKIP() << "de_DE.UTF-8 is not generated";
    }
    const ControlFailure comma =
        failure("project.frame", {{"id", kId}, {"sourceAt", "1,5"}, {"out", "/tmp/f.png"}});
    reply("project.frame", {{"id", kId}, {"sourceAt", "1.5"}, {"out", "/tmp/f.png"}});
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(comma, ControlFailure::usage("Expected a source time and output path."));
    ASSERT_EQ(projects.calls.size(), 1U);
    EXPECT_EQ(projects.calls[0].sourceAt, 1.5);
}

TEST_F(AgentCommandsFixture, FrameNeedsAnOutputPath)
{
    EXPECT_EQ(failure("project.frame", {{"id", kId}, {"sourceAt", "1"}}),
              ControlFailure::usage("Expected a source time and output path."));
}

TEST_F(AgentCommandsFixture, EditPassesTheBatchBytesAndNeedsBoth)
{
    const std::string batch = "{\"operations\":[] , \"x\":\"\xe5\xbd\x95\"}";
    reply("project.edit", {{"id", kId}, {"base", "r7"}, {"edits", batch}});
    ASSERT_EQ(projects.calls.size(), 1U);
    EXPECT_EQ(projects.calls[0].data, batch);
    EXPECT_EQ(projects.calls[0].base, "r7");
    const ControlFailure missing = ControlFailure::usage("Missing edit batch or revision.");
    EXPECT_EQ(failure("project.edit", {{"id", kId}, {"base", "r7"}}), missing);
    EXPECT_EQ(failure("project.edit", {{"id", kId}, {"edits", batch}}), missing);
}

struct MusicCase
{
    std::string name;
    std::map<std::string, std::string> arguments;
    // The file given to the project command, or the failure's code.
    std::optional<std::filesystem::path> file;
    std::string failureCode;
};

class ProjectMusic : public AgentCommandsFixture, public ::testing::WithParamInterface<MusicCase>
{
protected:
    void SetUp() override
    {
        music.stored = {{*Uuid::parse(kTrack), "/music/T/theme.m4a"},
                        {*Uuid::parse(kOther), "/music/O/other.mp3"}};
    }

public:
    static constexpr const char *kTrack = "11111111-2222-4333-8444-555555555555";
    static constexpr const char *kOther = "AAAAAAAA-2222-4333-8444-555555555555";
    static constexpr const char *kAbsent = "99999999-2222-4333-8444-555555555555";
};

TEST_P(ProjectMusic, TrackWinsOverFileAndNeitherClears)
{
    const MusicCase &c = GetParam();
    std::map<std::string, std::string> args = c.arguments;
    args["id"] = kId;
    const ControlFailure got = failure("project.music", args);
    if (c.failureCode.empty()) {
        EXPECT_EQ(got.code(), "no_failure") << got.message();
        ASSERT_EQ(projects.calls.size(), 1U);
        EXPECT_EQ(projects.calls[0].path, c.file);
        EXPECT_EQ(projects.calls[0].base, "r");
    } else {
        if (c.failureCode == "track_not_found") {
            EXPECT_EQ(got,
                      ControlFailure("track_not_found",
                                     "曲库里没有这首音乐。请重新运行 kestio music list。"));
        } else {
            EXPECT_EQ(got, ControlFailure::usage("Missing edit revision."));
        }
        EXPECT_TRUE(projects.calls.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table,
    ProjectMusic,
    ::testing::Values(
        MusicCase{"track",
                  {{"base", "r"}, {"track", ProjectMusic::kTrack}},
                  "/music/T/theme.m4a",
                  ""},
        MusicCase{"lower-case track",
                  {{"base", "r"}, {"track", "aaaaaaaa-2222-4333-8444-555555555555"}},
                  "/music/O/other.mp3",
                  ""},
        MusicCase{"track beside file",
                  {{"base", "r"}, {"track", ProjectMusic::kTrack}, {"file", "/x/y.mp3"}},
                  "/music/T/theme.m4a",
                  ""},
        MusicCase{"file", {{"base", "r"}, {"file", "/x/y.mp3"}}, "/x/y.mp3", ""},
        MusicCase{"remove", {{"base", "r"}, {"remove", "true"}}, std::nullopt, ""},
        MusicCase{"remove false is not read",
                  {{"base", "r"}, {"remove", "false"}},
                  std::nullopt,
                  ""},
        MusicCase{"nothing", {{"base", "r"}}, std::nullopt, ""},
        MusicCase{"absent track",
                  {{"base", "r"}, {"track", ProjectMusic::kAbsent}},
                  {},
                  "track_not_found"},
        MusicCase{"absent track beside file",
                  {{"base", "r"}, {"track", ProjectMusic::kAbsent}, {"file", "/x/y.mp3"}},
                  {},
                  "track_not_found"},
        MusicCase{"track not a UUID", {{"base", "r"}, {"track", "theme"}}, {}, "track_not_found"},
        MusicCase{"no base", {{"track", ProjectMusic::kTrack}}, {}, "invalid_arguments"},
        MusicCase{"no base, file", {{"file", "/x/y.mp3"}}, {}, "invalid_arguments"}),
    [](const ::testing::TestParamInfo<MusicCase> &param) {
        std::string name;
        for (char c : param.param.name) {
            name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
        }
        return name;
    });

struct Mapped
{
    std::string name;
    std::function<std::exception_ptr()> failure;
    ControlFailure expected;
};

std::vector<Mapped> mappedFailures()
{
    using S = RecordingSessionErrorCase;
    using C = CaptureFailureCase;
    const auto session = [](S kind) {
        return [kind] {
            return std::make_exception_ptr(RecordingSessionError(kind));
        };
    };
    const auto capture = [](C kind) {
        return [kind] {
            return std::make_exception_ptr(CaptureFailure(kind));
        };
    };
    return {
        {"project",
         [] {
             return std::make_exception_ptr(
                 ProjectCommandError("revision_conflict", "项目已被修改。", "detail"));
         },
         ControlFailure("revision_conflict", "项目已被修改。")},
        {"busy", session(S::Busy), ControlFailure("recording_busy", "另一条录制正在进行。")},
        {"conflict",
         session(S::Conflict),
         ControlFailure("session_conflict", "此会话标识已用于另一条录制。")},
        {"unknown",
         session(S::UnknownSession),
         ControlFailure("unknown_session", "没有找到这个录制会话。")},
        {"unfinished",
         session(S::Unfinished),
         ControlFailure("session_unfinished", "此录制会话未能保存，请使用新的会话标识重新录制。")},
        {"project busy",
         session(S::ProjectBusy),
         ControlFailure("project_busy", "工作台正在使用此项目，请完成当前操作后重试。")},
        {"permission",
         capture(C::Permission),
         ControlFailure("screen_recording_denied",
                        "请在系统设置中允许 Kestio 录制屏幕，然后重试。",
                        "请在桌面的屏幕录制授权中允许 Kestio，然后重试。")},
        {"invalid scope",
         capture(C::InvalidScope),
         ControlFailure("source_unavailable", "所选来源无法一起录制。请检查显示器和附加应用。")},
        {"source unavailable",
         capture(C::SourceUnavailable),
         ControlFailure("source_unavailable",
                        "录制来源已关闭、移出显示器或无法验证。请重新选择。")},
        {"empty", capture(C::Empty), ControlFailure("no_frames", "没有收到可用的视频帧。")},
        {"capture busy",
         capture(C::Busy),
         ControlFailure("recording_busy", "录制状态已改变，请重试。")},
        {"encoding",
         capture(C::Encoding),
         ControlFailure("recording_failed", "无法写入录制文件。请检查可用磁盘空间。")},
    };
}

TEST_F(AgentCommandsFixture, EachFailureKindGetsItsCodeAndOnlyPermissionARecovery)
{
    for (const Mapped &m : mappedFailures()) {
        SCOPED_TRACE(m.name);
        studio.failure = m.failure();
        projects.failure = m.failure();
        EXPECT_EQ(failure("sources"), m.expected);
        EXPECT_EQ(failure("record.start", {{"session", kId}, {"source", kDisplayToken}}),
                  m.expected);
        EXPECT_EQ(failure("record.status", {{"id", kId}}), m.expected);
        EXPECT_EQ(failure("project.inspect", {{"id", kId}}), m.expected);
        EXPECT_EQ(failure("project.export", {{"id", kId}, {"revision", "r"}, {"out", "/a.mp4"}}),
                  m.expected);
        // The bytes the server sends for it.
        EXPECT_EQ(ControlReply::decode(reply("record.stop", {{"id", kId}})).error(), m.expected);
    }
}

TEST_F(AgentCommandsFixture, ProjectOpenTurnsLibraryFailuresIntoProjectFailures)
{
    using L = RecordingLibraryErrorCase;
    const std::vector<std::pair<L, ControlFailure>> cases = {
        {L::Unavailable, ControlFailure("project_not_found", "没有找到这条录制。")},
        {L::CannotSave,
         ControlFailure("save_failed", "剪辑进度未能保存到本地。请检查可用磁盘空间。")},
        {L::UnsupportedVersion,
         ControlFailure("project_unavailable",
                        "这条录制由更新版本的 Kestio 保存，请升级应用后再打开。")},
        {L::MissingFootage,
         ControlFailure("project_unavailable", "这条录制的素材文件缺失或无法读取，无法打开。")},
        {L::MissingAsset,
         ControlFailure("project_unavailable", "这条录制使用的背景图片文件缺失。")},
        {L::UnplayableFootage,
         ControlFailure("project_unavailable", "无法读取这段视频，或它没有画面。")},
    };
    for (const auto &[kind, expected] : cases) {
        SCOPED_TRACE(expected.message());
        studio.failure = std::make_exception_ptr(RecordingLibraryError(kind));
        EXPECT_EQ(failure("project.open", {{"id", kId}}), expected);
    }
}

// Failures outside the three kinds leave the dispatcher as they are; the server answers them
// with "command_failed" and their text.
TEST_F(AgentCommandsFixture, OtherFailuresLeaveUnchanged)
{
    music.listGate.failWith(MusicLibraryError(MusicLibraryErrorCase::Unavailable));
    EXPECT_THROW(wait(commands.handle(ControlRequest("music.list"))), MusicLibraryError);
    EXPECT_EQ(
        reply("music.list"),
        R"({"version":1,"ok":false,"error":{"code":"command_failed","message":"没有找到这首曲目。"}})");
    // A track lookup that fails is the library's failure, not "track_not_found".
    EXPECT_EQ(
        ControlReply::decode(
            reply("project.music",
                  {{"id", kId}, {"base", "r"}, {"track", "11111111-2222-4333-8444-555555555555"}}))
            .error()
            ->code(),
        "command_failed");

    // Outside "project.open" a library failure is not a project failure.
    studio.failure =
        std::make_exception_ptr(RecordingLibraryError(RecordingLibraryErrorCase::Unavailable));
    EXPECT_EQ(
        reply("record.start", {{"session", kId}, {"source", kDisplayToken}}),
        R"({"version":1,"ok":false,"error":{"code":"command_failed","message":"没有找到这条录制。"}})");
    // A start that cannot make its folder (the disk is full) is the recording's failure.
    studio.failure =
        std::make_exception_ptr(RecordingLibraryError(RecordingLibraryErrorCase::CannotSave));
    EXPECT_EQ(failure("record.start", {{"session", kId}, {"source", kDisplayToken}}),
              ControlFailure("recording_failed", "无法写入录制文件。请检查可用磁盘空间。"));
    studio.failure = std::make_exception_ptr(std::runtime_error("cancelled"));
    EXPECT_THROW(wait(commands.handle(ControlRequest("project.open", {{"id", kId}}))),
                 std::runtime_error);
}

} // namespace
} // namespace kestio::test
