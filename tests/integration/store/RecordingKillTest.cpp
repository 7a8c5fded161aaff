#include "CaptureFeed.h"
#include "StoreFixture.h"

#include <KestioApplication/RecordingSelection.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestio::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

RecordingSelection agentSelection()
{
    RecordingSelection selection;
    selection.primary = RecordingPrimary::display(3);
    selection.displayID = 3;
    return selection;
}

// The recording studio, in a process of its own: it reserves the folder through the store
// and captures frames through the real sink until it is killed. "busy" sends 30 changing
// frames a second, "quiet" one frame and then nothing, as a window that does not change.
TEST(RecordingKillChild, RecordsUntilKilled)
{
    const char *root = std::getenv("KESTIO_KILL_ROOT");
    const char *id = std::getenv("KESTIO_KILL_ID");
    const char *mode = std::getenv("KESTIO_KILL_MODE");
    if (root == nullptr || id == nullptr || mode == nullptr) {
        GTEST_SKIP() << "run by RecordingKill";
    }
    FileRecordingStore store(root);
    const RecordingDraft draft = store.begin(*RecordingID::fromFolderName(id), agentSelection());
    const auto sink = startSink(draft.source, 320, 240, {});
    const bool busy = std::string(mode) == "busy";
    for (int n = 0;; ++n) {
        if (n == 0 || busy) {
            QImage image(320, 240, QImage::Format_RGB32);
            image.fill(QColor::fromHsv((n * 7) % 360, 255, 255));
            feed(*sink, image);
        }
        if (n == 0) {
            std::ofstream(fs::path(root) / "started");
        }
        std::this_thread::sleep_for(33ms);
    }
}

struct Moment
{
    std::string name;
    const char *mode;
    std::chrono::milliseconds killedAfter;
    // Whether a playable movie can exist by then.
    bool kept;
};

class RecordingKill : public StoreTest, public ::testing::WithParamInterface<Moment>
{};

// Killed mid-take, the studio leaves a movie playable to its last fragment, at most about a
// second behind; the next start keeps it as an interrupted recording of its session.
TEST_P(RecordingKill, KeepsTheTakeAsFarAsItWasWritten)
{
    const Moment &m = GetParam();
    const RecordingID id;
    fs::create_directories(root());
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("KESTIO_KILL_ROOT", root().c_str(), 1);
        ::setenv("KESTIO_KILL_ID", id.folderName().c_str(), 1);
        ::setenv("KESTIO_KILL_MODE", m.mode, 1);
        ::execl("/proc/self/exe",
                "RecordingStoreIntegrationTests",
                "--gtest_filter=RecordingKillChild.RecordsUntilKilled",
                static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(child, 0);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!fs::exists(root() / "started") && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(fs::exists(root() / "started"));
    const auto started = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(m.killedAfter);
    ::kill(child, SIGKILL);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    FileRecordingStore &fresh = restart();
    EXPECT_FALSE(fs::exists(recordings() / (".unfinished-" + id.folderName())) && m.kept);
    const auto list = wait(fresh.recordings());
    if (!m.kept) {
        EXPECT_TRUE(list.empty());
        EXPECT_TRUE(fs::exists(trash() / id.folderName() / "source.mp4"));
        EXPECT_TRUE(fs::exists(recordings() / (".unfinished-" + id.folderName())));
        return;
    }
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].id, id);
    EXPECT_GT(list[0].duration, elapsed - 1.5);
    EXPECT_LE(list[0].duration, elapsed + 0.1);
    const auto saved = fresh.savedSession(id);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->wasInterrupted);
    EXPECT_EQ(saved->selection, agentSelection());
    const EditProject project = wait(fresh.project(id));
    EXPECT_TRUE(project.take().wasInterrupted);
    for (const char *marker : {".owner", ".session", ".committing", ".reserve"}) {
        EXPECT_FALSE(fs::exists(folder(id) / marker)) << marker;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Moments,
    RecordingKill,
    ::testing::Values(Moment{"BusyAfterTwoAndAHalfSeconds", "busy", 2500ms, true},
                      Moment{"QuietAfterThreeAndAHalfSeconds", "quiet", 3500ms, true},
                      Moment{"QuietAfterOneAndAHalfSeconds", "quiet", 1500ms, true},
                      Moment{"BeforeAnyFragment", "busy", 100ms, false}),
    [](const ::testing::TestParamInfo<Moment> &moment) { return moment.param.name; });

} // namespace
} // namespace kestio::test
