#include "StoreFixture.h"

#include <KestioApplication/RecordingSelection.h>

#include <gmock/gmock.h>

#include <fstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestio::test {
namespace {

namespace fs = std::filesystem;

RecordingSelection agentSelection()
{
    RecordingSelection selection;
    selection.primary = RecordingPrimary::display(7);
    selection.displayID = 7;
    return selection;
}

// The identifier of a process that has exited and been reaped.
pid_t deadProcess()
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    return child;
}

unsigned modeOf(const fs::path &path)
{
    struct stat st
    {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

using LifeCycleTest = StoreTest;

TEST_F(LifeCycleTest, BeginReservesAPrivateFolderOwnedByThisProcess)
{
    const RecordingDraft studio = store().begin(RecordingID(), std::nullopt);
    const RecordingDraft agent = store().begin(RecordingID(), agentSelection());

    EXPECT_EQ(studio.source, folder(studio.id) / "source.mp4");
    EXPECT_FALSE(fs::exists(studio.source));
    EXPECT_EQ(readFile(folder(studio.id) / ".owner"), std::to_string(::getpid()));
    EXPECT_FALSE(fs::exists(folder(studio.id) / ".session"));
    // The session's selection, so a take cut short still answers for its session.
    EXPECT_EQ(readFile(folder(agent.id) / ".session"),
              R"({"primary":{"display":{"_0":7}},"displayID":7})");
    EXPECT_EQ(agent.sessionSelection, agentSelection());
}

TEST_F(LifeCycleTest, BeginRefusesTakenIdentifiersAndMarkers)
{
    const RecordingDraft first = store().begin(RecordingID(), std::nullopt);
    EXPECT_EQ(failureOf([&] { store().begin(first.id, std::nullopt); }),
              sessionFailure(RecordingSessionErrorCase::Conflict));
    EXPECT_EQ(readFile(folder(first.id) / ".owner"), std::to_string(::getpid()));

    const RecordingID marked;
    writeFile(recordings() / (".unfinished-" + marked.folderName()), "");
    EXPECT_EQ(failureOf([&] { store().begin(marked, agentSelection()); }),
              sessionFailure(RecordingSessionErrorCase::Unfinished));
    EXPECT_FALSE(fs::exists(folder(marked)));

    fs::remove_all(recordings());
    EXPECT_EQ(failureOf([&] { store().begin(RecordingID(), std::nullopt); }),
              libraryFailure(RecordingLibraryErrorCase::CannotSave));
}

TEST_F(LifeCycleTest, CommitWritesTheDocumentsAndReleasesTheFolder)
{
    const RecordingDraft draft = store().begin(RecordingID(), agentSelection());
    fs::copy_file(movie(), draft.source);
    DemoTake take;
    take.url = "/elsewhere/movie.mp4";
    take.duration = 2;
    take.wasInterrupted = true;
    take.cues = {KeyCue{0.5, "⌘K"}};
    const EditDecisions edits = EditDecisions::initial(true);

    const EditProject project = wait(store().commit(draft, take, edits));

    EXPECT_EQ(project.take().url, draft.source);
    EXPECT_EQ(project.take().cues, take.cues);
    EXPECT_EQ(project.edits(), edits);
    EXPECT_EQ(project.summary().recordedAt, draft.startedAt);
    EXPECT_EQ(wait(store().recordings()).at(0), project.summary());
    for (const char *gone : {".owner", ".session", ".committing"}) {
        EXPECT_FALSE(fs::exists(folder(draft.id) / gone)) << gone;
    }
    const Json header = parseJson(readFile(folder(draft.id) / "recording.json"));
    EXPECT_EQ(header["version"], 2);
    EXPECT_EQ(header["wasInterrupted"], true);
    EXPECT_EQ(recordingSelectionFromJson(header["sessionSelection"]), agentSelection());

    // A complete recording is never discarded.
    store().discard(draft);
    EXPECT_TRUE(fs::exists(folder(draft.id) / "recording.json"));
    const auto saved = store().savedSession(draft.id);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->selection, agentSelection());
    EXPECT_TRUE(saved->wasInterrupted);
}

TEST_F(LifeCycleTest, DiscardRemovesADraftButTrashesAnAttemptedCommit)
{
    const RecordingDraft plain = store().begin(RecordingID(), std::nullopt);
    writeFile(plain.source, "movie");
    store().discard(plain);
    EXPECT_FALSE(fs::exists(folder(plain.id)));
    EXPECT_FALSE(fs::exists(trash() / plain.id.folderName()));

    // A commit that got as far as its marker and then stopped: the movie is kept.
    const RecordingDraft attempted = store().begin(RecordingID(), std::nullopt);
    writeFile(attempted.source, "captured movie");
    writeFile(folder(attempted.id) / ".committing", "");
    store().discard(attempted);
    EXPECT_FALSE(fs::exists(folder(attempted.id)));
    EXPECT_EQ(readFile(trash() / attempted.id.folderName() / "source.mp4"), "captured movie");

    // A draft whose movie lies elsewhere is left alone.
    RecordingDraft elsewhere = store().begin(RecordingID(), std::nullopt);
    elsewhere.source = m_temp / "other" / "source.mp4";
    store().discard(elsewhere);
    EXPECT_TRUE(fs::exists(folder(elsewhere.id)));
}

TEST_F(LifeCycleTest, AFailedCommitIsRememberedEvenWithoutItsMarker)
{
    const RecordingDraft draft = store().begin(RecordingID(), std::nullopt);
    writeFile(draft.source, "captured movie");
    // A folder in the way of the evidence document makes its write fail.
    fs::create_directories(folder(draft.id) / "evidence.json" / "inside");
    DemoTake take;
    take.duration = 1;
    EXPECT_EQ(failureOf([&] { wait(store().commit(draft, take, EditDecisions::standard())); }),
              libraryFailure(RecordingLibraryErrorCase::CannotSave));
    EXPECT_TRUE(fs::exists(folder(draft.id) / ".owner"));
    EXPECT_FALSE(fs::exists(folder(draft.id) / "recording.json"));
    fs::remove(folder(draft.id) / ".committing");

    store().discard(draft);
    EXPECT_FALSE(fs::exists(folder(draft.id)));
    EXPECT_EQ(readFile(trash() / draft.id.folderName() / "source.mp4"), "captured movie");
}

TEST_F(LifeCycleTest, SavedSessionAnswersInItsOrder)
{
    EXPECT_FALSE(store().savedSession(RecordingID()));

    const RecordingID studio = committed();
    EXPECT_EQ(failureOf([&] { store().savedSession(studio); }),
              sessionFailure(RecordingSessionErrorCase::Conflict));

    const RecordingID agent = committed(agentSelection());
    ASSERT_TRUE(store().savedSession(agent));
    EXPECT_EQ(store().savedSession(agent)->duration, 2);
    fs::remove(folder(agent) / "source.mp4");
    EXPECT_EQ(failureOf([&] { store().savedSession(agent); }),
              libraryFailure(RecordingLibraryErrorCase::MissingFootage));
    writeFile(recordings() / (".unfinished-" + agent.folderName()), "");
    EXPECT_EQ(failureOf([&] { store().savedSession(agent); }),
              sessionFailure(RecordingSessionErrorCase::Unfinished));

    const RecordingDraft reserved = store().begin(RecordingID(), agentSelection());
    EXPECT_EQ(failureOf([&] { store().savedSession(reserved.id); }),
              sessionFailure(RecordingSessionErrorCase::Unfinished));
}

TEST_F(LifeCycleTest, OwnerLivenessIsStrict)
{
    struct Case
    {
        const char *name;
        std::optional<std::string> text;
        bool live;
    };
    const std::string self = std::to_string(::getpid());
    const std::string dead = std::to_string(deadProcess());
    const std::vector<Case> cases = {
        {"this process", self, true},
        {"with a plus sign", "+" + self, true},
        {"init, another process", "1", true},
        {"a dead process", dead, false},
        {"process group zero", "0", false},
        {"every process", "-1", false},
        {"a negative group", "-" + self, false},
        {"with a line end", self + "\n", false},
        {"with a space", " " + self, false},
        {"empty", "", false},
        {"beyond 32 bits", "4294967297", false},
        {"not UTF-8", "\xff\xfe", false},
        {"missing", std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path owner = m_temp / "owner";
        fs::remove(owner);
        if (c.text) {
            writeFile(owner, *c.text);
        }
        EXPECT_EQ(FileRecordingStore::ownerIsLive(owner), c.live);
    }
}

struct SweepCase
{
    std::string name;
    // Prepares the folder of the identifier; the Recordings folder is given too.
    std::function<void(const fs::path &folder, const fs::path &recordings, const RecordingID &)>
        prepare;
    bool kept;
    bool marker;
    bool trashed = false;
};

class SweepTest : public StoreTest, public ::testing::WithParamInterface<SweepCase>
{};

TEST_P(SweepTest, LeavesOnlyWhatSomeoneStillNeeds)
{
    const SweepCase &c = GetParam();
    const RecordingID id;
    fs::create_directories(folder(id));
    c.prepare(folder(id), recordings(), id);
    writeFile(folder(id) / "source.mp4", "movie");

    restart();

    EXPECT_EQ(fs::exists(folder(id)), c.kept);
    EXPECT_EQ(fs::exists(recordings() / (".unfinished-" + id.folderName())), c.marker);
    EXPECT_EQ(fs::exists(trash() / id.folderName() / "source.mp4"), c.trashed);
}

void owner(const fs::path &folder, const std::string &text)
{
    writeFile(folder / ".owner", text);
}

INSTANTIATE_TEST_SUITE_P(
    Sweep,
    SweepTest,
    ::testing::Values(
        // The movie these folders hold cannot be played: nothing to keep, all to the Trash.
        SweepCase{"DeadOwner",
                  [](auto &f, auto &, auto &) { owner(f, std::to_string(deadProcess())); },
                  false,
                  false,
                  true},
        SweepCase{"DeadOwnerOfASession",
                  [](auto &f, auto &, auto &) {
                      owner(f, std::to_string(deadProcess()));
                      writeFile(f / ".session", "");
                  },
                  false,
                  true,
                  true},
        SweepCase{"LiveOwner",
                  [](auto &f, auto &, auto &) {
                      owner(f, std::to_string(::getpid()));
                      writeFile(f / ".session", "");
                  },
                  true,
                  false},
        SweepCase{"OwnerZero", [](auto &f, auto &, auto &) { owner(f, "0"); }, false, false, true},
        SweepCase{"OwnerMinusOne",
                  [](auto &f, auto &, auto &) {
                      owner(f, "-1");
                      writeFile(f / ".session", "");
                  },
                  false,
                  true,
                  true},
        SweepCase{"OwnerWithLineEnd",
                  [](auto &f, auto &, auto &) { owner(f, "1\n"); },
                  false,
                  false,
                  true},
        SweepCase{"OwnerEmpty", [](auto &f, auto &, auto &) { owner(f, ""); }, false, false, true},
        SweepCase{"OwnerMissing", [](auto &, auto &, auto &) {}, false, false, true},
        SweepCase{"Complete",
                  [](auto &f, auto &, auto &) { writeFile(f / "recording.json", "{}"); },
                  true,
                  false},
        SweepCase{"UnwritableMarker",
                  [](auto &f, auto &r, const RecordingID &id) {
                      writeFile(f / ".session", "");
                      fs::create_directory(r / (".unfinished-" + id.folderName()));
                  },
                  true,
                  true},
        SweepCase{"AttemptedCommit",
                  [](auto &f, auto &, auto &) {
                      owner(f, std::to_string(deadProcess()));
                      writeFile(f / ".committing", "");
                  },
                  false,
                  false,
                  true},
        SweepCase{"AttemptedCommitOfASession",
                  [](auto &f, auto &, auto &) {
                      writeFile(f / ".session", "");
                      writeFile(f / ".committing", "");
                  },
                  false,
                  true,
                  true}),
    [](const ::testing::TestParamInfo<SweepCase> &caseInfo) { return caseInfo.param.name; });

// A studio killed mid-take leaves a playable movie: the next start keeps it as an
// interrupted recording, with what a commit under way had written and the session's
// selection, and no marker.
TEST_F(LifeCycleTest, SweepKeepsAPlayableMovieAsAnInterruptedRecording)
{
    struct Case
    {
        const char *name;
        bool session;
        bool committing;
    };
    for (const Case c : {Case{"studio take", false, false},
                         Case{"agent session", true, false},
                         Case{"killed while committing", true, true}}) {
        SCOPED_TRACE(c.name);
        m_store.reset();
        fs::remove_all(recordings());
        const RecordingDraft draft =
            store().begin(RecordingID(),
                          c.session ? std::optional(agentSelection()) : std::nullopt);
        fs::copy_file(movie(2), draft.source);
        if (c.committing) {
            writeFile(folder(draft.id) / ".committing", "");
            writeFile(
                folder(draft.id) / "evidence.json",
                R"({"version":2,"evidence":{"cues":[{"time":0.5,"label":"K"}],"interactions":[],)"
                R"("wasInterrupted":false,"browserViewports":[],"browserOnDisplay":false}})");
        }
        owner(folder(draft.id), std::to_string(deadProcess()));

        restart();

        const auto list = wait(store().recordings());
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].id, draft.id);
        EXPECT_NEAR(list[0].duration, 2, 0.1);
        EXPECT_FALSE(fs::exists(recordings() / (".unfinished-" + draft.id.folderName())));
        const EditProject project = wait(store().project(draft.id));
        EXPECT_TRUE(project.take().wasInterrupted);
        EXPECT_EQ(project.take().cues.size(), c.committing ? 1u : 0u);
        EXPECT_EQ(project.edits(), EditDecisions::standard());
        if (c.session) {
            const auto saved = store().savedSession(draft.id);
            ASSERT_TRUE(saved);
            EXPECT_EQ(saved->selection, agentSelection());
            EXPECT_TRUE(saved->wasInterrupted);
        } else {
            EXPECT_EQ(failureOf([&] { store().savedSession(draft.id); }),
                      sessionFailure(RecordingSessionErrorCase::Conflict));
        }
        for (const char *marker : {".owner", ".session", ".committing", ".reserve"}) {
            EXPECT_FALSE(fs::exists(folder(draft.id) / marker)) << marker;
        }
    }
}

