#include "KestioMedia/ExactFrameReader.h"

#include "FfmpegSupport.h"
#include "KestioMedia/VideoFrame.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <cmath>
#include <cstring>
#include <limits>

namespace kestio {

namespace {

__extension__ using Wide = __int128;

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
constexpr double kLargestSeconds = 1e9;

std::int64_t timestampOf(const AVFrame *frame)
{
    return frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp
                                                          : frame->pts;
}

// Turns a picture clockwise by a multiple of 90 degrees, pixel by pixel.
ExactFrame rotated(const ExactFrame &in, int rotation, int pixelBytes)
{
    const bool quarter = rotation % 180 != 0;
    ExactFrame out = in;
    out.width = quarter ? in.height : in.width;
    out.height = quarter ? in.width : in.height;
    out.stride = out.width * pixelBytes;
    out.bytes.assign(static_cast<std::size_t>(out.stride) * out.height, 0);
    for (int y = 0; y < in.height; ++y) {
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
            std::memcpy(out.bytes.data() + static_cast<std::size_t>(dy) * out.stride
                            + static_cast<std::size_t>(dx) * pixelBytes,
                        in.bytes.data() + static_cast<std::size_t>(y) * in.stride
                            + static_cast<std::size_t>(x) * pixelBytes,
                        static_cast<std::size_t>(pixelBytes));
        }
    }
    return out;
}

} // namespace

struct ExactFrameReader::Impl
{
    ffmpeg::Input input;
    ffmpeg::Codec decoder;
    ffmpeg::Packet packet = ffmpeg::makePacket();
    ffmpeg::Frame decoded = ffmpeg::makeFrame();
    ffmpeg::Frame kept = ffmpeg::makeFrame();
    ffmpeg::Scale scale;
    // The scaler's destination, padded as it needs; stills keep tight rows.
    PictureBytes converted;
    int streamIndex = -1;
    AVRational timeBase{1, 1};
    std::int64_t start = 0; // in the time base
    std::int64_t end = 0;
    int rotation = 0;
    AVColorSpace streamColorspace = AVCOL_SPC_UNSPECIFIED;
    AVColorRange streamRange = AVCOL_RANGE_UNSPECIFIED;

    explicit Impl(const std::filesystem::path &path)
    {
        input = ffmpeg::openInput(path.string());
        for (unsigned i = 0; i < input->nb_streams; ++i) {
            const AVStream *stream = input->streams[i];
            if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO
                && (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0) {
                streamIndex = static_cast<int>(i);
                break;
            }
        }
        if (streamIndex < 0) {
            throw MediaError("no video track in " + path.string());
        }
        for (unsigned i = 0; i < input->nb_streams; ++i) {
            input->streams[i]->discard =
                static_cast<int>(i) == streamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        }
        const AVStream *stream = input->streams[streamIndex];
        timeBase = stream->time_base;
        if (timeBase.num <= 0 || timeBase.den <= 0) {
            throw MediaError("the video track of " + path.string() + " has no time base");
        }
        start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
            end = start + stream->duration;
        } else if (input->duration != AV_NOPTS_VALUE && input->duration > 0) {
            const std::int64_t containerStart =
                input->start_time != AV_NOPTS_VALUE ? input->start_time : 0;
            end = av_rescale_q_rnd(containerStart + input->duration,
                                   AV_TIME_BASE_Q,
                                   timeBase,
                                   AV_ROUND_UP);
        } else {
            end = start;
        }
        rotation = ffmpeg::rotationOf(stream);
        streamColorspace = stream->codecpar->color_space;
        streamRange = stream->codecpar->color_range;
        decoder = ffmpeg::openDecoder(input.get(), streamIndex, 0);
    }

    // pts·num/den − (start·num/den + ns/10⁹), scaled by den·10⁹: its sign only.
    Wide againstTarget(std::int64_t pts, std::int64_t nanoseconds) const
    {
        const Wide perSecond = static_cast<Wide>(timeBase.num) * kNanosecondsPerSecond;
        return static_cast<Wide>(pts) * perSecond
               - (static_cast<Wide>(start) * perSecond
                  + static_cast<Wide>(nanoseconds) * timeBase.den);
    }

    void seekTo(std::int64_t timestamp)
    {
        if (av_seek_frame(input.get(), streamIndex, timestamp, AVSEEK_FLAG_BACKWARD) < 0) {
            ffmpeg::check(av_seek_frame(input.get(),
                                        streamIndex,
                                        timestamp,
                                        AVSEEK_FLAG_ANY | AVSEEK_FLAG_BACKWARD),
                          "cannot seek");
        }
        avcodec_flush_buffers(decoder.get());
    }

    // Decodes from the last seek; keeps the last frame from the start up to the target.
    // Returns whether one was kept, and sets `tooLate` when the first frame was already
    // past the target (the seek landed after it).
    bool decodeUpTo(std::int64_t nanoseconds, bool &tooLate)
    {
        av_frame_unref(kept.get());
        bool haveKept = false;
        bool firstSeen = false;
        bool readEnded = false;
        tooLate = false;
        for (;;) {
            const int received = avcodec_receive_frame(decoder.get(), decoded.get());
            if (received == 0) {
                const std::int64_t pts = timestampOf(decoded.get());
                if (pts == AV_NOPTS_VALUE || pts < start) {
                    av_frame_unref(decoded.get());
                    continue;
                }
                if (againstTarget(pts, nanoseconds) > 0) {
                    tooLate = !firstSeen;
                    av_frame_unref(decoded.get());
                    return haveKept;
                }
                firstSeen = true;
                av_frame_unref(kept.get());
                av_frame_move_ref(kept.get(), decoded.get());
                haveKept = true;
                continue;
            }
            if (received == AVERROR_EOF) {
                return haveKept;
            }
            if (received != AVERROR(EAGAIN)) {
                ffmpeg::check(received, "cannot decode video");
            }
            if (readEnded) {
                return haveKept;
            }
            const int read = av_read_frame(input.get(), packet.get());
            if (read == AVERROR_EOF) {
                readEnded = true;
                ffmpeg::check(avcodec_send_packet(decoder.get(), nullptr),
                              "cannot flush the decoder");
                continue;
            }
            ffmpeg::check(read, "cannot read video");
            if (packet->stream_index == streamIndex) {
                const int sent = avcodec_send_packet(decoder.get(), packet.get());
                if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
                    av_packet_unref(packet.get());
                    ffmpeg::check(sent, "cannot decode video");
                }
            }
            av_packet_unref(packet.get());
        }
    }

    ExactFrame convert(ExactFrameMode mode)
    {
        const AVFrame *frame = kept.get();
        const AVPixelFormat target =
            mode == ExactFrameMode::Rgb ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_GRAY8;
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
        AVColorSpace colorspace = frame->colorspace;
        if (colorspace == AVCOL_SPC_UNSPECIFIED) {
            colorspace = streamColorspace;
        }
        AVColorRange range = frame->color_range;
        if (range == AVCOL_RANGE_UNSPECIFIED) {
            range = streamRange;
        }
        const int coefficients =
            colorspace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : static_cast<int>(colorspace);
        sws_setColorspaceDetails(scale.get(),
                                 sws_getCoefficients(coefficients),
                                 range == AVCOL_RANGE_JPEG ? 1 : 0,
                                 sws_getCoefficients(SWS_CS_DEFAULT),
                                 1,
                                 0,
                                 1 << 16,
                                 1 << 16);
        const int pixelBytes = mode == ExactFrameMode::Rgb ? 3 : 1;
        ExactFrame picture;
        picture.mode = mode;
        picture.width = frame->width;
        picture.height = frame->height;
        picture.stride = frame->width * pixelBytes;
        const int paddedStride = alignedStride(picture.stride);
        converted.resize(static_cast<std::size_t>(paddedStride) * frame->height + kPictureSlack);
        std::uint8_t *planes[4] = {converted.data(), nullptr, nullptr, nullptr};
        int strides[4] = {paddedStride, 0, 0, 0};
        sws_scale(scale.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
        picture.bytes.resize(static_cast<std::size_t>(picture.stride) * frame->height);
        for (int y = 0; y < frame->height; ++y) {
            std::memcpy(picture.bytes.data() + static_cast<std::size_t>(y) * picture.stride,
                        converted.data() + static_cast<std::size_t>(y) * paddedStride,
                        static_cast<std::size_t>(picture.stride));
        }

        const std::int64_t offset = timestampOf(frame) - start;
        picture.offsetNumerator = offset * timeBase.num;
        picture.offsetDenominator = timeBase.den;
        picture.offsetSeconds =
            static_cast<double>(picture.offsetNumerator) / static_cast<double>(timeBase.den);
        return rotation == 0 ? picture : rotated(picture, rotation, pixelBytes);
    }
};

