#include "KestioMedia/MovieWriter.h"

#include "FfmpegSupport.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kestio {

namespace {

struct OutputCloser
{
    void operator()(AVFormatContext *c) const
    {
        if (c->pb != nullptr && (c->oformat->flags & AVFMT_NOFILE) == 0) {
            avio_closep(&c->pb);
        }
        avformat_free_context(c);
    }
};

struct DictionaryFreer
{
    AVDictionary *dictionary = nullptr;
    ~DictionaryFreer() { av_dict_free(&dictionary); }
};

} // namespace

struct MovieWriter::Impl
{
    std::unique_ptr<AVFormatContext, OutputCloser> output;
    ffmpeg::Codec video;
    ffmpeg::Codec audio;
    AVStream *videoStream = nullptr;
    AVStream *audioStream = nullptr;
    ffmpeg::Frame yuv = ffmpeg::makeFrame();
    ffmpeg::Frame samples = ffmpeg::makeFrame();
    ffmpeg::Packet packet = ffmpeg::makePacket();
    VideoEncoding videoSettings;
    std::optional<AudioEncoding> audioSettings;
    std::vector<float> pendingAudio; // interleaved, less than one AAC frame
    std::int64_t videoFrames = 0;
    std::int64_t audioSamples = 0;
    bool headerWritten = false;
    bool finished = false;
    // With a time scale, each video packet waits for the next so it can carry its duration.
    ffmpeg::Packet heldVideo = ffmpeg::makePacket();
    bool holding = false;
    std::int64_t nextPts = 0;
    std::int64_t fragmentStart = 0; // where the fragment being filled began

    void writeVideoPacket(AVPacket *p)
    {
        if (videoSettings.timeScale <= 0) {
            ffmpeg::check(av_interleaved_write_frame(output.get(), p), "cannot write the movie");
            return;
        }
        if (holding) {
            heldVideo->duration = std::max<std::int64_t>(1, p->dts - heldVideo->dts);
            const std::int64_t end = heldVideo->dts + heldVideo->duration;
            ffmpeg::check(av_interleaved_write_frame(output.get(), heldVideo.get()),
                          "cannot write the movie");
            if (videoSettings.maxFragmentUnits > 0
                && end - fragmentStart >= videoSettings.maxFragmentUnits) {
                // Every sample written so far carries its exact duration, so the muxer
                // closes the fragment without guessing the last one. The muxer leaves it in
                // the I/O buffer, which a crash takes with it: flushed here.
                ffmpeg::check(av_write_frame(output.get(), nullptr), "cannot write the movie");
                avio_flush(output->pb);
                ffmpeg::check(output->pb->error, "cannot write the movie");
                fragmentStart = end;
            }
        }
        av_packet_move_ref(heldVideo.get(), p);
        holding = true;
    }

    void drain(AVCodecContext *codec, AVStream *stream)
    {
        for (;;) {
            const int received = avcodec_receive_packet(codec, packet.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
                return;
            }
            ffmpeg::check(received, "cannot encode");
            av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (stream == videoStream) {
                writeVideoPacket(packet.get());
                continue;
            }
            ffmpeg::check(av_interleaved_write_frame(output.get(), packet.get()),
                          "cannot write the movie");
        }
    }

    void encodeAudioFrame(const float *interleaved, int count)
    {
        const int channels = audioSettings->channels;
        ffmpeg::check(av_frame_make_writable(samples.get()), "cannot prepare audio");
        for (int c = 0; c < channels; ++c) {
            auto *plane = reinterpret_cast<float *>(samples->data[c]);
            for (int i = 0; i < audio->frame_size; ++i) {
                plane[i] =
                    i < count ? interleaved[static_cast<std::size_t>(i) * channels + c] : 0.0f;
            }
        }
        samples->nb_samples = audio->frame_size;
        samples->pts = audioSamples;
        audioSamples += audio->frame_size;
        ffmpeg::check(avcodec_send_frame(audio.get(), samples.get()), "cannot encode audio");
        drain(audio.get(), audioStream);
    }

