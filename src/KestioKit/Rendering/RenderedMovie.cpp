#include "KestioRendering/RenderedMovie.h"

#include "KestioRendering/MovieAssembly.h"
#include "KestioRendering/MovieFrames.h"
#include "KestioRendering/SoundtrackFile.h"

#include <KestioDomain/DemoTake.h>
#include <KestioDomain/EditTimeline.h>

#include <QImage>

#include <cstring>

namespace kestio {

namespace {

// One finished frame at a size, opaque, as an image that may share the source's pixels.
QImage composeAt(const MovieFrames &frames, const VideoFrame &source, Ticks outputTime, QSize size)
{
    const QImage in(source.bytes.data(),
                    source.width,
                    source.height,
                    source.stride,
                    QImage::Format_RGB32);
    QImage out = frames.frame(in, secondsFromTicks(outputTime), size);
    // The composed canvas is opaque, where premultiplied pixels are already RGB32 ones
    // and are used as they are. convertToFormat would hand the rows to Qt's own thread
    // pool and wait for it.
    bool opaque = out.format() == QImage::Format_ARGB32_Premultiplied;
    const int outWidth = out.width();
    for (int y = 0; opaque && y < out.height(); ++y) {
        const auto *pixels = reinterpret_cast<const QRgb *>(out.constScanLine(y));
        QRgb all = 0xffffffffU;
        for (int x = 0; x < outWidth; ++x) {
            all &= pixels[x];
        }
        opaque = qAlpha(all) == 255;
    }
    if (!opaque && out.format() != QImage::Format_RGB32 && out.format() != QImage::Format_ARGB32) {
        out = out.convertToFormat(QImage::Format_RGB32);
    }
    return out;
}

// Source frames reach the compositor as QImage views of the decoded bytes (BGRA in memory
// is Format_RGB32 on little-endian machines); the finished QImage is copied back out.
VideoComposition compositorFrames(std::shared_ptr<const MovieFrames> frames, int width, int height)
{
    VideoComposition effects;
    effects.renderWidth = width;
    effects.renderHeight = height;
    effects.layout = PixelLayout::Bgra;
    effects.composeImage = [frames, width, height](const VideoFrame &source, Ticks outputTime) {
        return composeAt(*frames, source, outputTime, QSize(width, height));
    };
    effects.composeImageAt = [frames](const VideoFrame &source, Ticks outputTime, QSize size) {
        return composeAt(*frames, source, outputTime, size);
    };
    effects.compose = [composeImage = effects.composeImage, width, height](const VideoFrame &source,
                                                                           Ticks outputTime) {
        const QImage out = composeImage(source, outputTime);
        VideoFrame frame = VideoFrame::allocate(width, height, PixelLayout::Bgra);
        const int rows = std::min(height, out.height());
        const auto rowBytes = static_cast<std::size_t>(std::min(width, out.width())) * 4;
        for (int y = 0; y < rows; ++y) {
            std::memcpy(frame.row(y), out.constScanLine(y), rowBytes);
        }
        return frame;
    };
    return effects;
}

} // namespace

RenderedMovie RenderedMovie::build(const DemoTake &take,
                                   const EditTimeline &timeline,
                                   const Checkpoint &checkpoint)
{
    std::vector<KeptClip> clips;
    clips.reserve(timeline.segments().size());
    for (const EditTimeline::Clip &clip : timeline.segments()) {
        clips.push_back({clip.source.lower,
                         clip.source.upper,
                         clip.output.lower,
                         clip.output.upper,
                         clip.factor()});
    }
    MovieAssembly assembly = MovieAssembly::assemble(take.url,
                                                     clips,
                                                     timeline.originalAudio(),
                                                     timeline.backgroundMusicURL(),
                                                     std::nullopt,
                                                     checkpoint);
    auto frames = std::make_shared<const MovieFrames>(take, timeline);
    std::shared_ptr<SoundtrackFile> soundtrack =
        SoundtrackFile::record(timeline.soundtrack(), checkpoint);
    if (soundtrack) {
        assembly.attachSoundEffects(soundtrack->url());
    }
    const QSize size = frames->outputSize(
        QSize(assembly.asset.video.displayWidth(), assembly.asset.video.displayHeight()));

    RenderedMovie movie;
    movie.videoWidth = size.width();
    movie.videoHeight = size.height();
    movie.sourceURL = take.url;
    movie.asset = std::move(assembly.asset);
    movie.effects = compositorFrames(frames, size.width(), size.height());
    movie.frames = std::move(frames);
    movie.soundtrack = std::move(soundtrack);
    movie.audioPlan = assembly.audioPlan;
    return movie;
}

} // namespace kestio