ExactFrameReader::ExactFrameReader(const std::filesystem::path &path)
    : m_impl(std::make_unique<Impl>(path))
{}

ExactFrameReader::~ExactFrameReader() = default;

std::int64_t ExactFrameReader::nanosecondsFromSeconds(double seconds)
{
    if (!std::isfinite(seconds) || std::fabs(seconds) > kLargestSeconds) {
        throw MediaError("the time is not a finite number of seconds in range");
    }
    if (seconds == 0) {
        return 0;
    }
    // seconds = mantissa · 2^exponent exactly; ns = mantissa · 10⁹ · 2^exponent, rounded.
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(seconds), &exponent);
    const auto mantissa = static_cast<std::int64_t>(std::ldexp(fraction, 53));
    exponent -= 53;
    Wide product = static_cast<Wide>(mantissa) * kNanosecondsPerSecond;
    if (exponent >= 0) {
        product <<= exponent;
    } else if (-exponent >= 120) {
        product = 0;
    } else {
        const int shift = -exponent;
        const Wide half = static_cast<Wide>(1) << (shift - 1);
        product = (product + half) >> shift; // halves away from zero (the value is positive)
    }
    const auto magnitude = static_cast<std::int64_t>(product);
    return seconds < 0 ? -magnitude : magnitude;
}

ExactFrame ExactFrameReader::frameAt(std::int64_t nanoseconds, ExactFrameMode mode)
{
    Impl &d = *m_impl;
    if (nanoseconds < 0) {
        throw MediaError("the time lies before the video track");
    }
    if (d.againstTarget(d.end, nanoseconds) <= 0) {
        throw MediaError("the time lies at or past the end of the video track");
    }
    // The target in the time base, rounded down: the seek lands on the keyframe at or
    // before it.
    const Wide scale = static_cast<Wide>(d.timeBase.num) * kNanosecondsPerSecond;
    const auto target = static_cast<std::int64_t>(
        d.start + static_cast<Wide>(nanoseconds) * d.timeBase.den / scale);
    d.seekTo(target);
    bool tooLate = false;
    bool found = d.decodeUpTo(nanoseconds, tooLate);
    if (!found && tooLate && target > d.start) {
        // The index put the seek after the target; decode from the track's start.
        d.seekTo(d.start);
        found = d.decodeUpTo(nanoseconds, tooLate);
    }
    if (!found) {
        throw MediaError("no video frame starts at or before the time");
    }
    return d.convert(mode);
}

} // namespace kestio