    void checkSize(const YuvPicture &picture) const
    {
        if (picture.width != videoSettings.width || picture.height != videoSettings.height
            || picture.codedWidth != video->width || picture.codedHeight != video->height) {
            throw MediaError("a frame of the wrong size");
        }
    }

    void sendVideo(AVFrame *frame, std::int64_t pts)
    {
        if (videoSettings.timeScale > 0 && pts < nextPts) {
            throw MediaError("frame times must rise");
        }
        nextPts = pts + 1;
        frame->pts = pts;
        ++videoFrames;
        frame->color_primaries = AVCOL_PRI_BT709;
        frame->color_trc = AVCOL_TRC_BT709;
        frame->colorspace = AVCOL_SPC_BT709;
        frame->color_range = AVCOL_RANGE_MPEG;
        ffmpeg::check(avcodec_send_frame(video.get(), frame), "cannot encode video");
        drain(video.get(), videoStream);
    }
};

MovieWriter::MovieWriter(const std::filesystem::path &path,
                         const VideoEncoding &videoSettings,
                         std::optional<AudioEncoding> audioSettings)
    : m_impl(std::make_unique<Impl>())
{
    Impl &d = *m_impl;
    d.videoSettings = videoSettings;
    d.audioSettings = audioSettings;
    if (videoSettings.width <= 0 || videoSettings.height <= 0) {
        throw MediaError("cannot encode an empty picture");
    }
    ffmpeg::silenceLibraryLog();
    AVFormatContext *raw = nullptr;
    ffmpeg::check(avformat_alloc_output_context2(&raw, nullptr, "mp4", path.c_str()),
                  "cannot make an MP4");
    d.output.reset(raw);
    d.output->flags |= AVFMT_FLAG_BITEXACT; // no encoder tag in the file

    const AVCodec *h264 = avcodec_find_encoder_by_name("libx264");
    if (h264 == nullptr) {
        throw MediaError("no H.264 encoder");
    }
    d.video.reset(avcodec_alloc_context3(h264));
    AVCodecContext *v = d.video.get();
    v->width = videoSettings.width + (videoSettings.width & 1);
    v->height = videoSettings.height + (videoSettings.height & 1);
    v->pix_fmt = AV_PIX_FMT_YUV420P;
    v->time_base =
        videoSettings.timeScale > 0 ? AVRational{1, videoSettings.timeScale} : AVRational{1, 30};
    v->framerate = AVRational{30, 1};
    v->sample_aspect_ratio = AVRational{1, 1};
    v->color_primaries = AVCOL_PRI_BT709;
    v->color_trc = AVCOL_TRC_BT709;
    v->colorspace = AVCOL_SPC_BT709;
    v->color_range = AVCOL_RANGE_MPEG;
    v->thread_count = videoSettings.threads;
    v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(v->priv_data, "preset", videoSettings.preset.c_str(), 0);
    av_opt_set(v->priv_data, "profile", "high", 0);
    if (videoSettings.bitRate > 0) {
        v->bit_rate = videoSettings.bitRate;
    } else {
        av_opt_set_double(v->priv_data, "crf", videoSettings.crf, 0);
    }
    if (videoSettings.keyFrameInterval > 0) {
        // Scene cuts stay on: they only shorten the interval, and a frame where everything
        // changed costs the encoder half as much as a key frame than as a predicted one.
        v->gop_size = videoSettings.keyFrameInterval;
    }
    if (videoSettings.noBFrames) {
        v->max_b_frames = 0;
    }
    if (!videoSettings.tune.empty()) {
        av_opt_set(v->priv_data, "tune", videoSettings.tune.c_str(), 0);
    }
    if (videoSettings.frameThreads) {
        // Applied after the tune, which would turn sliced threads on.
        ffmpeg::check(av_opt_set(v->priv_data, "x264-params", "sliced-threads=0", 0),
                      "cannot set the encoder's threads");
    }
    ffmpeg::check(avcodec_open2(v, h264, nullptr), "cannot open the H.264 encoder");
    d.videoStream = avformat_new_stream(d.output.get(), nullptr);
    if (d.videoStream == nullptr) {
        throw MediaError("cannot add a video track");
    }
    ffmpeg::check(avcodec_parameters_from_context(d.videoStream->codecpar, v),
                  "cannot set up video");
    d.videoStream->time_base = v->time_base;
    d.videoStream->avg_frame_rate = v->framerate;
    d.videoStream->r_frame_rate = v->framerate;

    d.yuv->format = v->pix_fmt;
    d.yuv->width = v->width;
    d.yuv->height = v->height;
    ffmpeg::check(av_frame_get_buffer(d.yuv.get(), 0), "cannot allocate a picture");

    if (audioSettings) {
        const AVCodec *aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (aac == nullptr) {
            throw MediaError("no AAC encoder");
        }
        d.audio.reset(avcodec_alloc_context3(aac));
        AVCodecContext *a = d.audio.get();
        a->sample_fmt = AV_SAMPLE_FMT_FLTP;
        a->sample_rate = audioSettings->sampleRate;
        av_channel_layout_default(&a->ch_layout, audioSettings->channels);
        a->bit_rate = audioSettings->bitRate;
        a->time_base = AVRational{1, audioSettings->sampleRate};
        a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER | AV_CODEC_FLAG_BITEXACT;
        ffmpeg::check(avcodec_open2(a, aac, nullptr), "cannot open the AAC encoder");
        d.audioStream = avformat_new_stream(d.output.get(), nullptr);
        if (d.audioStream == nullptr) {
            throw MediaError("cannot add an audio track");
        }
        ffmpeg::check(avcodec_parameters_from_context(d.audioStream->codecpar, a),
                      "cannot set up audio");
        d.audioStream->time_base = a->time_base;
        d.samples->format = a->sample_fmt;
        d.samples->nb_samples = a->frame_size;
        d.samples->sample_rate = a->sample_rate;
        ffmpeg::check(av_channel_layout_copy(&d.samples->ch_layout, &a->ch_layout),
                      "cannot set up audio");
        ffmpeg::check(av_frame_get_buffer(d.samples.get(), 0), "cannot allocate audio");
    }

    ffmpeg::check(avio_open(&d.output->pb, path.c_str(), AVIO_FLAG_WRITE),
                  "cannot create " + path.string());
    DictionaryFreer options;
    av_dict_set(&options.dictionary,
                "movflags",
                videoSettings.fragmented ? "+frag_keyframe+empty_moov+default_base_moof"
                                         : "+faststart",
                0);
    ffmpeg::check(avformat_write_header(d.output.get(), &options.dictionary),
                  "cannot start the MP4");
    d.headerWritten = true;
}

