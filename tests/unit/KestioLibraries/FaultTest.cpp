#include "StoreFixture.h"

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace kestio::test {
namespace {

namespace fs = std::filesystem;

constexpr const char *kSweepVariable = "KESTIO_STORE_CHILD_SWEEP";
constexpr const char *kSaveVariable = "KESTIO_STORE_CHILD_SAVE";

fs::path testExecutable()
{
    return fs::read_symlink("/proc/self/exe");
}

// Starts this test program with one test selected and a variable added; output discarded.
pid_t spawnChild(std::vector<std::string> prefix,
                 const std::string &test,
                 const std::string &variable)
{
    std::vector<std::string> arguments = std::move(prefix);
    arguments.push_back(testExecutable().string());
    arguments.push_back("--gtest_filter=" + test);
    std::vector<char *> argv;
    for (std::string &argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> environment = {variable};
    for (char **e = environ; *e != nullptr; ++e) {
        environment.emplace_back(*e);
    }
    std::vector<char *> envp;
    for (std::string &entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard error stays the test's, so a child that fails says why in the log.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? child : -1;
}

int waitForExit(pid_t child)
{
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

// Runs only as a child of the tests below.
TEST(StoreChild, SweepsTheLibraryInItsVariable)
{
    const char *root = std::getenv(kSweepVariable);
    if (root == nullptr) {
        GTEST_SKIP() << "runs as a child of another test";
    }
    FileRecordingStore store{fs::path(root)};
}

TEST(StoreChild, SavesForeverIntoTheRecordingInItsVariable)
{
    const char *variable = std::getenv(kSaveVariable);
    if (variable == nullptr) {
        GTEST_SKIP() << "runs as a child of another test";
    }
    const std::string text(variable);
    const auto colon = text.rfind(':');
    FileRecordingStore store{fs::path(text.substr(0, colon))};
    const RecordingID id = *RecordingID::fromFolderName(text.substr(colon + 1));
    EditDecisions edits;
    for (int i = 0; i < 2000; ++i) {
        edits.deletions.push_back({i * 1.0, i + 0.5});
    }
    for (int round = 0;; ++round) {
        edits.zoomScale = 1 + (round % 3);
        store.save(edits, id);
    }
}

pid_t deadProcess()
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    return child;
}

// Root never gets EPERM from kill(): the sweep runs as another user against a folder that
// this (root) process owns.
TEST(SweepAsAnotherUser, KeepsAFolderWhoseOwnerItMayNotSignal)
{
    if (::getuid() != 0) {
        GTEST_SKIP() << "needs root to switch users";
    }
    TempDir temp;
    fs::permissions(temp.path(), fs::perms(0755));
    const fs::path root = temp / "library";
    const RecordingID live;
    const RecordingID dead;
    fs::create_directories(root / "Recordings" / live.folderName());
    fs::create_directories(root / "Recordings" / dead.folderName());
    writeFile(root / "Recordings" / live.folderName() / ".owner", std::to_string(::getpid()));
    writeFile(root / "Recordings" / dead.folderName() / ".owner", std::to_string(deadProcess()));
    for (const auto &entry : fs::recursive_directory_iterator(temp.path())) {
        ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0);
    }

    const pid_t child =
        spawnChild({"setpriv", "--reuid", "65534", "--regid", "65534", "--clear-groups"},
                   "StoreChild.SweepsTheLibraryInItsVariable",
                   std::string(kSweepVariable) + "=" + root.string());
    ASSERT_GT(child, 0);
    const int status = waitForExit(child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    EXPECT_TRUE(fs::exists(root / "Recordings" / live.folderName()));
    EXPECT_FALSE(fs::exists(root / "Recordings" / dead.folderName()));
}

class KilledWriterTest : public StoreTest
{};

TEST_F(KilledWriterTest, LeavesTheEditDocumentWhole)
{
    const RecordingID id = committed();
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> delay(5, 80);
    int killedWhileWriting = 0;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        const pid_t child =
            spawnChild({},
                       "StoreChild.SavesForeverIntoTheRecordingInItsVariable",
                       std::string(kSaveVariable) + "=" + root().string() + ":" + id.folderName());
        ASSERT_GT(child, 0);
        // Killed only once it has saved at least once: a slow start (a sanitizer build, a
        // loaded machine) would otherwise kill it before it wrote anything.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            try {
                const Json saved = parseJson(readFile(folder(id) / "edit.json"));
                if (editDecisionsFromJson(saved["decisions"]).deletions.size() == 2000u) {
                    break;
                }
            } catch (const std::exception &) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
        ::kill(child, SIGKILL);
        const int status = waitForExit(child);
        EXPECT_TRUE(WIFSIGNALED(status));
        const Json document = parseJson(readFile(folder(id) / "edit.json"));
        EXPECT_EQ(document["version"], 2);
        EXPECT_NO_THROW(editDecisionsFromJson(document["decisions"]));
        for (const auto &entry : fs::directory_iterator(folder(id))) {
            killedWhileWriting += entry.path().filename().string().ends_with(".tmp") ? 1 : 0;
        }
    }
    EXPECT_EQ(wait(store().snapshot(id)).edits().deletions.size(), 2000u);
    RecordProperty("killedWhileWriting", killedWhileWriting);
}

TEST(CommitOnAFullDisk, FailsAndTheDiscardKeepsTheMovieInTheTrash)
{
    TempDir temp;
    SmallTmpfs disk(temp / "disk", "1m");
    if (!disk.mounted()) {
        GTEST_SKIP() << "needs root to mount a tmpfs";
    }
    ScopedEnvironment home("HOME", (temp / "disk").string());
    ScopedEnvironment data("XDG_DATA_HOME", (temp / "disk" / "data").string());
    fs::create_directories(temp / "disk" / "data");
    const fs::path movie = temp / "movie.mp4";
    makeTestMovie(movie, {});
    FileRecordingStore store(temp / "disk" / "library");
    const RecordingDraft draft = store.begin(RecordingID(), std::nullopt);
    fs::copy_file(movie, draft.source);
    {
        // Fill what is left.
        std::FILE *filler = std::fopen((temp / "disk" / "filler").c_str(), "wb");
        ASSERT_NE(filler, nullptr);
        const std::string block(4096, 'x');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()
               && std::fflush(filler) == 0) {
        }
        std::fclose(filler);
    }
    DemoTake take;
    take.duration = 2;
    take.cues.assign(2000, KeyCue{1, "a long enough caption to need a block"});

    EXPECT_EQ(failureOf([&] { wait(store.commit(draft, take, EditDecisions::standard())); }),
              libraryFailure(RecordingLibraryErrorCase::CannotSave));
    const std::string captured = readFile(movie);
    // While the disk is full the Trash may refuse the folder too: it stays, never deleted.
    store.discard(draft);
    const fs::path trashed = temp / "disk" / "data" / "Trash" / "files" / draft.id.folderName();
    if (fs::exists(draft.source)) {
        EXPECT_TRUE(readFile(draft.source) == captured);
        fs::remove(temp / "disk" / "filler");
        store.discard(draft);
    }
    EXPECT_FALSE(fs::exists(draft.source.parent_path()));
    ASSERT_TRUE(fs::exists(trashed / "source.mp4"));
    EXPECT_TRUE(readFile(trashed / "source.mp4") == captured);
    // Whatever reached the Trash can be put back: its info file is whole.
    const std::string info = readFile(temp / "disk" / "data" / "Trash" / "info"
                                      / (draft.id.folderName() + ".trashinfo"));
    EXPECT_TRUE(info.starts_with("[Trash Info]\nPath=/")) << info;
    EXPECT_NE(info.find("\nDeletionDate="), std::string::npos) << info;
}

} // namespace
} // namespace kestio::test
