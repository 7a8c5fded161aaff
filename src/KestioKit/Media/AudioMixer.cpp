#include "KestioMedia/AudioMixer.h"

#include "FfmpegSupport.h"
#include "KestioMedia/VideoFrame.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>

#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

#include <algorithm>
#include <cmath>
#include <string>

namespace kestio {

namespace {

__extension__ using Wide = __int128;

void append(std::vector<float> &out, const float *data, int frames)
{
    out.insert(out.end(), data, data + static_cast<std::size_t>(frames) * kMixChannels);
}

} // namespace

std::int64_t sampleIndex(Ticks time, int sampleRate)
{
    const Wide scaled = static_cast<Wide>(time) * sampleRate;
    const Wide half = kTicksPerSecond / 2;
    const Wide rounded =
        scaled >= 0 ? (scaled + half) / kTicksPerSecond : -((-scaled + half) / kTicksPerSecond);
    return static_cast<std::int64_t>(rounded);
}

std::vector<float> decodeAudio(const std::filesystem::path &path,
                               int streamIndex,
                               TickRange sourceRange,
                               const std::stop_token &stop)
{
    std::vector<float> out;
    if (sourceRange.isEmpty()) {
        return out;
    }
    ffmpeg::Input input = ffmpeg::openInput(path.string());
    if (streamIndex < 0 || streamIndex >= static_cast<int>(input->nb_streams)
        || input->streams[streamIndex]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) {
        throw MediaError("no such audio track in " + path.string());
    }
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        input->streams[i]->discard =
            static_cast<int>(i) == streamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    const AVRational timeBase = input->streams[streamIndex]->time_base;
    ffmpeg::Codec decoder = ffmpeg::openDecoder(input.get(), streamIndex, 1);
    const std::int64_t seekTarget =
        av_rescale_q_rnd(sourceRange.start,
                         AVRational{1, static_cast<int>(kTicksPerSecond)},
                         timeBase,
                         AV_ROUND_DOWN);
    av_seek_frame(input.get(), streamIndex, seekTarget, AVSEEK_FLAG_BACKWARD);

    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    AVChannelLayout monoLayout = AV_CHANNEL_LAYOUT_MONO;
    bool mono = false;
    ffmpeg::Resample resample;
    ffmpeg::Packet packet = ffmpeg::makePacket();
    ffmpeg::Frame frame = ffmpeg::makeFrame();
    const std::int64_t wantFirst = sampleIndex(sourceRange.start, kMixSampleRate);
    const std::int64_t wantEnd = sampleIndex(sourceRange.end, kMixSampleRate);
    std::int64_t firstSample = 0; // the 48 kHz index of out[0]
    bool started = false;
    std::vector<float> chunk;

    auto convert = [&](const AVFrame *in) {
        if (!resample) {
            // A mono track plays at full level on both sides (swresample would put it 3 dB
            // down), so it is resampled as mono and doubled here.
            mono = in->ch_layout.nb_channels == 1;
            SwrContext *raw = nullptr;
            ffmpeg::check(swr_alloc_set_opts2(&raw,
                                              mono ? &monoLayout : &stereo,
                                              AV_SAMPLE_FMT_FLT,
                                              kMixSampleRate,
                                              const_cast<AVChannelLayout *>(&in->ch_layout),
                                              static_cast<AVSampleFormat>(in->format),
                                              in->sample_rate,
                                              0,
                                              nullptr),
                          "cannot resample audio");
            resample.reset(raw);
            ffmpeg::check(swr_init(resample.get()), "cannot resample audio");
        }
        const int capacity =
            swr_get_out_samples(resample.get(), in != nullptr ? in->nb_samples : 0);
        if (capacity <= 0) {
            return;
        }
        // Slack after the samples for the resampler's vector stores.
        chunk.resize(static_cast<std::size_t>(capacity) * kMixChannels
                     + kPictureSlack / sizeof(float));
        auto *dst = reinterpret_cast<std::uint8_t *>(chunk.data());
        if (mono) {
            dst += static_cast<std::size_t>(capacity) * sizeof(float);
        }
        const int made = ffmpeg::check(
            swr_convert(resample.get(),
                        &dst,
                        capacity,
                        in != nullptr ? const_cast<const std::uint8_t **>(in->extended_data)
                                      : nullptr,
                        in != nullptr ? in->nb_samples : 0),
            "cannot resample audio");
        if (mono) {
            const float *m = chunk.data() + capacity;
            for (int i = 0; i < made; ++i) {
                chunk[static_cast<std::size_t>(i) * 2] = m[i];
                chunk[static_cast<std::size_t>(i) * 2 + 1] = m[i];
            }
        }
        append(out, chunk.data(), made);
    };

    bool readEnded = false;
    for (;;) {
        if (stop.stop_requested()) {
            return {};
        }
        const int received = avcodec_receive_frame(decoder.get(), frame.get());
        if (received == 0) {
            if (!started) {
                const std::int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE
                                             ? frame->best_effort_timestamp
                                             : frame->pts;
                const Ticks at = pts != AV_NOPTS_VALUE ? ffmpeg::toTicks(pts, timeBase) : 0;
                firstSample = sampleIndex(at, kMixSampleRate);
                started = true;
            }
            convert(frame.get());
            av_frame_unref(frame.get());
            if (firstSample + static_cast<std::int64_t>(out.size() / kMixChannels) >= wantEnd) {
                break;
            }
            continue;
        }
        if (received == AVERROR_EOF) {
            break;
        }
        if (received != AVERROR(EAGAIN)) {
            ffmpeg::check(received, "cannot decode audio");
        }
        if (readEnded) {
            break;
        }
        const int read = av_read_frame(input.get(), packet.get());
        if (read == AVERROR_EOF) {
            readEnded = true;
            avcodec_send_packet(decoder.get(), nullptr);
            continue;
        }
        ffmpeg::check(read, "cannot read audio");
        if (packet->stream_index == streamIndex) {
            const int sent = avcodec_send_packet(decoder.get(), packet.get());
            if (sent < 0 && sent != AVERROR_INVALIDDATA) {
                av_packet_unref(packet.get());
                ffmpeg::check(sent, "cannot decode audio");
            }
        }
        av_packet_unref(packet.get());
    }
    if (resample) {
        convert(nullptr);
    }
    // Cut to the wanted range; a file starting late leaves silence in front.
    std::vector<float> cut(static_cast<std::size_t>(std::max<std::int64_t>(wantEnd - wantFirst, 0))
                               * kMixChannels,
                           0.0f);
    const std::int64_t have = static_cast<std::int64_t>(out.size() / kMixChannels);
    std::int64_t lastFilled = 0;
    for (std::int64_t i = 0; i < wantEnd - wantFirst; ++i) {
        const std::int64_t from = wantFirst + i - firstSample;
        if (from < 0) {
            continue;
        }
        if (from >= have) {
            break;
        }
        cut[static_cast<std::size_t>(i) * 2] = out[static_cast<std::size_t>(from) * 2];
        cut[static_cast<std::size_t>(i) * 2 + 1] = out[static_cast<std::size_t>(from) * 2 + 1];
        lastFilled = i + 1;
    }
    cut.resize(static_cast<std::size_t>(lastFilled) * kMixChannels);
    return cut;
}

std::vector<float> changeTempo(const std::vector<float> &interleaved, double tempo)
{
    if (!(tempo > 0) || !std::isfinite(tempo)) {
        throw MediaError("invalid tempo");
    }
    if (interleaved.empty() || tempo == 1.0) {
        return interleaved;
    }
    ffmpeg::Graph graph(avfilter_graph_alloc());
    if (!graph) {
        throw MediaError("cannot make an audio filter graph");
    }
    AVFilterContext *source = nullptr;
    AVFilterContext *sink = nullptr;
    const std::string args =
        "time_base=1/48000:sample_rate=48000:sample_fmt=flt:channel_layout=stereo";
    ffmpeg::check(avfilter_graph_create_filter(&source,
                                               avfilter_get_by_name("abuffer"),
                                               "in",
                                               args.c_str(),
                                               nullptr,
                                               graph.get()),
                  "cannot make the tempo filter");
    ffmpeg::check(avfilter_graph_create_filter(&sink,
                                               avfilter_get_by_name("abuffersink"),
                                               "out",
                                               nullptr,
                                               nullptr,
                                               graph.get()),
                  "cannot make the tempo filter");
    // atempo takes 0.5…100 per instance: chain halves for slower speeds.
    AVFilterContext *previous = source;
    double remaining = tempo;
    int index = 0;
    for (;;) {
        const double step = remaining < 0.5 ? 0.5 : remaining;
        AVFilterContext *stage = nullptr;
        const std::string name = "tempo" + std::to_string(index++);
        const std::string tempoArg = "tempo=" + std::to_string(step);
        ffmpeg::check(avfilter_graph_create_filter(&stage,
                                                   avfilter_get_by_name("atempo"),
                                                   name.c_str(),
                                                   tempoArg.c_str(),
                                                   nullptr,
                                                   graph.get()),
                      "cannot make the tempo filter");
        ffmpeg::check(avfilter_link(previous, 0, stage, 0), "cannot link the tempo filter");
        previous = stage;
        if (step == remaining) {
            break;
        }
        remaining /= 0.5;
    }
    ffmpeg::check(avfilter_link(previous, 0, sink, 0), "cannot link the tempo filter");
    ffmpeg::check(avfilter_graph_config(graph.get(), nullptr), "cannot set up the tempo filter");

    std::vector<float> out;
    ffmpeg::Frame frame = ffmpeg::makeFrame();
    auto collect = [&] {
        for (;;) {
            const int got = av_buffersink_get_frame(sink, frame.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) {
                return;
            }
            ffmpeg::check(got, "cannot change the tempo");
            append(out, reinterpret_cast<const float *>(frame->data[0]), frame->nb_samples);
            av_frame_unref(frame.get());
        }
    };
    constexpr int kChunk = 4096;
    const std::int64_t total = static_cast<std::int64_t>(interleaved.size() / kMixChannels);
    for (std::int64_t at = 0; at < total; at += kChunk) {
        const int n = static_cast<int>(std::min<std::int64_t>(kChunk, total - at));
        ffmpeg::Frame in = ffmpeg::makeFrame();
        in->format = AV_SAMPLE_FMT_FLT;
        in->sample_rate = kMixSampleRate;
        in->nb_samples = n;
        in->pts = at;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        ffmpeg::check(av_channel_layout_copy(&in->ch_layout, &stereo), "cannot change the tempo");
        ffmpeg::check(av_frame_get_buffer(in.get(), 0), "cannot change the tempo");
        std::copy_n(interleaved.data() + at * kMixChannels,
                    static_cast<std::size_t>(n) * kMixChannels,
                    reinterpret_cast<float *>(in->data[0]));
        ffmpeg::check(av_buffersrc_add_frame(source, in.get()), "cannot change the tempo");
        collect();
    }
    ffmpeg::check(av_buffersrc_add_frame(source, nullptr), "cannot change the tempo");
    collect();
    return out;
}

MixedAudio
mixAudio(const std::vector<AudioInput> &inputs, Ticks duration, const std::stop_token &stop)
{
    MixedAudio mix;
    const std::int64_t length = std::max<std::int64_t>(sampleIndex(duration, kMixSampleRate), 0);
    mix.samples.assign(static_cast<std::size_t>(length) * kMixChannels, 0.0f);
    for (const AudioInput &input : inputs) {
        const auto level = static_cast<float>(input.level);
        for (const CompositionClip &piece : input.pieces) {
            if (stop.stop_requested()) {
                return mix;
            }
            if (piece.source.isEmpty() || piece.output.isEmpty()) {
                continue;
            }
            std::vector<float> sound =
                decodeAudio(input.path, input.streamIndex, piece.source, stop);
            if (piece.source.duration() != piece.output.duration()) {
                const double tempo = static_cast<double>(piece.source.duration())
                                     / static_cast<double>(piece.output.duration());
                sound = changeTempo(sound, tempo);
            }
            const std::int64_t start = sampleIndex(piece.output.start, kMixSampleRate);
            const std::int64_t end =
                std::min(sampleIndex(piece.output.end, kMixSampleRate), length);
            const std::int64_t count =
                std::min<std::int64_t>(end - start,
                                       static_cast<std::int64_t>(sound.size() / kMixChannels));
            float *dst =
                mix.samples.data()
                + static_cast<std::size_t>(std::max<std::int64_t>(start, 0)) * kMixChannels;
            for (std::int64_t i = 0; i < count * kMixChannels; ++i) {
                dst[i] += level * sound[static_cast<std::size_t>(i)];
            }
        }
    }
    return mix;
}

namespace {

constexpr Ticks kBlockLead = kTicksPerSecond / 10;

} // namespace

MixedAudio
mixAudioRange(const std::vector<AudioInput> &inputs, TickRange output, const std::stop_token &stop)
{
    MixedAudio mix;
    const std::int64_t first = sampleIndex(output.start, kMixSampleRate);
    const std::int64_t length =
        std::max<std::int64_t>(sampleIndex(output.end, kMixSampleRate) - first, 0);
    mix.samples.assign(static_cast<std::size_t>(length) * kMixChannels, 0.0f);
    for (const AudioInput &input : inputs) {
        const auto level = static_cast<float>(input.level);
        for (const CompositionClip &piece : input.pieces) {
            if (stop.stop_requested()) {
                return mix;
            }
            if (piece.source.isEmpty() || piece.output.isEmpty()) {
                continue;
            }
            const Ticks start = std::max(piece.output.start, output.start);
            const Ticks end = std::min(piece.output.end, output.end);
            if (start >= end) {
                continue;
            }
            // The source under [start, end) of this piece, at its tempo.
            const double tempo = static_cast<double>(piece.source.duration())
                                 / static_cast<double>(piece.output.duration());
            const auto sourceAt = [&](Ticks t) {
                return piece.source.start
                       + static_cast<Ticks>(
                           std::llround(static_cast<double>(t - piece.output.start) * tempo));
            };
            const TickRange source{sourceAt(start), std::min(sourceAt(end), piece.source.end)};
            // Decoding starts a little earlier and drops that lead: a decoder that just
            // seeked (AAC) needs a frame before the block to get its first samples right.
            const Ticks lead = std::min(kBlockLead, std::max<Ticks>(source.start, 0));
            std::vector<float> sound =
                decodeAudio(input.path, input.streamIndex, {source.start - lead, source.end}, stop);
            if (piece.source.duration() != piece.output.duration()) {
                sound = changeTempo(sound, tempo);
            }
            const auto dropped = std::min<std::size_t>(
                static_cast<std::size_t>(
                    sampleIndex(static_cast<Ticks>(std::llround(lead / tempo)), kMixSampleRate))
                    * kMixChannels,
                sound.size());
            sound.erase(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(dropped));
            const std::int64_t at = sampleIndex(start, kMixSampleRate) - first;
            const std::int64_t stopAt = std::min(sampleIndex(end, kMixSampleRate) - first, length);
            const std::int64_t count =
                std::min<std::int64_t>(stopAt - at,
                                       static_cast<std::int64_t>(sound.size() / kMixChannels));
            float *dst = mix.samples.data()
                         + static_cast<std::size_t>(std::max<std::int64_t>(at, 0)) * kMixChannels;
            for (std::int64_t i = 0; i < count * kMixChannels; ++i) {
                dst[i] += level * sound[static_cast<std::size_t>(i)];
            }
        }
    }
    return mix;
}

} // namespace kestio
