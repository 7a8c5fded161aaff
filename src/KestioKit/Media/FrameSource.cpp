#include "KestioMedia/FrameSource.h"

#include "FfmpegSupport.h"

#include <cstring>
#include <deque>
#include <memory>
#include <optional>

namespace kestio {

namespace {

// A jump further ahead than this is cheaper by seeking than by decoding through.
constexpr Ticks kSeekAheadTicks = 3 * kTicksPerSecond;

std::int64_t timestampOf(const AVFrame *frame)
{
    return frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp
                                                          : frame->pts;
}

VideoFrame rotated(const VideoFrame &in, int rotation)
{
    const bool quarter = rotation % 180 != 0;
    VideoFrame out = VideoFrame::allocate(quarter ? in.height : in.width,
                                          quarter ? in.width : in.height,
                                          in.layout);
    for (int y = 0; y < in.height; ++y) {
        const auto *src = reinterpret_cast<const std::uint32_t *>(in.row(y));
        for (int x = 0; x < in.width; ++x) {
            int dx = x;
            int dy = y;
            if (rotation == 90) {
                dx = in.height - 1 - y;
                dy = x;
            } else if (rotation == 180) {
                dx = in.width - 1 - x;
                dy = in.height - 1 - y;
            } else if (rotation == 270) {
                dx = y;
                dy = in.width - 1 - x;
            }
            reinterpret_cast<std::uint32_t *>(out.row(dy))[dx] = src[x];
        }
    }
    return out;
}

// The picture in 8-bit RGBA or BGRA, upright. `scale` is the caller's converter, kept
// between calls.
void convertPicture(const AVFrame *frame,
                    PixelLayout layout,
                    int rotation,
                    ffmpeg::Scale &scale,
                    VideoFrame &picture)
{
    const AVPixelFormat target = layout == PixelLayout::Bgra ? AV_PIX_FMT_BGRA : AV_PIX_FMT_RGBA;
    scale.reset(sws_getCachedContext(scale.release(),
                                     frame->width,
                                     frame->height,
                                     static_cast<AVPixelFormat>(frame->format),
                                     frame->width,
                                     frame->height,
                                     target,
                                     SWS_BICUBIC,
                                     nullptr,
                                     nullptr,
                                     nullptr));
    if (!scale) {
        throw MediaError("cannot convert the video frame");
    }
    const int colorspace =
        frame->colorspace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : frame->colorspace;
    sws_setColorspaceDetails(scale.get(),
                             sws_getCoefficients(colorspace),
                             frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0,
                             sws_getCoefficients(SWS_CS_DEFAULT),
                             1,
                             0,
                             1 << 16,
                             1 << 16);
    // Storage of the same size is written over as it is: no zeroing, no fresh pages.
    if (!picture.isAllocated(frame->width, frame->height, layout)) {
        picture = VideoFrame::allocate(frame->width, frame->height, layout);
    }
    std::uint8_t *planes[4] = {picture.bytes.data(), nullptr, nullptr, nullptr};
    int strides[4] = {picture.stride, 0, 0, 0};
    sws_scale(scale.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
    if (rotation != 0) {
        picture = rotated(picture, rotation);
    }
}

} // namespace

struct DecodedFrame::Data
{
    ffmpeg::Frame frame = ffmpeg::makeFrame();
    PixelLayout layout = PixelLayout::Bgra;
    int rotation = 0;
};

VideoFrame DecodedFrame::convert() const
{
    VideoFrame picture;
    convertInto(picture);
    return picture;
}

void DecodedFrame::convertInto(VideoFrame &picture) const
{
    if (!m_data) {
        picture = {};
        return;
    }
    thread_local ffmpeg::Scale scale;
    convertPicture(m_data->frame.get(), m_data->layout, m_data->rotation, scale, picture);
}

struct FrameSource::Impl
{
    std::optional<MovieComposition> composition;
    VideoTrack track;
    PixelLayout layout = PixelLayout::Bgra;
    ffmpeg::Input input;
    ffmpeg::Codec decoder;
    ffmpeg::Packet packet = ffmpeg::makePacket();
    ffmpeg::Frame current = ffmpeg::makeFrame();
    ffmpeg::Frame lookahead = ffmpeg::makeFrame();
    bool hasCurrent = false;
    bool hasLookahead = false;
    bool readEnded = false;
    bool decodeEnded = false;
    bool seeked = false;
    bool firstSinceSeek = false; // current is the first frame decoded after the last seek
    int seeks = 0;
    Ticks seekTarget = 0;
    // The frames made current since the last seek, oldest first, the newest being `current`,
    // kept within `recentBudget` bytes so that going back among them needs no seek.
    std::deque<ffmpeg::Frame> recent;
    std::size_t recentBytes = 0;
    std::size_t recentBudget = 0;
    bool recentFromSeek = false;       // recent.front() is the first frame after the last seek
    std::optional<std::size_t> replay; // the entry of `recent` shown instead of `current`
    ffmpeg::Scale scale;
    VideoFrame converted;
    std::optional<std::int64_t> convertedPts;
    AVRational timeBase{1, 1};