MovieWriter::~MovieWriter() = default;

namespace {

// BGRA or RGBA to 4:2:0 with the BT.709 matrix in limited range, 16-bit fixed point. Chroma
// is taken from the mean of each 2 × 2 block. Written out because swscale's generic path
// costs several times as much and its BT.709 setup is easy to get wrong.
constexpr int kYR = 11966; // 0.2126 · 219/255 · 2^16
constexpr int kYG = 40254;
constexpr int kYB = 4064;
constexpr int kCbR = -6596;
constexpr int kCbG = -22189;
constexpr int kCbB = 28784;
constexpr int kCrR = 28784;
constexpr int kCrG = -26145;
constexpr int kCrB = -2639;

#if defined(__x86_64__)
#define KESTIO_AVX2 __attribute__((target("avx2"), always_inline)) inline

// Weights of bytes 0 and 2 of a pixel, as the two 16-bit halves of each 32-bit lane.
KESTIO_AVX2 __m256i pairWeights(bool rgba, int r, int b)
{
    return rgba ? _mm256_set1_epi32((b << 16) | (r & 0xffff))
                : _mm256_set1_epi32((r << 16) | (b & 0xffff));
}

// Bytes 0 and 2 (shift 0) or 1 and 3 (shift 8) of each pixel as 16-bit values.
KESTIO_AVX2 __m256i bytepairs(__m256i pixels, int shift)
{
    return _mm256_and_si256(_mm256_srli_epi32(pixels, shift), _mm256_set1_epi32(0x00ff00ff));
}

KESTIO_AVX2 __m256i lumaOf(__m256i pixels, __m256i rbWeights)
{
    const __m256i rb = _mm256_madd_epi16(bytepairs(pixels, 0), rbWeights);
    const __m256i g = _mm256_madd_epi16(bytepairs(pixels, 8), _mm256_set1_epi32(kYG / 2));
    const __m256i sum = _mm256_add_epi32(rb, _mm256_slli_epi32(g, 1));
    return _mm256_srli_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32((16 << 16) + (1 << 15))), 16);
}

