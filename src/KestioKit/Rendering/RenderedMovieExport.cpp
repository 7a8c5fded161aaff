#include "KestioRendering/AnimatedGIF.h"
#include "KestioRendering/ComposeThreads.h"
#include "KestioRendering/MovieError.h"
#include "KestioRendering/ProjectOutput.h"
#include "KestioRendering/RecycledPool.h"
#include "KestioRendering/RenderedMovie.h"

#include <KestioDomain/Uuid.h>
#include <KestioFiles/FileIdentity.h>
#include <KestioFiles/FileOperations.h>
#include <KestioMedia/AudioMixer.h>
#include <KestioMedia/FramePipeline.h>
#include <KestioMedia/FrameScaler.h>
#include <KestioMedia/FrameSource.h>
#include <KestioMedia/MediaError.h>
#include <KestioMedia/MovieSource.h>
#include <KestioMedia/MovieWriter.h>
#include <KestioMedia/ThreadBudget.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace kestio {

namespace {

std::string lowerCased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return static_cast<char>(std::tolower(c));
    });
    return text;
}

std::filesystem::path resolved(const std::filesystem::path &path)
{
    std::error_code ec;
    const auto canonical = std::filesystem::weakly_canonical(std::filesystem::absolute(path), ec);
    return ec ? path.lexically_normal() : canonical;
}

// One file reached under two paths (a hard link, a bind mount) is still the source.
bool isSameFile(const std::filesystem::path &a, const std::filesystem::path &b)
{
    if (resolved(a) == resolved(b)) {
        return true;
    }
    try {
        return files::identityOf(a) == files::identityOf(b);
    } catch (const std::system_error &) {
        return false; // the destination does not exist yet
    }
}

// The temporary file of one export, made in a held folder (the output's, or the
// destination's own) and unnamed where the file system allows, so a crash leaves nothing
// behind; a named one is removed through the held folder when the export ends however it
// ends, so a folder swapped mid-export leaves nothing behind in either place.
class TemporaryFile
{
public:
    TemporaryFile(const std::filesystem::path &destination,
                  const std::string &extension,
                  const ProjectOutput *output)
        : m_output(output)
        , m_extension(extension)
    {
        if (output != nullptr) {
            m_temporary = output->createTemporary(extension);
        } else {
            m_folderPath = destination.parent_path();
            if (m_folderPath.empty()) {
                m_folderPath = ".";
            }
            m_folder = files::openDirectory(m_folderPath);
            if (std::optional<UniqueFd> unnamed = files::createUnnamedAt(m_folder.get())) {
                m_temporary.fd = std::move(*unnamed);
            } else {
                m_temporary.path = m_folderPath / hiddenName();
                m_temporary.fd =
                    files::createExclusiveAt(m_folder.get(), m_temporary.path.filename().string());
            }
        }
        // Writers reopen the file through its descriptor, never through the folder's path.
        m_writePath = "/proc/self/fd/" + std::to_string(m_temporary.fd.get());
    }
    ~TemporaryFile()
    {
        if (m_output != nullptr) {
            m_output->removeTemporary(m_temporary);
        } else if (!m_published && !m_temporary.path.empty()) {
            ::unlinkat(m_folder.get(), m_temporary.path.filename().c_str(), 0);
        }
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    const std::filesystem::path &writePath() const { return m_writePath; }

    void publish(const std::filesystem::path &destination)
    {
        if (m_output != nullptr) {
            m_output->publish(m_temporary);
            return;
        }
        // An existing destination is replaced, which only a rename does in one step: the
        // unnamed file is named just before.
        if (m_temporary.path.empty()) {
            const std::string name = hiddenName();
            files::linkUnnamedAt(m_temporary.fd.get(), m_folder.get(), name);
            m_temporary.path = m_folderPath / name;
        }
        // Same held folder, so renameat(2) replaces an existing destination in one step.
        if (::renameat(m_folder.get(),
                       m_temporary.path.filename().c_str(),
                       m_folder.get(),
                       destination.filename().c_str())
            != 0) {
            files::throwSystemError(errno, "rename");
        }
        m_published = true;
    }

private:
    std::string hiddenName() const
    {
        return ".kestio-" + Uuid::random().text() + "." + m_extension;
    }

    const ProjectOutput *m_output;
    std::string m_extension;
    std::filesystem::path m_folderPath;
    UniqueFd m_folder;
    ProjectOutput::Temporary m_temporary;
    std::filesystem::path m_writePath;
    bool m_published = false;
};

void check(const Checkpoint &checkpoint)
{
    if (checkpoint) {
        checkpoint();
    }
}

} // namespace

