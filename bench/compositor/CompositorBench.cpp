// Composes 900 frames of 1080p, flat zoom and tilted, on one thread and in parallel, and
// compares the parallel rate with an ffmpeg filter graph of comparable work. Both decode
// the same movie: recorded screen footage when given, else a test pattern made first.
//
//   kestio-bench-compositor [movie.mp4]
#include <KestioDomain/EditDecisions.h>
#include <KestioDomain/EditTimeline.h>
#include <KestioMedia/FramePipeline.h>
#include <KestioMedia/FrameSource.h>
#include <KestioMedia/MovieSource.h>
#include <KestioMedia/ThreadBudget.h>
#include <KestioRendering/MovieFrames.h>

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace kestio;

namespace {

constexpr int kFrames = 900;
constexpr int kSerialFrames = 120;

MovieComposition wholeMovie(const std::filesystem::path &path)
{
    MovieComposition c;
    c.source = MovieSource::open(path);
    c.video = c.source.videoTracks.at(0);
    c.clips = {{c.video.range, {0, c.video.range.duration()}}};
    return c;
}

QImage asImage(const VideoFrame &frame)
{
    return QImage(frame.bytes.data(), frame.width, frame.height, frame.stride, QImage::Format_RGB32)
        .copy();
}

std::shared_ptr<const MovieFrames> movie(bool tilted)
{
    std::vector<InteractionSample> samples;
    for (int i = 0; i < 300; ++i) {
        const double t = i * 0.1;
        samples.emplace_back(t,
                             Point{0.3 + 0.4 * (i % 50) / 50.0, 0.4 + 0.2 * (i % 30) / 30.0},
                             i % 20 == 0 ? InteractionKind::Click : InteractionKind::Move,
                             DemoCursorShape::Arrow);
    }
    DemoTake
        take("/tmp/bench.mp4", 31, {{1, "Cmd"}, {1.2, "K"}}, false, std::move(samples), {}, false);
    EditDecisions decisions;
    decisions.appearance.background = MovieBackground::purple();
    decisions.appearance.focusActions = false;
    decisions.zoomSegments = {ZoomSegment(Uuid::random(),
                                          {0, 31},
                                          ZoomPosition::fixed({0.5, 0.5}),
                                          tilted ? 1.0 : 2.0,
                                          tilted ? ZoomRotation(0, 18, 0) : ZoomRotation())};
    const EditTimeline timeline(take, decisions);
    return std::make_shared<const MovieFrames>(take, timeline);
}

double serialRate(const MovieFrames &frames, const QImage &source)
{
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < kSerialFrames; ++k) {
        const QImage out = frames.frame(source, 1 + k / 30.0);
        if (out.isNull()) {
            std::abort();
        }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return kSerialFrames / elapsed.count();
}

// Decoding, converting and composing as an export does: one decoding thread, the
// conversion and the composition on the workers.
double parallelRate(const MovieFrames &frames, const MovieComposition &movie, int workers)
{
    FrameSource source(movie, PixelLayout::Bgra, 1);
    const std::int64_t count = std::min<std::int64_t>(kFrames, movie.outputFrameCount());
    const auto start = std::chrono::steady_clock::now();
    FramePipeline::runWith<DecodedFrame, int>(
        count,
        [&](std::int64_t k) { return source.decodedOutputFrame(outputFrameTime(k)).value(); },
        [&](std::int64_t k, DecodedFrame decoded) {
            const VideoFrame frame = decoded.convert();
            const QImage in(frame.bytes.data(),
                            frame.width,
                            frame.height,
                            frame.stride,
                            QImage::Format_RGB32);
            const QImage out = frames.frame(in, 1 + static_cast<double>(k % 870) / 30.0);
            if (out.isNull()) {
                std::abort();
            }
            return 0;
        },
        [](std::int64_t, const int &) {},
        {workers, 2 * workers},
        {});
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return static_cast<double>(count) / elapsed.count();
}

double ffmpegRate(const std::filesystem::path &movie, const std::string &graph)
{
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -i '" + movie.string()
                                + "' -frames:v " + std::to_string(kFrames) + " -filter_complex \""
                                + graph + "\" -f null - 2>/dev/null";
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
        return 0;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return kFrames / elapsed.count();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int threads = std::min(ThreadBudget::availableCores(), 8);
    std::filesystem::path path = argc > 1 ? argv[1] : "";
    const auto pattern = std::filesystem::temp_directory_path()
                         / ("kestio-bench-compositor-" + std::to_string(getpid()) + ".mp4");
    if (path.empty()) {
        const std::string make = "ffmpeg -nostdin -v error -y -f lavfi -i "
                                 "testsrc2=s=1920x1080:r=30:d=31 -c:v libx264 -preset veryfast "
                                 "-crf 20 -pix_fmt yuv420p '"
                                 + pattern.string() + "' </dev/null";
        if (std::system(make.c_str()) != 0) {
            std::fprintf(stderr, "cannot make the test pattern\n");
            return 1;
        }
        path = pattern;
    }
    const MovieComposition composition = wholeMovie(path);
    FrameSource first(composition, PixelLayout::Bgra);
    const QImage source = asImage(*first.outputFrame(outputFrameTime(30)));

    // Comparable work: the picture scaled into the content rectangle over a colour
    // canvas, then the zoom (flat) or the perspective warp with a blur (tilted).
    const std::string base = "color=c=0x2a0a57:s=1920x1080:r=30[bg];[0:v]scale=1690:950[p];"
                             "[bg][p]overlay=115:65:shortest=1";
    const std::string flatGraph = base + ",crop=960:540:480:270,scale=1920:1080";
    const std::string tiltedGraph = base
                                    + ",perspective=x0=-95:y0=-84:x1=1765:y1=64:x2=-95:"
                                      "y2=1164:x3=1765:y3=1016,gblur=sigma=2";

    struct Run
    {
        const char *name;
        bool tilted;
        const std::string &graph;
    };
    const Run runs[] = {{"flat zoom", false, flatGraph}, {"tilted", true, tiltedGraph}};
    bool failed = false;
    for (const Run &run : runs) {
        const auto frames = movie(run.tilted);
        frames->frame(source, 0.5);
        const double one = serialRate(*frames, source);
        const double many = parallelRate(*frames, composition, threads);
        const double reference = ffmpegRate(path, run.graph);
        std::printf("%-9s  1 thread %6.1f fps (%5.1f ms/frame)  %d threads %6.1f fps  "
                    "ffmpeg %6.1f fps  ratio %.2f\n",
                    run.name,
                    one,
                    1000 / one,
                    threads,
                    many,
                    reference,
                    reference > 0 ? many / reference : 0.0);
        if (reference <= 0) {
            failed = true;
        }
    }
    std::filesystem::remove(pattern);
    return failed ? 1 : 0;
}
