#pragma once

// FFmpeg's C handles owned by unique_ptr, and the library's error texts. Only the media
// layer's .cpp files include this.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>

#include <libavfilter/avfilter.h>
}

#include <KestioMedia/MediaError.h>
#include <KestioMedia/MediaTime.h>

#include <memory>
#include <string>

namespace kestio::ffmpeg {

struct InputCloser
{
    void operator()(AVFormatContext *c) const { avformat_close_input(&c); }
};
struct CodecFreer
{
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct FrameFreer
{
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct PacketFreer
{
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
struct ScaleFreer
{
    void operator()(SwsContext *s) const { sws_freeContext(s); }
};
struct ResampleFreer
{
    void operator()(SwrContext *s) const { swr_free(&s); }
};
struct GraphFreer
{
    void operator()(AVFilterGraph *g) const { avfilter_graph_free(&g); }
};

using Input = std::unique_ptr<AVFormatContext, InputCloser>;
using Codec = std::unique_ptr<AVCodecContext, CodecFreer>;
using Frame = std::unique_ptr<AVFrame, FrameFreer>;
using Packet = std::unique_ptr<AVPacket, PacketFreer>;
using Scale = std::unique_ptr<SwsContext, ScaleFreer>;
using Resample = std::unique_ptr<SwrContext, ResampleFreer>;
using Graph = std::unique_ptr<AVFilterGraph, GraphFreer>;

std::string errorText(int code);

// Throws MediaError "<what>: <FFmpeg's text>" when code is negative; returns it otherwise.
int check(int code, const std::string &what);

// The program keeps no log: FFmpeg's messages are switched off on first use.
void silenceLibraryLog();

Frame makeFrame();
Packet makePacket();

// Opens a file for reading and reads its stream information.
Input openInput(const std::string &path);

// Opens a decoder for one stream of an opened input.
Codec openDecoder(AVFormatContext *input, int streamIndex, int threads);

// A timestamp in a stream's time base as ticks, halves away from zero.
Ticks toTicks(std::int64_t value, AVRational timeBase);

// Whether pts (in timeBase) lies at or before t ticks, compared exactly.
bool atOrBefore(std::int64_t pts, AVRational timeBase, Ticks t);

// The clockwise turn (0, 90, 180 or 270 degrees) that shows a stream's picture upright.
int rotationOf(const AVStream *stream);

} // namespace kestio::ffmpeg