// Sixteen 32-bit values in 0...255 to bytes, in order.
KESTIO_AVX2 __m128i packedBytes(__m256i first, __m256i second)
{
    const __m256i words = _mm256_packus_epi32(first, second);
    const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words, words),
                                                      _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    return _mm256_castsi256_si128(bytes);
}

// Channel sums of each 2 × 2 block of eight pixels of two rows, in the even 32-bit lanes.
KESTIO_AVX2 __m256i blockSums(__m256i upper, __m256i lower, int shift)
{
    const __m256i column = _mm256_add_epi16(bytepairs(upper, shift), bytepairs(lower, shift));
    return _mm256_add_epi16(column, _mm256_srli_epi64(column, 32));
}

KESTIO_AVX2 __m256i chromaOf(__m256i rb, __m256i g, __m256i rbWeights, int gWeight)
{
    const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(rb, rbWeights),
                                         _mm256_madd_epi16(g, _mm256_set1_epi32(gWeight & 0xffff)));
    return _mm256_srai_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32((128 << 18) + (1 << 17))), 18);
}

// Eight blocks' values from the even lanes of two registers, in order.
KESTIO_AVX2 __m256i evenLanes(__m256i first, __m256i second)
{
    const __m256i mixed = _mm256_blend_epi32(first, _mm256_slli_epi64(second, 32), 0xaa);
    return _mm256_permutevar8x32_epi32(mixed, _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
}

// Sixteen pixels of two rows at a time, exactly the fixed-point sums of the plain loop below:
// madd pairs bytes 0 and 2 of each pixel (B and R in some order) with their weights; G's
// luma weight, too large for a signed 16-bit lane, is applied as half of it, doubled.
// Returns the first pixel it did not convert.
__attribute__((target("avx2"))) int toYuv420Wide(const std::uint8_t *upper,
                                                 const std::uint8_t *lower,
                                                 int width,
                                                 bool rgba,
                                                 std::uint8_t *luma0,
                                                 std::uint8_t *luma1,
                                                 std::uint8_t *cb,
                                                 std::uint8_t *cr)
{
    const __m256i yRB = pairWeights(rgba, kYR, kYB);
    const __m256i cbRB = pairWeights(rgba, kCbR, kCbB);
    const __m256i crRB = pairWeights(rgba, kCrR, kCrB);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const auto load = [](const std::uint8_t *at) {
            return reinterpret_cast<const __m256i *>(at);
        };
        // A captured picture comes cold from the X server's memory: asking for each row's
        // line 512 pixels ahead takes a quarter of the time off a 4K frame.
        _mm_prefetch(reinterpret_cast<const char *>(upper + 4 * x + 2048), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char *>(lower + 4 * x + 2048), _MM_HINT_T0);
        const __m256i u0 = _mm256_loadu_si256(load(upper + 4 * x));
        const __m256i u1 = _mm256_loadu_si256(load(upper + 4 * x + 32));
        const __m256i l0 = _mm256_loadu_si256(load(lower + 4 * x));
        const __m256i l1 = _mm256_loadu_si256(load(lower + 4 * x + 32));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(luma0 + x),
                         packedBytes(lumaOf(u0, yRB), lumaOf(u1, yRB)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(luma1 + x),
                         packedBytes(lumaOf(l0, yRB), lumaOf(l1, yRB)));
        const __m256i rb0 = blockSums(u0, l0, 0);
        const __m256i g0 = blockSums(u0, l0, 8);
        const __m256i rb1 = blockSums(u1, l1, 0);
        const __m256i g1 = blockSums(u1, l1, 8);
        const __m128i both =
            packedBytes(evenLanes(chromaOf(rb0, g0, cbRB, kCbG), chromaOf(rb1, g1, cbRB, kCbG)),
                        evenLanes(chromaOf(rb0, g0, crRB, kCrG), chromaOf(rb1, g1, crRB, kCrG)));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(cb + x / 2), both);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(cr + x / 2), _mm_srli_si128(both, 8));
    }
    return x;
}

