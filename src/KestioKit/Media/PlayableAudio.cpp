#include "FfmpegSupport.h"
#include "KestioMedia/AudioMixer.h"

#include <cerrno>

namespace kestio {

namespace {

// FFmpeg reports a failure to read as the system's error number and everything it makes of
// bad content as its own tags (AVERROR_INVALIDDATA, AVERROR_EOF, ...) or EINVAL.
bool isReadFailure(int code)
{
    for (const int error : {EIO, EACCES, EPERM, ENOENT, ENOMEM, EISDIR, ENXIO, ELOOP}) {
        if (code == AVERROR(error)) {
            return true;
        }
    }
    return false;
}

void throwIfReadFailure(int code, const std::string &what)
{
    if (code < 0 && isReadFailure(code)) {
        ffmpeg::check(code, what);
    }
}

bool hasLength(const AVFormatContext *input, const AVStream *stream)
{
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        return ffmpeg::toTicks(stream->duration, stream->time_base) > 0;
    }
    return input->duration != AV_NOPTS_VALUE && input->duration > 0;
}

// Feeds packets of one stream to the decoder until a frame comes out or the file ends.
bool onePacketDecodes(AVFormatContext *input, int streamIndex, AVCodecContext *decoder)
{
    ffmpeg::Packet packet = ffmpeg::makePacket();
    ffmpeg::Frame frame = ffmpeg::makeFrame();
    bool ended = false;
    while (!ended) {
        const int read = av_read_frame(input, packet.get());
        if (read < 0) {
            throwIfReadFailure(read, "cannot read " + std::string(input->url));
            ended = true;
            avcodec_send_packet(decoder, nullptr);
        } else if (packet->stream_index != streamIndex) {
            av_packet_unref(packet.get());
            continue;
        } else {
            const int sent = avcodec_send_packet(decoder, packet.get());
            av_packet_unref(packet.get());
            if (sent < 0 && sent != AVERROR(EAGAIN)) {
                return false;
            }
        }
        const int received = avcodec_receive_frame(decoder, frame.get());
        if (received >= 0) {
            return frame->nb_samples > 0;
        }
        if (received != AVERROR(EAGAIN)) {
            return false;
        }
    }
    return false;
}

} // namespace

AudioPlayability checkPlayableAudio(const std::filesystem::path &path)
{
    ffmpeg::silenceLibraryLog();
    const std::string name = std::filesystem::absolute(path).string();
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext *raw = nullptr;
    const int opened = avformat_open_input(&raw, name.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        throwIfReadFailure(opened, "cannot open " + name);
        return AudioPlayability::NotMedia;
    }
    ffmpeg::Input input(raw);
    const int probed = avformat_find_stream_info(input.get(), nullptr);
    if (probed < 0) {
        throwIfReadFailure(probed, "cannot read the streams of " + name);
        return AudioPlayability::NotMedia;
    }
    int streamIndex = -1;
    for (unsigned i = 0; i < input->nb_streams && streamIndex < 0; ++i) {
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            streamIndex = static_cast<int>(i);
        }
    }
    if (streamIndex < 0) {
        return AudioPlayability::NoAudioTrack;
    }
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        input->streams[i]->discard =
            static_cast<int>(i) == streamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    ffmpeg::Codec decoder;
    try {
        decoder = ffmpeg::openDecoder(input.get(), streamIndex, 1);
    } catch (const MediaError &) {
        return AudioPlayability::Undecodable;
    }
    if (!onePacketDecodes(input.get(), streamIndex, decoder.get())) {
        return AudioPlayability::Undecodable;
    }
    if (!hasLength(input.get(), input->streams[streamIndex])) {
        return AudioPlayability::NoDuration;
    }
    return AudioPlayability::Playable;
}

} // namespace kestio