VideoComposition RenderedMovie::composition(ExportClarity clarity) const
{
    const Size target =
        pixelSize(clarity, Size{static_cast<double>(videoWidth), static_cast<double>(videoHeight)});
    const int width = static_cast<int>(target.width);
    const int height = static_cast<int>(target.height);
    if (width == videoWidth && height == videoHeight) {
        return effects;
    }
    VideoComposition scaled = effects;
    scaled.renderWidth = width;
    scaled.renderHeight = height;
    scaled.compose = [full = effects.compose, width, height](const VideoFrame &source, Ticks time) {
        return scaleFrame(full(source, time), width, height);
    };
    return scaled;
}

void RenderedMovie::exportMovie(const std::filesystem::path &destination,
                                ExportClarity clarity,
                                GIFPreviewDuration gifDuration,
                                const ProjectOutput *exclusiveOutput,
                                const Checkpoint &checkpoint,
                                const Progress &progress) const
{
    if (isSameFile(destination, sourceURL)) {
        throw MovieError::sourceDestination();
    }
    check(checkpoint);
    const bool gif = lowerCased(destination.extension().string()) == ".gif";
    try {
        TemporaryFile temporary(destination, gif ? "gif" : "mp4", exclusiveOutput);
        const VideoComposition c = composition(clarity);
        if (gif) {
            AnimatedGIF::write(asset, c, gifDuration, temporary.writePath(), checkpoint);
        } else {
            exportMP4(temporary.writePath(), c, checkpoint, progress);
        }
        check(checkpoint);
        temporary.publish(destination);
    } catch (const std::system_error &e) {
        // A full disk, a folder at the destination: the renderer's own failure, with the
        // cause for diagnostics.
        const MovieError failure = gif ? MovieError::cannotExportGif() : MovieError::cannotExport();
        throw failure.withDetail(files::causeOf(e));
    }
    if (progress) {
        progress(1.0);
    }
}

