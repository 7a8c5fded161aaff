#include "KestioMedia/MovieSource.h"

#include "FfmpegSupport.h"

#include <string_view>

namespace kestio {

namespace {

std::string tagText(std::uint32_t tag)
{
    if (tag == 0) {
        return {};
    }
    std::string text;
    for (int i = 0; i < 4; ++i) {
        text.push_back(static_cast<char>((tag >> (8 * i)) & 0xff));
    }
    return text;
}

TickRange rangeOf(const AVFormatContext *input, const AVStream *stream)
{
    TickRange range;
    if (stream->start_time != AV_NOPTS_VALUE) {
        range.start = ffmpeg::toTicks(stream->start_time, stream->time_base);
    }
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        range.end = range.start + ffmpeg::toTicks(stream->duration, stream->time_base);
    } else if (input->duration != AV_NOPTS_VALUE && input->duration > 0) {
        const Ticks total = ffmpeg::toTicks(input->duration, AVRational{1, AV_TIME_BASE});
        Ticks containerStart = 0;
        if (input->start_time != AV_NOPTS_VALUE) {
            containerStart = ffmpeg::toTicks(input->start_time, AVRational{1, AV_TIME_BASE});
        }
        range.end = std::max(range.start, containerStart + total);
    } else {
        range.end = range.start;
    }
    return range;
}

// FFmpeg's picture demuxers: "image2", "image2pipe" and the per-format "<codec>_pipe" ones.
bool isPictureDemuxer(const AVInputFormat *format)
{
    if (format == nullptr || format->name == nullptr) {
        return false;
    }
    const std::string_view name(format->name);
    return name == "image2" || name == "image2pipe"
           || (name.size() > 5 && name.substr(name.size() - 5) == "_pipe");
}

} // namespace

MovieSource MovieSource::open(const std::filesystem::path &path)
{
    ffmpeg::Input input = ffmpeg::openInput(path.string());
    MovieSource source;
    source.path = path;
    source.stillPicture = isPictureDemuxer(input->iformat);
    if (input->duration != AV_NOPTS_VALUE && input->duration > 0) {
        source.duration = ffmpeg::toTicks(input->duration, AVRational{1, AV_TIME_BASE});
    }
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream *stream = input->streams[i];
        const AVCodecParameters *par = stream->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            if ((stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0) {
                continue; // cover art is not a track
            }
            VideoTrack track;
            track.streamIndex = static_cast<int>(i);
            track.width = par->width;
            track.height = par->height;
            track.rotation = ffmpeg::rotationOf(stream);
            track.range = rangeOf(input.get(), stream);
            track.codecName = avcodec_get_name(par->codec_id);
            track.codecTag = tagText(par->codec_tag);
            const AVRational rate =
                stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
            track.framesPerSecond = rate.den > 0 ? av_q2d(rate) : 0;
            source.videoTracks.push_back(track);
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            AudioTrack track;
            track.streamIndex = static_cast<int>(i);
            track.range = rangeOf(input.get(), stream);
            track.sampleRate = par->sample_rate;
            track.channels = par->ch_layout.nb_channels;
            track.codecName = avcodec_get_name(par->codec_id);
            track.codecTag = tagText(par->codec_tag);
            source.audioTracks.push_back(track);
        }
    }
    return source;
}

} // namespace kestio
