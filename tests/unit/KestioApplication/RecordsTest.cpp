#include <KestioApplication/CaptureFailure.h>
#include <KestioApplication/MusicLibraryError.h>
#include <KestioApplication/MusicLibraryTrack.h>
#include <KestioApplication/RecordingCatalog.h>
#include <KestioApplication/RecordingDraft.h>
#include <KestioApplication/RecordingID.h>
#include <KestioApplication/RecordingLibraryError.h>
#include <KestioApplication/RecordingSelection.h>
#include <KestioApplication/RecordingSessionError.h>
#include <KestioApplication/RecordingSessionStatus.h>
#include <KestioApplication/RecordingWorkflowError.h>
#include <KestioDomain/ProjectCommandError.h>
#include <KestioTestSupport/FakeRecording.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

namespace kestio {
namespace {

TEST(RecordingIDTest, FolderNamesParseInEitherCaseAndPrintUpperCase)
{
    const std::string lower = "0f8fad5b-d9cb-469f-a165-70867728950e";
    const std::optional<RecordingID> id = RecordingID::fromFolderName(lower);
    ASSERT_TRUE(id);
    EXPECT_EQ(id->folderName(), "0F8FAD5B-D9CB-469F-A165-70867728950E");
    EXPECT_EQ(RecordingID::fromFolderName(id->folderName()), id);

    for (const char *text : {".DS_Store",
                             "",
                             "0f8fad5b-d9cb-469fa165-70867728950e",
                             "0f8fad5b-d9cb-469f-a165-70867728950e0"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(RecordingID::fromFolderName(text));
    }
}

TEST(RecordingIDTest, FreshIdentifiersDifferAndJsonRoundTrips)
{
    const RecordingID a;
    const RecordingID b;
    EXPECT_NE(a, b);
    const Json json = toJson(a);
    EXPECT_EQ(writeJson(json), "{\"rawValue\":\"" + a.folderName() + "\"}");
    EXPECT_EQ(recordingIDFromJson(json), a);
    EXPECT_THROW(recordingIDFromJson(parseJson("{}")), JsonError);
    EXPECT_THROW(recordingIDFromJson(parseJson("{\"rawValue\":\"nope\"}")), JsonError);
}

RecordingSelection windowSelection()
{
    return RecordingSelection{RecordingPrimary::window(42), 1, {}, {}, {}};
}

TEST(RecordingSelectionTest, WritesOnlyPresentKeysInOrder)
{
    EXPECT_EQ(writeJson(toJson(windowSelection())),
              "{\"primary\":{\"window\":{\"_0\":42}},\"displayID\":1}");
    const RecordingSelection full{RecordingPrimary::application(-7), 2, 11, 12, "org.example.App"};
    EXPECT_EQ(writeJson(toJson(full)),
              "{\"primary\":{\"application\":{\"_0\":-7}},\"displayID\":2,\"additionalAppPID\":11,"
              "\"expectedOwnerPID\":12,\"expectedBundleIdentifier\":\"org.example.App\"}");
    for (const RecordingSelection &selection :
         {windowSelection(),
          full,
          RecordingSelection{RecordingPrimary::display(4294967295u), 4294967295u, {}, {}, {}}}) {
        EXPECT_EQ(recordingSelectionFromJson(parseJson(writeJson(toJson(selection)))), selection);
    }
}

TEST(RecordingSelectionTest, ReadsAcceptedForms)
{
    struct Case
    {
        const char *text;
        RecordingSelection expected;
    };
    const std::vector<Case> cases{
        {R"({"primary":{"application":{"_0":5},"other":1},"displayID":3})",
         {RecordingPrimary::application(5), 3, {}, {}, {}}},
        {R"({"primary":{"window":{"_0":42}},"displayID":1,"additionalAppPID":null,)"
         R"("expectedOwnerPID":null,"expectedBundleIdentifier":null,"extra":true})",
         windowSelection()},
        {R"({"primary":{"display":{"_0":0}},"displayID":0})",
         {RecordingPrimary::display(0), 0, {}, {}, {}}},
        {R"({"primary":{"application":{"_0":-2147483648}},"displayID":1,"expectedBundleIdentifier":"x"})",
         {RecordingPrimary::application(-2147483648), 1, {}, {}, "x"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(recordingSelectionFromJson(parseJson(c.text)), c.expected);
    }
}

TEST(RecordingSelectionTest, RefusesWrongForms)
{
    struct Case
    {
        const char *text;
        const char *description; // empty: any reader failure
    };
    const std::vector<Case> cases{
        {R"({"primary":{"window":{"_0":1},"display":{"_0":1}},"displayID":1})",
         json::kOneKeyFailure},
        {R"({"primary":{},"displayID":1})", json::kOneKeyFailure},
        {R"({"primary":{"window":{"_0":4294967296}},"displayID":1})", ""},
        {R"({"primary":{"window":{"_0":-1}},"displayID":1})", ""},
        {R"({"primary":{"window":{"_0":1.5}},"displayID":1})", ""},
        {R"({"primary":{"window":{}},"displayID":1})", ""},
        {R"({"primary":{"application":{"_0":2147483648}},"displayID":1})", ""},
        {R"({"primary":{"window":{"_0":1}}})", ""},
        {R"({"displayID":1})", ""},
        {R"({"primary":{"window":{"_0":1}},"displayID":-1})", ""},
        {R"({"primary":{"window":{"_0":1}},"displayID":1,"additionalAppPID":"3"})", ""},
        {R"({"primary":{"window":{"_0":1}},"displayID":1,"expectedOwnerPID":2147483648})", ""},
        {R"({"primary":{"window":{"_0":1}},"displayID":1,"expectedBundleIdentifier":4})", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        try {
            recordingSelectionFromJson(parseJson(c.text));
            ADD_FAILURE() << "read";
        } catch (const JsonError &error) {
            if (*c.description != '\0') {
                EXPECT_EQ(error.description(), c.description);
            }
        }
    }
}

TEST(RecordingSelectionTest, EqualityAndHashCoverEveryField)
{
    const RecordingSelection base = windowSelection();
    std::vector<RecordingSelection> others(5, base);
    others[0].primary = RecordingPrimary::display(42);
    others[1].displayID = 2;
    others[2].additionalAppPID = 0;
    others[3].expectedOwnerPID = 0;
    others[4].expectedBundleIdentifier = "";
    std::unordered_set<RecordingSelection> set{base};
    for (const RecordingSelection &other : others) {
        EXPECT_NE(other, base);
        set.insert(other);
    }
    EXPECT_EQ(set.size(), 6u);
    EXPECT_EQ(set.count(windowSelection()), 1u);
    EXPECT_NE(RecordingPrimary::window(1), RecordingPrimary::display(1));
}

TEST(RecordingRecordsTest, SummaryAndDraftEquality)
{
    const RecordingID id;
    RecordingSummary unnamed{id, {}, {}, 3.5, std::nullopt};
    RecordingSummary empty = unnamed;
    empty.name = "";
    EXPECT_NE(unnamed, empty);
    EXPECT_EQ(unnamed, unnamed);
    RecordingSummary broken = unnamed;
    broken.duration = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(broken, broken);

    const RecordingDraft studio{id, {}, "/tmp/a/movie.mp4", std::nullopt};
    RecordingDraft agent = studio;
    agent.sessionSelection = windowSelection();
    EXPECT_NE(studio, agent);
    EXPECT_EQ(agent, agent);
}

TEST(RecordingRecordsTest, SessionStateTexts)
{
    const std::vector<std::pair<RecordingSessionState, const char *>> states{
        {RecordingSessionState::Starting, "starting"},
        {RecordingSessionState::Ready, "ready"},
        {RecordingSessionState::Stopping, "stopping"},
        {RecordingSessionState::Saved, "saved"},
        {RecordingSessionState::Interrupted, "interrupted"},
        {RecordingSessionState::Failed, "failed"},
    };
    for (const auto &[state, word] : states) {
        EXPECT_EQ(text(state), word);
        EXPECT_EQ(recordingSessionStateFromText(word), state);
    }
    for (const char *word : {"Ready", "", "stopped"}) {
        EXPECT_FALSE(recordingSessionStateFromText(word));
    }
    const RecordingSessionStatus status{RecordingID(), RecordingSessionState::Ready};
    EXPECT_FALSE(status.sourceSeconds);
    EXPECT_FALSE(status.duration);
    EXPECT_FALSE(status.wasInterrupted);
}

TEST(RecordingRecordsTest, FailureTexts)
{
    struct Case
    {
        Failure failure;
        const char *text;
    };
    const std::vector<Case> cases{
        {CaptureFailure(CaptureFailureCase::Permission),
         "请在系统设置中允许 Kestio 录制屏幕，然后重试。"},
        {CaptureFailure(CaptureFailureCase::InvalidScope),
         "所选来源无法一起录制。请检查显示器和附加应用。"},
        {CaptureFailure(CaptureFailureCase::SourceUnavailable),
         "录制来源已关闭、移出显示器或无法验证。请重新选择。"},
        {CaptureFailure(CaptureFailureCase::Empty), "没有收到可用的视频帧。"},
        {CaptureFailure(CaptureFailureCase::Busy), "录制状态已改变，请重试。"},
        {CaptureFailure(CaptureFailureCase::Encoding), "无法写入录制文件。请检查可用磁盘空间。"},
        {RecordingLibraryError(RecordingLibraryErrorCase::Unavailable), "没有找到这条录制。"},
        {RecordingLibraryError(RecordingLibraryErrorCase::UnsupportedVersion),
         "这条录制由更新版本的 Kestio 保存，请升级应用后再打开。"},
        {RecordingLibraryError(RecordingLibraryErrorCase::MissingFootage),
         "这条录制的素材文件缺失或无法读取，无法打开。"},
        {RecordingLibraryError(RecordingLibraryErrorCase::MissingAsset),
         "这条录制使用的背景图片文件缺失。"},
        {RecordingLibraryError(RecordingLibraryErrorCase::CannotSave),
         "剪辑进度未能保存到本地。请检查可用磁盘空间。"},
        {RecordingLibraryError(RecordingLibraryErrorCase::UnplayableFootage),
         "无法读取这段视频，或它没有画面。"},
        {RecordingSessionError(RecordingSessionErrorCase::Busy), "另一条录制正在进行。"},
        {RecordingSessionError(RecordingSessionErrorCase::Conflict),
         "此会话标识已用于另一条录制。"},
        {RecordingSessionError(RecordingSessionErrorCase::UnknownSession),
         "没有找到这个录制会话。"},
        {RecordingSessionError(RecordingSessionErrorCase::Unfinished),
         "此录制会话未能保存，请使用新的会话标识重新录制。"},
        {RecordingSessionError(RecordingSessionErrorCase::ProjectBusy),
         "工作台正在使用此项目，请完成当前操作后重试。"},
        {MusicLibraryError(MusicLibraryErrorCase::Unplayable), "这段音频无法播放或没有声音。"},
        {MusicLibraryError(MusicLibraryErrorCase::InvalidName),
         "曲目名称不能为空，也不能包含路径。"},
        {MusicLibraryError(MusicLibraryErrorCase::IrregularFile),
         "这首曲目不是普通文件，无法重命名。"},
        {MusicLibraryError(MusicLibraryErrorCase::Unavailable), "没有找到这首曲目。"},
        {RecordingWorkflowError(RecordingWorkflowErrorCase::Unavailable),
         "当前录制状态无法执行此操作。"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.failure.description(), c.text);
        EXPECT_STREQ(c.failure.what(), c.text);
    }
    EXPECT_EQ(CaptureFailure(CaptureFailureCase::Busy), CaptureFailure(CaptureFailureCase::Busy));
    EXPECT_FALSE(CaptureFailure(CaptureFailureCase::Busy)
                 == CaptureFailure(CaptureFailureCase::Empty));
}

TEST(RecordingRecordsTest, ProjectCommandErrorIsItsMessage)
{
    const ProjectCommandError error("output_exists", "文件已存在。");
    EXPECT_EQ(error.code(), "output_exists");
    EXPECT_EQ(error.message(), "文件已存在。");
    EXPECT_EQ(error.description(), "文件已存在。");
    EXPECT_STREQ(error.what(), "文件已存在。");
    EXPECT_EQ(error, ProjectCommandError("output_exists", "文件已存在。"));
    EXPECT_FALSE(error == ProjectCommandError("output_failed", "文件已存在。"));
}

TEST(RecordingRecordsTest, PlainBeginReservesAFreshStudioRecording)
{
    test::FakeRecordingWorkspace workspace;
    RecordingWorkspace &asInterface = workspace;
    const RecordingDraft first = asInterface.begin();
    const RecordingDraft second = asInterface.begin();
    EXPECT_NE(first.id, second.id);
    EXPECT_FALSE(first.sessionSelection);
    EXPECT_FALSE(workspace.entries.at(first.id).selection);
}

TEST(RecordingRecordsTest, MusicTrackNames)
{
    const std::vector<std::pair<const char *, const char *>> cases{
        {"/lib/A/Theme.mp3", "Theme"},
        {"/lib/A/my.song.v2.m4a", "my.song.v2"},
        {"/lib/A/NoDot", "NoDot"},
        {"/lib/A/.hidden", ".hidden"},
        {"/lib/A/.hidden.mp3", ".hidden"},
        {"/lib/A/Song.mp3.mp3", "Song.mp3"},
        {"/lib/A/trailing.", "trailing"},
    };
    for (const auto &[path, name] : cases) {
        EXPECT_EQ((MusicLibraryTrack{Uuid::random(), path}.name()), name);
    }
    const MusicLibraryTrack track{Uuid::random(), "/a.mp3"};
    MusicLibraryTrack moved = track;
    moved.url = "/b.mp3";
    EXPECT_NE(track, moved);
}

TEST(RecordingRecordsTest, CatalogComparesFieldByField)
{
    const RecordingCatalog a{{CaptureWindow{1, 2, "Title", "App", 3}},
                             {CaptureApplication{2, "App", "org.example.app"}},
                             {CaptureDisplay{3, std::nullopt}}};
    RecordingCatalog b = a;
    EXPECT_EQ(a, b);
    b.displays[0].name = "Built-in";
    EXPECT_NE(a, b);
}

} // namespace
} // namespace kestio
