// The dispatcher over the real controller, the real workflow and the real project
// commands, with fakes only at the capture, storage and window edges.
#include "AgentCommandsTesting.h"

#include <KestioAppCore/SourceEntry.h>
#include <KestioAppCore/SourceTokens.h>
#include <KestioApplication/CaptureFailure.h>
#include <KestioApplication/RecordingWorkflow.h>
#include <KestioLibraries/ProjectCommands.h>
#include <KestioPresentation/StudioModel.h>
#include <KestioTestSupport/FakeRecording.h>
#include <KestioTestSupport/TempDir.h>

#include <memory>

namespace kestio::test {
namespace {

class CountingShell : public StudioShell
{
public:
    void hideStudio() override {}
    void unhideStudio() override { ++unhides; }
    void activateStudio() override { ++activations; }
    int runAlert(const StudioAlert &) override { return 1; }
    std::vector<std::filesystem::path> runOpenPanel(const StudioOpenPanel &) override { return {}; }
    std::uint32_t mainDisplayID() override { return 1; }

    int unhides = 0;
    int activations = 0;
};

class AgentStudioTest : public ::testing::Test
{
protected:
    ~AgentStudioTest() override
    {
        for (const auto &recorder : sources->recorders()) {
            recorder->stopGate.release();
        }
        settle();
        model.reset();
        settle();
    }

    std::string reply(const std::string &command, std::map<std::string, std::string> args = {})
    {
        return replyBytes(commands, ControlRequest(command, std::move(args)));
    }
    ControlFailure failure(const std::string &command, std::map<std::string, std::string> args = {})
    {
        return failureOf(commands, ControlRequest(command, std::move(args)));
    }

    CallLog log;
    std::shared_ptr<FakeRecordingSources> sources = std::make_shared<FakeRecordingSources>(&log);
    std::shared_ptr<FakeRecordingWorkspace> workspace =
        std::make_shared<FakeRecordingWorkspace>(&log);
    std::shared_ptr<RecordingWorkflow> workflow = RecordingWorkflow::create(sources, workspace);
    std::shared_ptr<FakeRecordingLibrary> library = std::make_shared<FakeRecordingLibrary>();
    std::shared_ptr<FakeMusicLibrary> music = std::make_shared<FakeMusicLibrary>();
    std::shared_ptr<CountingShell> shell = std::make_shared<CountingShell>();
    std::unique_ptr<StudioModel> model = std::make_unique<StudioModel>(
        workflow,
        library,
        music,
        [](std::filesystem::path, std::filesystem::path folder)
            -> QCoro::Task<std::filesystem::path> { co_return folder / "copy.m4a"; },
        [](RecordingSelection) -> QCoro::Task<QImage> { co_return QImage(); },
        [](DemoTake, EditTimeline) -> QCoro::Task<MoviePreview> { co_return MoviePreview{}; },
        [](bool) { return true; },
        [](bool) { return true; },
        shell,
        [](std::filesystem::path) -> QCoro::Task<bool> { co_return false; });
    TempDir root;
    ProjectCommands projectCommands{*library, root.path(), [this](const RecordingID &id) {
                                        return model->isProjectBusy(id);
                                    }};
    StudioModelAgentStudio studio{*model};
    ProjectCommandsAgentProjects projects{projectCommands};
    AgentCommands commands{studio, projects, *music};

    const std::string displayToken = CaptureToken{"display", 1, {}, {}, {}}.text();
    const std::string otherToken = CaptureToken{"display", 2, {}, {}, {}}.text();
};

TEST_F(AgentStudioTest, AnAgentSessionFromStartToSaved)
{
    sources->listed.displays = {{1, "screen"}, {2, std::nullopt}};
    sources->nextRecorder = std::make_shared<FakeSelectedRecording>(&log);
    sources->nextRecorder->seconds = 1.5;
    sources->nextRecorder->duration = 4;
    const std::string ready =
        envelope(std::string(R"({"id":")") + kId
                 + R"(","state":"ready","wasInterrupted":false,"sourceSeconds":1.5})");

    EXPECT_EQ(reply("record.start", {{"session", kLowerId}, {"source", displayToken}}), ready);
    ASSERT_EQ(sources->asked.size(), 1U);
    RecordingSelection expected;
    expected.primary = RecordingPrimary::display(1);
    expected.displayID = 1;
    EXPECT_EQ(sources->asked[0].selection, expected);
    EXPECT_FALSE(sources->asked[0].showKeys);

    // The same session and token again is that session; another token is a conflict.
    EXPECT_EQ(reply("record.start", {{"session", kId}, {"source", displayToken}}), ready);
    EXPECT_EQ(failure("record.start", {{"session", kId}, {"source", otherToken}}),
              ControlFailure("session_conflict", "此会话标识已用于另一条录制。"));
    EXPECT_EQ(reply("record.status", {{"id", kId}}), ready);
    EXPECT_EQ(failure("record.start",
                      {{"session", RecordingID().folderName()}, {"source", displayToken}}),
              ControlFailure("recording_busy", "另一条录制正在进行。"));