// A folder that holds nothing captured is removed; one that holds anything else goes to the
// Trash with an info file that restores it.
TEST_F(LifeCycleTest, SweepTrashesWhatItCannotKeepAndRemovesOnlyEmptyReservations)
{
    const RecordingDraft empty = store().begin(RecordingID(), agentSelection());
    owner(folder(empty.id), std::to_string(deadProcess()));
    const RecordingDraft broken = store().begin(RecordingID(), std::nullopt);
    writeFile(broken.source, std::string(28, 'x'));
    owner(folder(broken.id), std::to_string(deadProcess()));

    restart();

    EXPECT_FALSE(fs::exists(folder(empty.id)));
    EXPECT_FALSE(fs::exists(trash() / empty.id.folderName()));
    EXPECT_TRUE(fs::exists(recordings() / (".unfinished-" + empty.id.folderName())));
    EXPECT_FALSE(fs::exists(folder(broken.id)));
    EXPECT_TRUE(fs::exists(trash() / broken.id.folderName() / "source.mp4"));
    EXPECT_FALSE(fs::exists(trash() / broken.id.folderName() / ".reserve"));
    std::ifstream info(trash().parent_path() / "info" / (broken.id.folderName() + ".trashinfo"));
    const std::string text((std::istreambuf_iterator<char>(info)), {});
    EXPECT_THAT(text,
                ::testing::MatchesRegex("\\[Trash Info\\]\nPath=/.*/Recordings/"
                                        + broken.id.folderName() + "\nDeletionDate=[0-9T:-]+\n"));
}