bool hasWideVectors()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#endif

// Rows [top, top + rows) of a picture `width` × `height`; `top` is even. Odd sides are
// padded by repeating the last column or row, so the padding does not show as a dark edge.
template<int R, int B>
void toYuv420(const std::uint8_t *pixels,
              int stride,
              int width,
              int height,
              int top,
              int rows,
              YuvPicture &out)
{
    constexpr int G = 1;
    const int cw = out.codedWidth;
    const int half = cw / 2;
    const int pairs = width / 2;
    const int end = std::min(top + rows, out.codedHeight);
    for (int y = top; y < end; y += 2) {
        const std::uint8_t *upper = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        const std::uint8_t *lower =
            pixels + static_cast<std::ptrdiff_t>(std::min(y + 1, height - 1)) * stride;
        std::uint8_t *luma0 = out.luma.data() + static_cast<std::size_t>(y) * cw;
        std::uint8_t *luma1 = luma0 + cw;
        std::uint8_t *cb = out.chromaB.data() + static_cast<std::size_t>(y / 2) * half;
        std::uint8_t *cr = out.chromaR.data() + static_cast<std::size_t>(y / 2) * half;
        int from = 0;
#if defined(__x86_64__)
        if (hasWideVectors()) {
            from = toYuv420Wide(upper, lower, width, R == 0, luma0, luma1, cb, cr);
        }
#endif
        for (int x = from; x < width; ++x) {
            const std::uint8_t *a = upper + 4 * x;
            const std::uint8_t *b = lower + 4 * x;
            luma0[x] = static_cast<std::uint8_t>(
                (kYR * a[R] + kYG * a[G] + kYB * a[B] + (16 << 16) + (1 << 15)) >> 16);
            luma1[x] = static_cast<std::uint8_t>(
                (kYR * b[R] + kYG * b[G] + kYB * b[B] + (16 << 16) + (1 << 15)) >> 16);
        }
        if (cw != width) {
            luma0[width] = luma0[width - 1];
            luma1[width] = luma1[width - 1];
        }
        // The last block of an odd width takes its right column twice.
        for (int x = from / 2; x < half; ++x) {
            const std::uint8_t *a = upper + 8 * x;
            const std::uint8_t *b = lower + 8 * x;
            const int next = x < pairs ? 4 : 0;
            const int r = a[R] + a[next + R] + b[R] + b[next + R];
            const int g = a[G] + a[next + G] + b[G] + b[next + G];
            const int bl = a[B] + a[next + B] + b[B] + b[next + B];
            cb[x] = static_cast<std::uint8_t>(
                (kCbR * r + kCbG * g + kCbB * bl + (128 << 18) + (1 << 17)) >> 18);
            cr[x] = static_cast<std::uint8_t>(
                (kCrR * r + kCrG * g + kCrB * bl + (128 << 18) + (1 << 17)) >> 18);
        }
    }
}

} // namespace

