// Renders a recorded screen session into a finished demo: reads the movie and the pointer
// and key events the recording script performed, writes the matching take evidence,
// applies a few edit decisions (a zoom, a tilted zoom, a subtitle, key captions, click and
// typing sounds, a gradient background) and exports demo.mp4 and demo.gif with Kestio's
// renderer.
//
//   KestioRenderDemo <movie> <events> <output folder>
//
// Each line of <events> is "<seconds> <x> <y> move|click" or "<seconds> <x> <y> key
// <label>", in pixels of the recording.

#include <KestioDomain/DemoTake.h>
#include <KestioDomain/EditDecisions.h>
#include <KestioDomain/EditTimeline.h>
#include <KestioDomain/Json.h>
#include <KestioDomain/Uuid.h>
#include <KestioMedia/MovieSource.h>
#include <KestioRendering/RenderedMovie.h>

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

using namespace kestio;

TakeEvidence readEvents(const std::filesystem::path &path, int width, int height)
{
    std::ifstream in(path);
    TakeEvidence evidence;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        double time = 0;
        double x = 0;
        double y = 0;
        std::string kind;
        if (!(fields >> time >> x >> y >> kind) || time < 0) {
            continue;
        }
        const Point point{x / width, y / height};
        if (kind == "key") {
            std::string label;
            if (fields >> label) {
                evidence.cues.push_back(KeyCue{time, label});
                evidence.interactions.emplace_back(time,
                                                   point,
                                                   InteractionKind::Typing,
                                                   DemoCursorShape::IBeam);
            }
            continue;
        }
        evidence.interactions.emplace_back(time,
                                           point,
                                           kind == "click" ? InteractionKind::Click
                                                           : InteractionKind::Move,
                                           DemoCursorShape::Arrow);
    }
    return evidence;
}

EditDecisions demoDecisions(const std::vector<InteractionSample> &samples, double duration)
{
    std::vector<double> clicks;
    for (const auto &s : samples) {
        if (s.kind() == InteractionKind::Click) {
            clicks.push_back(s.time());
        }
    }
    const double first = clicks.empty() ? duration * 0.25 : clicks.front();
    const double last = clicks.size() < 2 ? duration * 0.6 : clicks.back();
    EditDecisions d = EditDecisions::initial(true);
    d.appearance.background =
        MovieBackground::gradient(MovieColor(0.13, 0.2, 0.55), MovieColor(0.75, 0.3, 0.55));
    d.appearance.clickSound = ClickSound::Crisp;
    d.appearance.typingSound = TypingSound::Mechanical;
    d.zoomSegments = {
        ZoomSegment(Uuid::random(), {std::max(0.0, first - 0.6), std::min(duration, first + 0.9)}),
        ZoomSegment(Uuid::random(),
                    {std::max(0.0, last - 0.6), std::min(duration, last + 0.9)},
                    ZoomPosition::followCursor(),
                    2.0,
                    ZoomRotation(8, -14, 0)),
    };
    d.subtitles = {
        SubtitleSegment(Uuid::random(), {0.3, std::min(duration, 2.3)}, "Kestio 渲染的演示")};
    return d;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: KestioRenderDemo <movie> <events> <output folder>\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    try {
        const std::filesystem::path movie = std::filesystem::absolute(argv[1]);
        const std::filesystem::path output = std::filesystem::absolute(argv[3]);
        const MovieSource source = MovieSource::open(movie);
        if (source.videoTracks.empty()) {
            std::fprintf(stderr, "%s has no video\n", movie.c_str());
            return 1;
        }
        const VideoTrack &video = source.videoTracks.front();
        DemoTake take;
        take.url = movie;
        take.duration = secondsFromTicks(video.range.duration());
        TakeEvidence events = readEvents(argv[2], video.displayWidth(), video.displayHeight());
        take.cues = std::move(events.cues);
        take.interactions = std::move(events.interactions);
        std::ofstream(output / "take.json") << writeJson(toJson(take.evidence())) << '\n';

        const EditTimeline timeline(take, demoDecisions(take.interactions, take.duration));
        const RenderedMovie rendered = RenderedMovie::build(take, timeline);
        rendered.exportMovie(output / "demo.mp4",
                             ExportClarity::Original,
                             GIFPreviewDuration::Five);
        rendered.exportMovie(output / "demo.gif",
                             ExportClarity::LongEdge640,
                             GIFPreviewDuration::Five);
        std::cout << (output / "demo.mp4").string() << '\n'
                  << (output / "demo.gif").string() << '\n';
    } catch (const std::exception &e) {
        std::fprintf(stderr, "render failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