    Impl(const MovieSource &source,
         const VideoTrack &videoTrack,
         PixelLayout pixelLayout,
         int decoderThreads)
        : track(videoTrack)
        , layout(pixelLayout)
    {
        input = ffmpeg::openInput(source.path.string());
        if (track.streamIndex < 0 || track.streamIndex >= static_cast<int>(input->nb_streams)) {
            throw MediaError("no such video track in " + source.path.string());
        }
        for (unsigned i = 0; i < input->nb_streams; ++i) {
            input->streams[i]->discard =
                static_cast<int>(i) == track.streamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        }
        timeBase = input->streams[track.streamIndex]->time_base;
        decoder = ffmpeg::openDecoder(input.get(), track.streamIndex, decoderThreads);
    }

    // Decodes the next frame into `lookahead`; false at the end of the track.
    bool decodeNext()
    {
        while (!decodeEnded) {
            const int received = avcodec_receive_frame(decoder.get(), lookahead.get());
            if (received == 0) {
                if (timestampOf(lookahead.get()) == AV_NOPTS_VALUE) {
                    av_frame_unref(lookahead.get());
                    continue;
                }
                return true;
            }
            if (received == AVERROR_EOF) {
                decodeEnded = true;
                break;
            }
            if (received != AVERROR(EAGAIN)) {
                ffmpeg::check(received, "cannot decode video");
            }
            if (readEnded) {
                decodeEnded = true; // the flush was sent and produced nothing more
                break;
            }
            const int read = av_read_frame(input.get(), packet.get());
            if (read == AVERROR_EOF) {
                readEnded = true;
                ffmpeg::check(avcodec_send_packet(decoder.get(), nullptr),
                              "cannot flush the decoder");
                readEnded = true;
                continue;
            }
            ffmpeg::check(read, "cannot read video");
            if (packet->stream_index == track.streamIndex) {
                const int sent = avcodec_send_packet(decoder.get(), packet.get());
                av_packet_unref(packet.get());
                if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
                    ffmpeg::check(sent, "cannot decode video");
                }
            } else {
                av_packet_unref(packet.get());
            }
        }
        return false;
    }

    void seek(Ticks t)
    {
        const std::int64_t target =
            av_rescale_q_rnd(t,
                             AVRational{1, static_cast<int>(kTicksPerSecond)},
                             timeBase,
                             AV_ROUND_DOWN);
        ++seeks;
        seekTarget = t;
        if (av_seek_frame(input.get(), track.streamIndex, target, AVSEEK_FLAG_BACKWARD) < 0) {
            ffmpeg::check(av_seek_frame(input.get(),
                                        track.streamIndex,
                                        target,
                                        AVSEEK_FLAG_ANY | AVSEEK_FLAG_BACKWARD),
                          "cannot seek");
        }
        avcodec_flush_buffers(decoder.get());
        av_frame_unref(current.get());
        av_frame_unref(lookahead.get());
        hasCurrent = false;
        hasLookahead = false;
        readEnded = false;
        decodeEnded = false;
        seeked = true;
        firstSinceSeek = false;
        forgetRecent();
        recentFromSeek = true;
    }

    static std::size_t bytesOf(const AVFrame *frame)
    {
        std::size_t bytes = 0;
        for (const AVBufferRef *buffer : frame->buf) {
            if (buffer != nullptr) {
                bytes += buffer->size;
            }
        }
        return bytes;
    }

    void forgetRecent()
    {
        recent.clear();
        recentBytes = 0;
        recentFromSeek = false;
        replay.reset();
    }

    // Called with each frame that becomes current, in decoding order.
    void remember()
    {
        if (recentBudget == 0) {
            return;
        }
        ffmpeg::Frame kept = ffmpeg::makeFrame();
        if (av_frame_ref(kept.get(), current.get()) < 0) {
            forgetRecent(); // the row would have a gap; start again from the next frame
            return;
        }
        recentBytes += bytesOf(kept.get());
        recent.push_back(std::move(kept));
        while (recent.size() > 1 && recentBytes > recentBudget) {
            recentBytes -= bytesOf(recent.front().get());
            recent.pop_front();
            recentFromSeek = false;
        }
    }