void YuvPicture::prepare(int frameWidth, int frameHeight)
{
    width = frameWidth;
    height = frameHeight;
    codedWidth = frameWidth + (frameWidth & 1);
    codedHeight = frameHeight + (frameHeight & 1);
    // Kept storage is reused as is: every byte is written by the conversion. The slack
    // past each plane lets the encoder's vector loads run over the end of the last row
    // when it reads the planes in place.
    constexpr std::size_t kSlack = 64;
    const std::size_t lumaBytes = static_cast<std::size_t>(codedWidth) * codedHeight;
    const std::size_t chromaBytes = static_cast<std::size_t>(codedWidth / 2) * (codedHeight / 2);
    luma.reserve(lumaBytes + kSlack);
    chromaB.reserve(chromaBytes + kSlack);
    chromaR.reserve(chromaBytes + kSlack);
    luma.resize(lumaBytes);
    chromaB.resize(chromaBytes);
    chromaR.resize(chromaBytes);
}

void YuvPicture::convertRows(const std::uint8_t *pixels,
                             int stride,
                             PixelLayout layout,
                             int top,
                             int rows)
{
    if (top < 0 || (top & 1) || rows <= 0 || top >= codedHeight) {
        throw MediaError("rows outside the picture");
    }
    if (layout == PixelLayout::Bgra) {
        toYuv420<2, 0>(pixels, stride, width, height, top, rows, *this);
    } else {
        toYuv420<0, 2>(pixels, stride, width, height, top, rows, *this);
    }
}

YuvPicture YuvPicture::convert(const VideoFrame &frame)
{
    if (frame.isEmpty()
        || frame.bytes.size() < static_cast<std::size_t>(frame.stride) * frame.height) {
        throw MediaError("an empty frame");
    }
    YuvPicture picture;
    picture.prepare(frame.width, frame.height);
    picture.convertRows(frame.bytes.data(), frame.stride, frame.layout, 0, picture.codedHeight);
    return picture;
}

void MovieWriter::writeVideo(const VideoFrame &frame)
{
    writeVideo(YuvPicture::convert(frame));
}

void MovieWriter::writeVideo(const YuvPicture &picture)
{
    writeVideo(picture, m_impl->videoFrames);
}

void MovieWriter::writeVideo(std::shared_ptr<const YuvPicture> picture)
{
    writeVideo(std::move(picture), m_impl->videoFrames);
}

void MovieWriter::writeVideo(std::shared_ptr<const YuvPicture> picture, std::int64_t pts)
{
    Impl &d = *m_impl;
    AVCodecContext *v = d.video.get();
    if (!picture) {
        throw MediaError("an empty frame");
    }
    d.checkSize(*picture);
    const ffmpeg::Frame borrowed = ffmpeg::makeFrame();
    borrowed->format = v->pix_fmt;
    borrowed->width = v->width;
    borrowed->height = v->height;
    std::uint8_t *planes[3] = {const_cast<std::uint8_t *>(picture->luma.data()),
                               const_cast<std::uint8_t *>(picture->chromaB.data()),
                               const_cast<std::uint8_t *>(picture->chromaR.data())};
    const std::size_t lumaBytes = picture->luma.size();
    // The buffer owns a reference to the picture for as long as the encoder holds it.
    auto *owner = new std::shared_ptr<const YuvPicture>(std::move(picture));
    borrowed->buf[0] = av_buffer_create(
        planes[0],
        lumaBytes,
        [](void *opaque, std::uint8_t *) {
            delete static_cast<std::shared_ptr<const YuvPicture> *>(opaque);
        },
        owner,
        AV_BUFFER_FLAG_READONLY);
    if (borrowed->buf[0] == nullptr) {
        delete owner;
        throw MediaError("cannot prepare a picture");
    }
    for (int p = 0; p < 3; ++p) {
        borrowed->data[p] = planes[p];
        borrowed->linesize[p] = p == 0 ? v->width : v->width / 2;
    }
    d.sendVideo(borrowed.get(), pts);
}

