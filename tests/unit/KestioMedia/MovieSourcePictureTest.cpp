#include <KestioMedia/MovieSource.h>
#include <KestioTestSupport/TempDir.h>
#include <KestioTestSupport/TestMovie.h>

#include <gtest/gtest.h>

namespace kestio {
namespace {

// FFmpeg times a still picture (one frame of 1/25 s by name), so only the demuxer tells a
// picture from footage.
TEST(MovieSourcePictureTest, PicturesAreToldApartFromMovies)
{
    test::TempDir temp;
    for (const char *name : {"still.png", "still.jpg"}) {
        SCOPED_TRACE(name);
        test::mustRun({"ffmpeg",
                       "-v",
                       "error",
                       "-f",
                       "lavfi",
                       "-i",
                       "color=c=red:s=64x64",
                       "-frames:v",
                       "1",
                       (temp / name).string()});
        const MovieSource picture = MovieSource::open(temp / name);
        EXPECT_TRUE(picture.stillPicture);
    }
    test::makeTestMovie(temp / "movie.mp4", {});
    EXPECT_FALSE(MovieSource::open(temp / "movie.mp4").stillPicture);
}

} // namespace
} // namespace kestio
