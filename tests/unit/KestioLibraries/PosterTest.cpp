#include "StoreFixture.h"

#include <stop_token>

namespace kestio::test {
namespace {

namespace fs = std::filesystem;

using PosterTest = StoreTest;

RecordingSummary summaryOf(const RecordingID &id, double duration)
{
    RecordingSummary summary;
    summary.id = id;
    summary.duration = duration;
    return summary;
}

int frameCode(const ThumbnailImage &image)
{
    return readFrameCode(reinterpret_cast<const std::uint8_t *>(image.pixels->data()),
                         image.width,
                         image.height,
                         image.width * 4);
}

// The request time comes from the listed duration: half of it, at most one second.
TEST_F(PosterTest, ShowsTheFrameAtHalfTheDurationUpToOneSecond)
{
    const std::vector<std::pair<double, int>> cases = {{0, 0}, {1.2, 18}, {10, 30}};
    for (const auto &[duration, frame] : cases) {
        SCOPED_TRACE(duration);
        const RecordingID id = committed();
        const auto poster = wait(store().thumbnail(summaryOf(id, duration)));
        ASSERT_TRUE(poster);
        EXPECT_EQ(poster->width, 160);
        EXPECT_EQ(poster->height, 120);
        EXPECT_EQ(frameCode(*poster), frame);
    }
}

TEST_F(PosterTest, FitsIntoTheBoxUpright)
{
    struct Case
    {
        int width;
        int height;
        int rotation;
        int posterWidth;
        int posterHeight;
    };
    for (const Case &c : {Case{1280, 720, 0, 640, 360},
                          Case{320, 160, 90, 160, 320},
                          Case{800, 1200, 0, 427, 640}}) {
        SCOPED_TRACE(c.width);
        const RecordingDraft draft = store().begin(RecordingID(), std::nullopt);
        TestMovieOptions options;
        options.width = c.width;
        options.height = c.height;
        options.rotation = c.rotation;
        options.seconds = 0.4;
        makeTestMovie(draft.source, options);
        DemoTake take;
        take.duration = 1;
        wait(store().commit(draft, take, EditDecisions::standard()));
        const auto poster = wait(store().thumbnail(summaryOf(draft.id, 1)));
        ASSERT_TRUE(poster);
        EXPECT_EQ(poster->width, c.posterWidth);
        EXPECT_EQ(poster->height, c.posterHeight);
        EXPECT_EQ(poster->pixels->size(), std::size_t(c.posterWidth) * c.posterHeight);
    }
}

TEST_F(PosterTest, IsCachedUntilTheRecordingIsDeleted)
{
    const RecordingID id = committed();
    const auto first = wait(store().thumbnail(summaryOf(id, 2)));
    ASSERT_TRUE(first);
    fs::remove(folder(id) / "source.mp4");
    const auto cached = wait(store().thumbnail(summaryOf(id, 2)));
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->pixels, first->pixels);

    fs::copy_file(movie(), folder(id) / "source.mp4");
    store().deleteRecording(id);
    EXPECT_FALSE(wait(store().thumbnail(summaryOf(id, 2))));
}

TEST_F(PosterTest, ACancelledRequestCachesNothing)
{
    const RecordingID id = committed();
    std::stop_source before;
    before.request_stop();
    EXPECT_FALSE(wait(store().thumbnail(summaryOf(id, 2), before.get_token())));

    std::stop_source during;
    auto task = store().thumbnail(summaryOf(id, 2), during.get_token());
    during.request_stop();
    EXPECT_FALSE(wait(std::move(task)));

    fs::remove(folder(id) / "source.mp4");
    EXPECT_FALSE(wait(store().thumbnail(summaryOf(id, 2))));
}

TEST_F(PosterTest, NoMovieOrNoPictureGivesNone)
{
    const RecordingID id = committed();
    writeFile(folder(id) / "source.mp4", "not a movie");
    EXPECT_FALSE(wait(store().thumbnail(summaryOf(id, 2))));
    fs::remove(folder(id) / "source.mp4");
    ASSERT_EQ(::mkfifo((folder(id) / "source.mp4").c_str(), 0600), 0);
    EXPECT_FALSE(wait(store().thumbnail(summaryOf(id, 2))));
    EXPECT_FALSE(wait(store().thumbnail(summaryOf(RecordingID(), 2))));
}

} // namespace
} // namespace kestio::test