void MovieWriter::writeVideo(const YuvPicture &picture, std::int64_t pts)
{
    Impl &d = *m_impl;
    AVCodecContext *v = d.video.get();
    d.checkSize(picture);
    ffmpeg::check(av_frame_make_writable(d.yuv.get()), "cannot prepare a picture");
    const std::uint8_t *planes[3] = {picture.luma.data(),
                                     picture.chromaB.data(),
                                     picture.chromaR.data()};
    const int widths[3] = {v->width, v->width / 2, v->width / 2};
    const int heights[3] = {v->height, v->height / 2, v->height / 2};
    for (int p = 0; p < 3; ++p) {
        for (int y = 0; y < heights[p]; ++y) {
            std::memcpy(d.yuv->data[p] + static_cast<std::ptrdiff_t>(y) * d.yuv->linesize[p],
                        planes[p] + static_cast<std::size_t>(y) * widths[p],
                        static_cast<std::size_t>(widths[p]));
        }
    }
    d.sendVideo(d.yuv.get(), pts);
}

void MovieWriter::writeAudio(std::span<const float> interleaved)
{
    Impl &d = *m_impl;
    if (!d.audio) {
        return;
    }
    const auto channels = static_cast<std::size_t>(d.audioSettings->channels);
    const auto frameFloats = static_cast<std::size_t>(d.audio->frame_size) * channels;
    std::size_t used = 0;
    if (!d.pendingAudio.empty()) {
        const std::size_t take = std::min(frameFloats - d.pendingAudio.size(), interleaved.size());
        d.pendingAudio.insert(d.pendingAudio.end(),
                              interleaved.begin(),
                              interleaved.begin() + take);
        used = take;
        if (d.pendingAudio.size() == frameFloats) {
            d.encodeAudioFrame(d.pendingAudio.data(), d.audio->frame_size);
            d.pendingAudio.clear();
        }
    }
    while (interleaved.size() - used >= frameFloats) {
        d.encodeAudioFrame(interleaved.data() + used, d.audio->frame_size);
        used += frameFloats;
    }
    d.pendingAudio.insert(d.pendingAudio.end(), interleaved.begin() + used, interleaved.end());
}

void MovieWriter::finish()
{
    finish(m_impl->nextPts);
}

void MovieWriter::finish(std::int64_t endPts)
{
    Impl &d = *m_impl;
    if (d.finished) {
        return;
    }
    d.finished = true;
    if (d.audio) {
        if (!d.pendingAudio.empty()) {
            const auto channels = static_cast<std::size_t>(d.audioSettings->channels);
            d.encodeAudioFrame(d.pendingAudio.data(),
                               static_cast<int>(d.pendingAudio.size() / channels));
            d.pendingAudio.clear();
        }
        ffmpeg::check(avcodec_send_frame(d.audio.get(), nullptr), "cannot finish audio");
        d.drain(d.audio.get(), d.audioStream);
    }
    ffmpeg::check(avcodec_send_frame(d.video.get(), nullptr), "cannot finish video");
    d.drain(d.video.get(), d.videoStream);
    if (d.holding) {
        d.heldVideo->duration = std::max<std::int64_t>(1, endPts - d.heldVideo->pts);
        d.holding = false;
        ffmpeg::check(av_interleaved_write_frame(d.output.get(), d.heldVideo.get()),
                      "cannot write the movie");
    }
    ffmpeg::check(av_write_trailer(d.output.get()), "cannot finish the MP4");
    ffmpeg::check(avio_closep(&d.output->pb), "cannot close the MP4");
}

bool MovieWriter::canEncode()
{
    return avcodec_find_encoder_by_name("libx264") != nullptr
           && avcodec_find_encoder(AV_CODEC_ID_AAC) != nullptr;
}

int MovieWriter::encodedWidth() const
{
    return m_impl->video->width;
}

int MovieWriter::encodedHeight() const
{
    return m_impl->video->height;
}

std::int64_t MovieWriter::videoFramesWritten() const
{
    return m_impl->videoFrames;
}

} // namespace kestio