TEST_F(LifeCycleTest, SweepRemovesHiddenIdentifiersAndLeavesOtherEntries)
{
    const RecordingID a;
    const RecordingID b;
    const RecordingID kept;
    fs::create_directories(recordings());
    writeFile(recordings() / ("." + a.folderName()), "");
    fs::create_directories(recordings() / ("." + b.folderName()) / "inside");
    fs::create_directory_symlink(m_temp.path(), recordings() / ".link-target");
    writeFile(recordings() / ".DS_Store", "");
    writeFile(recordings() / ("." + kept.folderName() + "x"), "");
    fs::create_directory(recordings() / "Notes");
    writeFile(recordings() / kept.folderName(), "a file named by an identifier");
    writeFile(recordings() / (".unfinished-" + kept.folderName()), "");
    // A link named by an identifier is no folder: left, and what it points to untouched.
    fs::create_directory(m_temp / "linked");
    writeFile(m_temp / "linked" / "keep", "");
    const RecordingID linked;
    fs::create_directory_symlink(m_temp / "linked", recordings() / linked.folderName());
    fs::create_directory_symlink(m_temp / "linked", recordings() / ("." + linked.folderName()));

    restart();

    EXPECT_FALSE(fs::exists(recordings() / ("." + a.folderName())));
    EXPECT_FALSE(fs::exists(recordings() / ("." + b.folderName())));
    EXPECT_FALSE(fs::is_symlink(recordings() / ("." + linked.folderName())));
    for (const std::string &name : {std::string(".DS_Store"),
                                    "." + kept.folderName() + "x",
                                    std::string("Notes"),
                                    kept.folderName(),
                                    ".unfinished-" + kept.folderName(),
                                    linked.folderName()}) {
        EXPECT_TRUE(fs::exists(fs::symlink_status(recordings() / name))) << name;
    }
    EXPECT_TRUE(fs::exists(m_temp / "linked" / "keep"));
}

TEST_F(LifeCycleTest, ModesFollowTheUmaskExceptTheFolder)
{
    for (const unsigned mask : {022u, 077u}) {
        SCOPED_TRACE(mask);
        const mode_t old = ::umask(mask);
        const RecordingID id = committed();
        ::umask(old);
        EXPECT_EQ(modeOf(folder(id)), 0700u);
        for (const char *document : {"recording.json", "edit.json", "evidence.json"}) {
            EXPECT_EQ(modeOf(folder(id) / document), 0666u & ~mask) << document;
        }
    }
    const mode_t old = ::umask(077);
    const RecordingDraft draft = store().begin(RecordingID(), agentSelection());
    ::umask(old);
    EXPECT_EQ(modeOf(folder(draft.id) / ".owner"), 0600u);
}

TEST(FileRecordingStoreRoot, IsTheDataFolderPlusKestio)
{
    TempDir temp;
    ScopedEnvironment data("XDG_DATA_HOME", temp.path().string());
    EXPECT_EQ(FileRecordingStore::defaultRoot(), temp.path() / "Kestio");
    EXPECT_FALSE(fs::exists(temp.path() / "Kestio"));
}

} // namespace
} // namespace kestio::test
