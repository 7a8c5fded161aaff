#include "ProjectsFixture.h"

#include <KestioDomain/SourceEditBatch.h>

#include <QThread>

namespace kestio::test {
namespace {

class ProjectEditTest : public ProjectsTest
{};

TEST_F(ProjectEditTest, InspectReportsTheStoredStateAndItsRevisionIsTheNextBase)
{
    EditDecisions edits = EditDecisions::standard();
    edits.subtitles.emplace_back(Uuid::random(), TimeRange{1.5, 1.9}, "inside the cut");
    edits.subtitles.emplace_back(Uuid::random(), TimeRange{0.1, 0.4}, "first");
    edits.deletions.push_back(TimeRange{1, 2});
    const RecordingID id = committed(std::nullopt, edits);
    const ProjectInfo info = wait(commands().inspect(id));
    EXPECT_EQ(info.id, id.folderName());
    EXPECT_EQ(info.revision, ProjectCommands::revision(wait(store().snapshot(id)).edits()));
    EXPECT_DOUBLE_EQ(info.duration, 2);
    EXPECT_NEAR(info.outputDuration, 1, 0.05);
    ASSERT_EQ(info.subtitles.size(), 2u);
    EXPECT_EQ(info.subtitles[0], (ProjectSubtitleInfo{"inside the cut", 1.5, 1.9}));
    EXPECT_EQ(info.subtitles[1], (ProjectSubtitleInfo{"first", 0.1, 0.4}));
    EXPECT_FALSE(info.musicName);
}

TEST_F(ProjectEditTest, AnEditSavesAndReportsTheRevisionOfWhatItSaved)
{
    const RecordingID id = committed();
    const std::string base = revisionOf(id);
    const ProjectInfo info = wait(
        commands().edit(id,
                        base,
                        R"({"operations":[{"type":"subtitle","from":0.5,"to":1,"text":"你好"}]})"));
    ASSERT_EQ(info.subtitles.size(), 1u);
    EXPECT_EQ(info.subtitles[0].text, "你好");
    const EditProject stored = wait(store().snapshot(id));
    EXPECT_EQ(info.revision, ProjectCommands::revision(stored.edits()));
    EXPECT_EQ(revisionOf(id), info.revision);
    EXPECT_NE(info.revision, base);
    // The old base is stale now.
    EXPECT_EQ(failureOf(commands().edit(id, base, kCutFirstSecond)), kConflict);
    EXPECT_TRUE(commands().editsInProgress().empty());
}

TEST_F(ProjectEditTest, RefusedEditsChangeNothing)
{
    const RecordingID id = committed();
    const std::string base = revisionOf(id);
    const std::string unknownKey = R"({"operations":[{"type":"cut","from":0,"to":1,"depth":2}]})";
    const std::string wrongType = R"({"operations":[{"type":"cut","from":"0","to":1}]})";
    const std::string outside = R"({"operations":[{"type":"cut","from":1,"to":9}]})";
    const auto readerText = [](const std::string &text) {
        try {
            SourceEditBatch::fromJsonText(text);
        } catch (const Failure &e) {
            return e.description();
        }
        return std::string("accepted");
    };
    const auto batchText = [&](const std::string &text) {
        try {
            SourceEditBatch::fromJsonText(text).applying(EditDecisions::standard(), 2);
        } catch (const Failure &e) {
            return e.description();
        }
        return std::string("accepted");
    };
    struct Case
    {
        const char *name;
        std::string base;
        std::string data;
        std::string failure;
    };
    const Case cases[] = {
        {"unknown key", base, unknownKey, failure("invalid_edit", readerText(unknownKey))},
        {"wrong type", base, wrongType, failure("invalid_edit", readerText(wrongType))},
        {"not JSON", base, "{", failure("invalid_edit", readerText("{"))},
        {"outside the take", base, outside, failure("invalid_edit", batchText(outside))},
        {"all cut",
         base,
         R"({"operations":[{"type":"cut","from":0,"to":1},{"type":"cut","from":1,"to":2}]})",
         failure("invalid_edit", "剪辑后请至少保留一段可见画面。")},
        {"stale base", std::string(64, '0'), kCutFirstSecond, kConflict},
        {"upper-case base",
         [&] {
             std::string upper = base;
             for (char &c : upper) {
                 c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             }
             return upper;
         }(),
         kCutFirstSecond,
         kConflict},
        {"base with a space", base + " ", kCutFirstSecond, kConflict},
        {"empty base", "", kCutFirstSecond, kConflict},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(c.failure.find("|"), std::string::npos);
        EXPECT_NE(c.failure, "invalid_edit|accepted");
        EXPECT_EQ(failureOf(commands().edit(id, c.base, c.data)), c.failure);
        EXPECT_EQ(revisionOf(id), base);
        EXPECT_TRUE(commands().editsInProgress().empty());
    }
    // The same base still works.
    EXPECT_EQ(failureOf(commands().edit(id, base, kCutFirstSecond)), "none");
}

TEST_F(ProjectEditTest, ASecondChangeWhileTheFirstWaitsIsBusy)
{
    const RecordingID id = committed();
    const std::string base = revisionOf(id);
    auto first = commands().edit(id, base, kCutFirstSecond);
    ASSERT_EQ(commands().editsInProgress().count(id), 1u);
    EXPECT_EQ(failureOf(commands().edit(id, base, kCutFirstSecond)), kBusy);
    EXPECT_EQ(failureOf(commands().music(id, base, std::nullopt)), kBusy);
    // The refused command left the first one's slot in place.
    EXPECT_EQ(commands().editsInProgress().count(id), 1u);
    EXPECT_EQ(failureOf(std::move(first)), "none");
    EXPECT_TRUE(commands().editsInProgress().empty());
    EXPECT_EQ(failureOf(commands().music(id, revisionOf(id), std::nullopt)), "none");
}

TEST_F(ProjectEditTest, AfterTheFirstEndsEitherWayTheNextIsAccepted)
{
    struct Case
    {
        const char *name;
        std::function<std::string(ProjectsTest &, const RecordingID &, const std::string &)> first;
        bool succeeds;
    };
    const Case cases[] = {
        {"success",
         [](ProjectsTest &t, const RecordingID &id, const std::string &base) {
             return failureOf(t.commands().edit(id, base, kCutFirstSecond));
         },
         true},
        {"stale base",
         [](ProjectsTest &t, const RecordingID &id, const std::string &) {
             return failureOf(t.commands().edit(id, "stale", kCutFirstSecond));
         },
         false},
        {"invalid edit",
         [](ProjectsTest &t, const RecordingID &id, const std::string &base) {
             return failureOf(t.commands().edit(id, base, "[]"));
         },
         false},
        {"busy at the check",
         [](ProjectsTest &t, const RecordingID &id, const std::string &base) {
             t.busy = [](const RecordingID &, int call) {
                 return call == 2;
             };
             t.probeCalls = 0;
             const std::string result = failureOf(t.commands().edit(id, base, kCutFirstSecond));
             t.busy = nullptr;
             return result;
         },
         false},
        {"unplayable music",
         [](ProjectsTest &t, const RecordingID &id, const std::string &base) {
             writeFile(t.outside() / "notes.txt", "not audio");
             return failureOf(t.commands().music(id, base, t.outside() / "notes.txt"));
         },
         false},
        {"relative music path",
         [](ProjectsTest &t, const RecordingID &id, const std::string &base) {
             return failureOf(t.commands().music(id, base, std::filesystem::path("theme.mp3")));
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const RecordingID id = committed();
        const std::string result = c.first(*this, id, revisionOf(id));
        EXPECT_EQ(result == "none", c.succeeds) << result;
        EXPECT_TRUE(commands().editsInProgress().empty());
        EXPECT_EQ(failureOf(commands().edit(
                      id,
                      revisionOf(id),
                      R"({"operations":[{"type":"subtitle","from":1.5,"to":1.9,"text":"next"}]})")),
                  "none");
    }
}

TEST_F(ProjectEditTest, AFailureAcrossTheLoadAndADroppedTaskReleaseTheSlot)
{
    const RecordingID unknown;
    EXPECT_EQ(failureOf(commands().edit(unknown, "x", kCutFirstSecond)),
              failure("project_not_found", "没有找到这条录制。"));
    EXPECT_TRUE(commands().editsInProgress().empty());

    const RecordingID id = committed();
    const std::string base = revisionOf(id);
    {
        auto dropped = commands().edit(id, base, kCutFirstSecond);
        ASSERT_EQ(commands().editsInProgress().count(id), 1u);
    }
    // The coroutine runs on to its end after its task is gone, and gives the slot back.
    for (int i = 0; i < 400 && !commands().editsInProgress().empty(); ++i) {
        QThread::msleep(10);
        settle();
    }
    EXPECT_TRUE(commands().editsInProgress().empty());
}

TEST_F(ProjectEditTest, TwoRecordingsChangeSideBySide)
{
    const RecordingID a = committed();
    const RecordingID b = committed();
    const std::string baseA = revisionOf(a);
    const std::string baseB = revisionOf(b);
    auto first = commands().edit(a, baseA, kCutFirstSecond);
    auto second = commands().edit(b, baseB, kCutFirstSecond);
    EXPECT_EQ(commands().editsInProgress(), (std::set<RecordingID>{a, b}));
    EXPECT_EQ(failureOf(std::move(first)), "none");
    EXPECT_EQ(failureOf(std::move(second)), "none");
    EXPECT_TRUE(commands().editsInProgress().empty());
}

TEST_F(ProjectEditTest, ARecordingOpenInTheStudioIsBusyAndTheSetStaysAsItWas)
{
    const RecordingID id = committed();
    const std::string base = revisionOf(id);
    std::vector<RecordingID> asked;
    busy = [&](const RecordingID &which, int) {
        asked.push_back(which);
        return true;
    };
    EXPECT_EQ(failureOf(commands().edit(id, base, kCutFirstSecond)), kBusy);
    EXPECT_EQ(failureOf(commands().music(id, base, std::nullopt)), kBusy);
    EXPECT_TRUE(commands().editsInProgress().empty());
    EXPECT_EQ(asked, (std::vector<RecordingID>{id, id}));
    EXPECT_EQ(revisionOf(id), base);
}

} // namespace
} // namespace kestio::test