    const std::string saved =
        envelope(std::string(R"({"id":")") + kId
                 + R"(","state":"saved","wasInterrupted":false,"duration":4})");
    EXPECT_EQ(reply("record.stop", {{"id", kId}}), saved);
    EXPECT_EQ(reply("record.status", {{"id", kLowerId}}), saved);
    EXPECT_EQ(sources->asked.size(), 1U);
    // The stopped recording is not opened.
    EXPECT_EQ(model->stage(), StudioModel::Stage::Library);

    EXPECT_EQ(failure("record.status", {{"id", RecordingID().folderName()}}),
              ControlFailure("unknown_session", "没有找到这个录制会话。"));
    EXPECT_EQ(failure("record.stop", {{"id", RecordingID().folderName()}}),
              ControlFailure("unknown_session", "没有找到这个录制会话。"));
}

TEST_F(AgentStudioTest, WhileQuittingAStartIsBusyWithoutReachingTheWorkflow)
{
    sources->listed.displays = {{1, "screen"}};
    sources->nextRecorder = std::make_shared<FakeSelectedRecording>(&log);
    sources->nextRecorder->stopGate.hold();
    reply("record.start", {{"session", kId}, {"source", displayToken}});
    settle();
    ASSERT_TRUE(model->externalSession());

    ASSERT_EQ(model->prepareToQuit(QuitOrigin::Signal), QuitReply::Later);
    settle();
    const CallLog before = log;
    // The workflow would answer the same session and token with that session's status.
    EXPECT_EQ(failure("record.start", {{"session", kId}, {"source", displayToken}}),
              ControlFailure("recording_busy", "另一条录制正在进行。"));
    EXPECT_EQ(failure("record.start",
                      {{"session", RecordingID().folderName()}, {"source", displayToken}}),
              ControlFailure("recording_busy", "另一条录制正在进行。"));
    EXPECT_EQ(log, before);
    EXPECT_EQ(sources->asked.size(), 1U);
}

TEST_F(AgentStudioTest, SourcesComeFromTheWorkflowsCatalog)
{
    sources->listed.displays = {{1, "screen"}};
    sources->listed.applications = {{300, "Gedit", "org.gnome.gedit"}};
    sources->listed.windows = {{0x1e00007, 300, "notes.txt", "Gedit", 1}};
    const std::vector<SourceEntry> entries = SourceEntry::entries(sources->listed);
    Json list = Json::array();
    for (const SourceEntry &entry : entries) {
        list.push_back(toJson(entry));
    }
    Json result = Json::object();
    result["sources"] = list;
    EXPECT_EQ(reply("sources"), ControlReply::success(result).data());
    EXPECT_FALSE(model->catalog());

    sources->catalogGate.failWith(CaptureFailure(CaptureFailureCase::Permission));
    EXPECT_EQ(reply("sources"),
              R"({"version":1,"ok":false,"error":{"code":"screen_recording_denied",)"
              R"("message":"请在系统设置中允许 Kestio 录制屏幕，然后重试。",)"
              R"("recovery":"请在桌面的屏幕录制授权中允许 Kestio，然后重试。"}})");
}

TEST_F(AgentStudioTest, OpeningAnUnknownRecordingIsProjectNotFound)
{
    EXPECT_EQ(
        reply("project.open", {{"id", kId}}),
        R"({"version":1,"ok":false,"error":{"code":"project_not_found","message":"没有找到这条录制。"}})");
    EXPECT_FALSE(model->openingRecording());
    EXPECT_EQ(model->stage(), StudioModel::Stage::Library);
    EXPECT_EQ(failure("project.inspect", {{"id", kId}}),
              ControlFailure("project_not_found", "没有找到这条录制。"));
}

TEST_F(AgentStudioTest, OpeningARecordingShowsItAndKeepsAgentEditsAway)
{
    const RecordingSummary summary = library->add(5);
    const std::string id = summary.id.folderName();
    std::string lower = id;
    for (char &c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const std::string revision = ProjectCommands::revision(EditDecisions::standard());
    EXPECT_EQ(reply("project.inspect", {{"id", lower}}),
              envelope(R"({"id":")" + id + R"(","revision":")" + revision
                       + R"(","duration":5,"outputDuration":5,"subtitles":[]})"));

    EXPECT_EQ(reply("project.open", {{"id", lower}}), envelope(R"({"id":")" + id + R"("})"));
    settle();
    EXPECT_EQ(model->stage(), StudioModel::Stage::Editing);
    EXPECT_EQ(model->project()->id, summary.id);
    EXPECT_EQ(shell->activations, 1);

    EXPECT_EQ(failure("project.edit", {{"id", id}, {"base", revision}, {"edits", "{}"}}).code(),
              "project_busy");
    // Opening it again only brings the studio forward.
    EXPECT_EQ(reply("project.open", {{"id", id}}), envelope(R"({"id":")" + id + R"("})"));
    EXPECT_EQ(shell->activations, 2);
}

} // namespace
} // namespace kestio::test
