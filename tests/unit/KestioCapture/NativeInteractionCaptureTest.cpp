#include <KestioCapture/NativeInteractionCapture.h>
#include <KestioTestSupport/EventLoop.h>
#include <KestioTestSupport/TempDir.h>
#include <KestioTestSupport/TestMovie.h>

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace kestio {
namespace {

// The stop sequence's part of the interaction side: carets found in the movie off the main
// thread land in the recorder's evidence, which then moves into the take and is cleared.
TEST(NativeInteractionCapture, ResolvesCaretsFromTheMovieAndMovesTheEvidenceIntoTheTake)
{
    int argc = 1;
    char name[] = "kestio";
    char *argv[] = {name};
    QCoreApplication app(argc, argv);
    test::TempDir folder;
    const auto movie = folder / "source.mp4";
    test::mustRun({"ffmpeg",
                   "-v",
                   "error",
                   "-y",
                   "-f",
                   "lavfi",
                   "-i",
                   "color=white:s=320x240:r=60:d=2,drawbox=x=100:y=50:w=2:h=18:"
                   "color=black:t=fill:enable='gte(mod(t,0.3),0.15)'",
                   "-c:v",
                   "libx264",
                   "-qp",
                   "0",
                   "-pix_fmt",
                   "yuv444p",
                   movie.string()});

    InteractionScope scope;
    scope.normalize = [](Point p) -> std::optional<Point> {
        return p;
    };
    NativeInteractionCapture capture(scope, true);
    capture.evidence().samples = {
        InteractionSample(100.05, {0.25, 0.25}, InteractionKind::Release, DemoCursorShape::IBeam)};
    capture.evidence().cues = {{100.5, "a"}};
    capture.evidence().noteUnresolvedCaret(0, {0.2, 0.1, 0.4, 0.3});
    const auto sourceSeconds = [](double uptime) -> std::optional<double> {
        return uptime >= 100 ? std::optional<double>(uptime - 100) : std::nullopt;
    };
    test::wait(capture.resolveCarets(movie, 2, sourceSeconds));
    EXPECT_TRUE(capture.evidence().unresolvedCarets.empty());
    ASSERT_TRUE(capture.evidence().samples[0].focusPoint());
    EXPECT_DOUBLE_EQ(capture.evidence().samples[0].focusPoint()->x, 101.0 / 320);

    DemoTake take;
    take.duration = 2;
    capture.append(take, sourceSeconds);
    capture.clearEvidence();
    ASSERT_EQ(take.interactions.size(), 1u);
    EXPECT_NEAR(take.interactions[0].time(), 0.05, 1e-9);
    EXPECT_TRUE(take.interactions[0].focusPoint());
    ASSERT_EQ(take.cues.size(), 1u);
    EXPECT_TRUE(capture.evidence().samples.empty());
    EXPECT_TRUE(capture.evidence().cues.empty());
}

} // namespace
} // namespace kestio