    // Shows a remembered frame for a time before the current one; false when t lies
    // before all of them (a seek is needed).
    bool replayFor(Ticks t)
    {
        if (recent.size() < 2 || before(current.get(), t)) {
            return false;
        }
        for (std::size_t i = recent.size() - 1; i-- > 0;) {
            if (before(recent[i].get(), t)) {
                replay = i;
                return true;
            }
        }
        // The first frame after a seek stands in for the times between the seek and it.
        if (recentFromSeek && t >= seekTarget) {
            replay = 0;
            return true;
        }
        return false;
    }

    const AVFrame *shown() const { return replay ? recent[*replay].get() : current.get(); }

    bool before(const AVFrame *frame, Ticks t) const
    {
        return ffmpeg::atOrBefore(timestampOf(frame), timeBase, t);
    }

    void advance(Ticks t)
    {
        replay.reset();
        if (replayFor(t)) {
            return;
        }
        // A time before the current frame needs a seek, unless the current frame is the
        // first after a seek to that time or earlier (it then stands in for earlier times).
        const bool jumpBack =
            hasCurrent && !before(current.get(), t) && (t < seekTarget || !firstSinceSeek);
        const bool jumpAhead =
            hasCurrent
            && t - ffmpeg::toTicks(timestampOf(current.get()), timeBase) > kSeekAheadTicks;
        if (!seeked || jumpBack || jumpAhead) {
            seek(t);
        }
        for (;;) {
            if (!hasLookahead) {
                hasLookahead = decodeNext();
                if (!hasLookahead) {
                    break;
                }
            }
            // The first frame stands in for times before it.
            if (!hasCurrent || before(lookahead.get(), t)) {
                firstSinceSeek = !hasCurrent;
                std::swap(current, lookahead);
                av_frame_unref(lookahead.get());
                hasCurrent = true;
                hasLookahead = false;
                remember();
                continue;
            }
            break;
        }
        if (!hasCurrent) {
            if (seeks == 1 || t <= track.range.start) {
                throw MediaError("the video track has no frames");
            }
            // A seek past the last frame: go back to the start of the last second.
            seek(std::max(track.range.start, t - kTicksPerSecond));
            recentFromSeek = false;
            for (;;) {
                if (!decodeNext()) {
                    break;
                }
                std::swap(current, lookahead);
                av_frame_unref(lookahead.get());
                hasCurrent = true;
                remember();
            }
            if (!hasCurrent) {
                throw MediaError("the video track has no frames");
            }
        }
    }

    const VideoFrame &convert()
    {
        const AVFrame *frame = shown();
        const std::int64_t pts = timestampOf(frame);
        if (convertedPts && *convertedPts == pts) {
            return converted;
        }
        convertPicture(frame, layout, track.rotation, scale, converted);
        convertedPts = pts;
        return converted;
    }
};

FrameSource::FrameSource(const MovieSource &source,
                         const VideoTrack &track,
                         PixelLayout layout,
                         int decoderThreads)
    : m_impl(std::make_unique<Impl>(source, track, layout, decoderThreads))
{}

FrameSource::FrameSource(const MovieComposition &composition,
                         PixelLayout layout,
                         int decoderThreads)
    : m_impl(std::make_unique<Impl>(composition.source, composition.video, layout, decoderThreads))
{
    m_impl->composition = composition;
}

FrameSource::~FrameSource() = default;

const VideoFrame &FrameSource::frameAt(Ticks sourceTime)
{
    m_impl->advance(sourceTime);
    return m_impl->convert();
}

std::optional<DecodedFrame> FrameSource::decodedOutputFrame(Ticks outputTime)
{
    if (!m_impl->composition) {
        return std::nullopt;
    }
    const auto sourceTime = m_impl->composition->sourceTime(outputTime);
    if (!sourceTime) {
        return std::nullopt;
    }
    m_impl->advance(*sourceTime);
    auto data = std::make_shared<DecodedFrame::Data>();
    ffmpeg::check(av_frame_ref(data->frame.get(), m_impl->shown()), "cannot keep the video frame");
    data->layout = m_impl->layout;
    data->rotation = m_impl->track.rotation;
    DecodedFrame decoded;
    decoded.m_data = std::move(data);
    return decoded;
}

const VideoFrame *FrameSource::outputFrame(Ticks outputTime)
{
    if (!m_impl->composition) {
        return nullptr;
    }
    const auto sourceTime = m_impl->composition->sourceTime(outputTime);
    if (!sourceTime) {
        return nullptr;
    }
    return &frameAt(*sourceTime);
}

Ticks FrameSource::framePts() const
{
    return m_impl->hasCurrent ? ffmpeg::toTicks(timestampOf(m_impl->shown()), m_impl->timeBase) : 0;
}

void FrameSource::keepRecentFrames(std::size_t bytes)
{
    m_impl->recentBudget = bytes;
    if (bytes == 0) {
        m_impl->forgetRecent();
    }
}

int FrameSource::seekCount() const
{
    return m_impl->seeks;
}

} // namespace kestio
