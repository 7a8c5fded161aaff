// Composes 900 frames of 1080p, flat zoom and tilted, on one thread and in parallel, and
// compares the parallel rate with an ffmpeg filter graph of comparable work.
#include <KestioDomain/EditDecisions.h>
#include <KestioDomain/EditTimeline.h>
#include <KestioRendering/MovieFrames.h>

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace kestio;

namespace {

constexpr int kFrames = 900;
constexpr int kSerialFrames = 120;

QImage sourceFrame()
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 1920, 1080);
    gradient.setColorAt(0, QColor(30, 60, 120));
    gradient.setColorAt(1, QColor(200, 180, 40));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    for (int x = 0; x < 1920; x += 64) {
        painter.drawLine(x, 0, x, 1080);
    }
    for (int y = 0; y < 1080; y += 64) {
        painter.drawLine(0, y, 1920, y);
    }
    return image;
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

double parallelRate(const MovieFrames &frames, const QImage &source, unsigned threads)
{
    std::atomic<int> next{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < threads; ++w) {
        workers.emplace_back([&] {
            for (int k = next++; k < kFrames; k = next++) {
                const QImage out = frames.frame(source, 1 + (k % 870) / 30.0);
                if (out.isNull()) {
                    std::abort();
                }
            }
        });
    }
    for (std::thread &worker : workers) {
        worker.join();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return kFrames / elapsed.count();
}

double ffmpegRate(const std::string &graph)
{
    const std::string command =
        "ffmpeg -hide_banner -loglevel error -f lavfi -i testsrc2=s=1920x1080:r=30 -frames:v "
        + std::to_string(kFrames) + " -filter_complex \"" + graph + "\" -f null - 2>/dev/null";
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
    const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    const QImage source = sourceFrame();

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
    for (const Run &run : runs) {
        const auto frames = movie(run.tilted);
        frames->frame(source, 0.5);
        const double one = serialRate(*frames, source);
        const double many = parallelRate(*frames, source, threads);
        const double reference = ffmpegRate(run.graph);
        std::printf("%-9s  1 thread %6.1f fps (%5.1f ms/frame)  %u threads %6.1f fps  "
                    "ffmpeg %6.1f fps  ratio %.2f\n",
                    run.name,
                    one,
                    1000 / one,
                    threads,
                    many,
                    reference,
                    reference > 0 ? many / reference : 0.0);
    }
    return 0;
}
