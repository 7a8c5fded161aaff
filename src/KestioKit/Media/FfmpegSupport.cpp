#include "FfmpegSupport.h"

extern "C" {
#include <libavutil/display.h>
}

#include <cmath>

namespace kestio::ffmpeg {

namespace {

__extension__ using Wide = __int128;

constexpr AVRational kTickBase{1, static_cast<int>(kTicksPerSecond)};

} // namespace

std::string errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(code, text, sizeof text) < 0) {
        return "error " + std::to_string(code);
    }
    return text;
}

int check(int code, const std::string &what)
{
    if (code < 0) {
        throw MediaError(what + ": " + errorText(code));
    }
    return code;
}

void silenceLibraryLog()
{
    static const bool silenced = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)silenced;
}

Frame makeFrame()
{
    Frame frame(av_frame_alloc());
    if (!frame) {
        throw MediaError("cannot allocate a frame");
    }
    return frame;
}

Packet makePacket()
{
    Packet packet(av_packet_alloc());
    if (!packet) {
        throw MediaError("cannot allocate a packet");
    }
    return packet;
}

Input openInput(const std::string &path)
{
    silenceLibraryLog();
    AVFormatContext *raw = nullptr;
    check(avformat_open_input(&raw, path.c_str(), nullptr, nullptr), "cannot open " + path);
    Input input(raw);
    check(avformat_find_stream_info(input.get(), nullptr), "cannot read the streams of " + path);
    return input;
}

Codec openDecoder(AVFormatContext *input, int streamIndex, int threads)
{
    const AVStream *stream = input->streams[streamIndex];
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr) {
        throw MediaError(std::string("no decoder for ")
                         + avcodec_get_name(stream->codecpar->codec_id));
    }
    Codec context(avcodec_alloc_context3(codec));
    if (!context) {
        throw MediaError("cannot allocate a decoder");
    }
    check(avcodec_parameters_to_context(context.get(), stream->codecpar),
          "cannot set up the decoder");
    context->pkt_timebase = stream->time_base;
    context->thread_count = threads;
    check(avcodec_open2(context.get(), codec, nullptr), "cannot open the decoder");
    return context;
}

Ticks toTicks(std::int64_t value, AVRational timeBase)
{
    return av_rescale_q_rnd(value,
                            timeBase,
                            kTickBase,
                            static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

bool atOrBefore(std::int64_t pts, AVRational timeBase, Ticks t)
{
    // pts·num/den ≤ t/600000, cross-multiplied so no rounding can move a frame across t.
    const Wide lhs = static_cast<Wide>(pts) * timeBase.num * kTicksPerSecond;
    const Wide rhs = static_cast<Wide>(t) * timeBase.den;
    return lhs <= rhs;
}

int rotationOf(const AVStream *stream)
{
    size_t size = 0;
    const std::uint8_t *matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (matrix == nullptr || size < 9 * sizeof(std::int32_t)) {
        return 0;
    }
    // The matrix turns counter-clockwise; a viewer turns the picture back.
    const double degrees = -av_display_rotation_get(reinterpret_cast<const std::int32_t *>(matrix));
    if (!std::isfinite(degrees)) {
        return 0;
    }
    long quarter = std::lround(degrees / 90.0) % 4;
    if (quarter < 0) {
        quarter += 4;
    }
    return static_cast<int>(quarter * 90);
}

} // namespace kestio::ffmpeg
