#include "CaptureFeed.h"
#include "StoreFixture.h"

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace kestio::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The library, its Trash and nothing else on a file system of 10 MiB.
class SmallDisk
{
protected:
    TempDir m_outer;
    SmallTmpfs m_disk{m_outer / "disk", "10m"};
};

class RecordingOnAFullDisk : public SmallDisk, public StoreTest
{
protected:
    RecordingOnAFullDisk()
        : StoreTest(m_outer / "disk")
    {}
};

// The disk fills while the sink writes: the take ends as interrupted, and the room the store
// kept from its start lets it be saved up to its last complete fragment.
TEST_F(RecordingOnAFullDisk, EndsInterruptedAndIsSaved)
{
    if (!m_disk.mounted()) {
        GTEST_SKIP() << "needs root to mount a tmpfs";
    }
    const RecordingDraft draft = store().begin(RecordingID(), std::nullopt);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    const auto sink = startSink(draft.source, 640, 480, [ended] { *ended = true; });
    // Noise does not compress: the encoder's whole rate reaches the disk.
    std::mt19937 random(7);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        settle();
        if (*ended) {
            break;
        }
        QImage image(640, 480, QImage::Format_RGB32);
        auto *pixels = reinterpret_cast<std::uint32_t *>(image.bits());
        for (int i = 0; i < 640 * 480; ++i) {
            pixels[i] = random() | 0xff000000u;
        }
        feed(*sink, image);
        std::this_thread::sleep_for(33ms);
    }
    ASSERT_TRUE(*ended) << "the disk never filled";
    const DemoTake take = wait(sink->finish(x11::uptimeSeconds()));
    EXPECT_TRUE(take.wasInterrupted);
    EXPECT_GT(take.duration, 0.5);
    EXPECT_NE(take.interruptionCause.find("No space left on device"), std::string::npos)
        << take.interruptionCause;

    const EditProject project = wait(store().commit(draft, take, EditDecisions::standard()));
    const auto list = wait(store().recordings());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].id, draft.id);
    EXPECT_TRUE(wait(store().project(draft.id)).take().wasInterrupted);
    EXPECT_FALSE(fs::exists(folder(draft.id) / ".reserve"));
}

} // namespace
} // namespace kestio::test