void RenderedMovie::exportMP4(const std::filesystem::path &path,
                              const VideoComposition &c,
                              const Checkpoint &checkpoint,
                              const Progress &progress) const
{
    if (!MovieWriter::canEncode() || c.renderWidth <= 0 || c.renderHeight <= 0 || !c.compose) {
        throw MovieError::cannotExport();
    }
    const std::vector<AudioInput> inputs = audioPlan.mixedInputs(asset);
    const bool hasAudio = !inputs.empty();
    // The mix is made beside the first frames; the muxer holds the few compressed video
    // packets that come before it.
    std::stop_source stopMixing;
    std::future<MixedAudio> mixing;
    if (hasAudio) {
        mixing = std::async(std::launch::async,
                            [&inputs, duration = asset.duration(), stop = stopMixing.get_token()] {
                                return mixAudio(inputs, duration, stop);
                            });
    }
    struct MixGuard
    {
        std::stop_source &stop;
        std::future<MixedAudio> &mixing;
        ~MixGuard()
        {
            if (mixing.valid()) {
                stop.request_stop();
                mixing.wait();
            }
        }
    } mixGuard{stopMixing, mixing};
    std::optional<MixedAudio> mix;
    const std::int64_t frameCount = asset.outputFrameCount();
    {
        const ThreadBudget budget = ThreadBudget::forThisProcess();
        VideoEncoding encoding{c.renderWidth, c.renderHeight};
        encoding.threads = budget.encoderThreads;
        MovieWriter writer(path,
                           encoding,
                           hasAudio ? std::optional<AudioEncoding>(AudioEncoding{}) : std::nullopt);
        FrameSource source(asset,
                           c.layout,
                           budget.decoderThreadsFor(asset.video.width, asset.video.height));
        FramePipeline::Options options;
        options.workers = budget.composeWorkers;
        options.startWorker = composeThreads();
        // A frame in flight is a decoded 4:2:0 source picture or its composed 4:2:0 result;
        // the RGBA pictures in between exist once per worker, not per frame.
        options.maxInFlight = FramePipeline::framesWithin(
            (static_cast<std::int64_t>(asset.video.width) * asset.video.height
             + static_cast<std::int64_t>(c.renderWidth) * c.renderHeight)
                * 3 / 2,
            options.workers);
        const std::int64_t samplesPerFrame = kMixSampleRate / kOutputFramesPerSecond;
        std::int64_t audioWritten = 0;
        auto writeAudioUpTo = [&](std::int64_t end, bool wait) {
            if (!hasAudio) {
                return;
            }
            if (!mix) {
                if (!wait
                    && mixing.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
                    return;
                }
                mix = mixing.get();
            }
            end = std::min(end, mix->frameCount());
            if (end > audioWritten) {
                writer.writeAudio(std::span<const float>(
                    mix->samples.data() + audioWritten * kMixChannels,
                    static_cast<std::size_t>(end - audioWritten) * kMixChannels));
                audioWritten = end;
            }
        };
        // Decoded frames and pictures the encoder is done with go back to the workers: a
        // 1080p export would otherwise fault in and zero some 11 MB of fresh pages per frame.
        const auto decodedFrames = RecycledPool<VideoFrame>::make();
        const auto pictures = RecycledPool<YuvPicture>::make();
        FramePipeline::runWith<DecodedFrame, std::shared_ptr<YuvPicture>>(
            frameCount,
            [&](std::int64_t k) {
                std::optional<DecodedFrame> frame = source.decodedOutputFrame(outputFrameTime(k));
                if (!frame) {
                    throw MovieError::invalidFile();
                }
                return *frame;
            },
            [&](std::int64_t k, DecodedFrame frame) {
                // Both conversions run on the workers: the decoding thread only decodes and
                // the encoder thread only feeds x264.
                const std::shared_ptr<VideoFrame> decoded = decodedFrames->take();
                frame.convertInto(*decoded);
                std::shared_ptr<YuvPicture> picture = pictures->take();
                if (c.composeImage) {
                    const QImage composed = c.composeImage(*decoded, outputFrameTime(k));
                    if (composed.width() == c.renderWidth && composed.height() == c.renderHeight) {
                        picture->prepare(composed.width(), composed.height());
                        picture->convertRows(composed.constBits(),
                                             static_cast<int>(composed.bytesPerLine()),
                                             PixelLayout::Bgra,
                                             0,
                                             picture->codedHeight);
                        return picture;
                    }
                }
                const VideoFrame composed = c.compose(*decoded, outputFrameTime(k));
                picture->prepare(composed.width, composed.height);
                picture->convertRows(composed.bytes.data(),
                                     composed.stride,
                                     composed.layout,
                                     0,
                                     picture->codedHeight);
                return picture;
            },
            [&](std::int64_t k, const std::shared_ptr<YuvPicture> &frame) {
                check(checkpoint);
                writer.writeVideo(frame);
                writeAudioUpTo((k + 1) * samplesPerFrame, false);
                if (progress) {
                    progress(static_cast<double>(k + 1) / static_cast<double>(frameCount + 1));
                }
            },
            options,
            {});
        writeAudioUpTo(std::numeric_limits<std::int64_t>::max(), true);
        writer.finish();
    }
    check(checkpoint);
    // The written file must be a playable H.264 movie, with AAC whenever there is audio.
    const MovieSource written = MovieSource::open(path);
    const bool hasLength = written.duration > 0;
    const bool hasH264 =
        !written.videoTracks.empty() && written.videoTracks.front().codecTag == "avc1";
    const bool hasAAC =
        !written.audioTracks.empty() && written.audioTracks.front().codecName == "aac";
    if (!hasLength || !hasH264 || (hasAudio && !hasAAC)) {
        throw MovieError::invalidFile();
    }
}

} // namespace kestio
