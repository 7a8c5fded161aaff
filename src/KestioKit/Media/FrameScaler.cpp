#include "KestioMedia/FrameScaler.h"

#include "FfmpegSupport.h"

#include <cstring>

namespace kestio {

VideoFrame scaleFrame(const VideoFrame &frame, int width, int height)
{
    if (width <= 0 || height <= 0 || frame.width <= 0 || frame.height <= 0
        || (width == frame.width && height == frame.height)) {
        return frame;
    }
    const AVPixelFormat format =
        frame.layout == PixelLayout::Bgra ? AV_PIX_FMT_BGRA : AV_PIX_FMT_RGBA;
    // One scaler per thread, rebuilt only when the sizes change: a movie keeps its sizes.
    thread_local ffmpeg::Scale scale;
    scale.reset(sws_getCachedContext(scale.release(),
                                     frame.width,
                                     frame.height,
                                     format,
                                     width,
                                     height,
                                     format,
                                     SWS_BICUBIC,
                                     nullptr,
                                     nullptr,
                                     nullptr));
    if (!scale) {
        throw MediaError("cannot scale the frame");
    }
    // The scaler reads whole blocks past a row's end too: a frame built by hand is first
    // copied into padded storage.
    VideoFrame padded;
    const VideoFrame *source = &frame;
    if (!frame.isAllocated(frame.width, frame.height, frame.layout)) {
        padded = VideoFrame::allocate(frame.width, frame.height, frame.layout);
        const auto rowBytes = static_cast<std::size_t>(frame.width) * 4;
        for (int y = 0; y < frame.height; ++y) {
            std::memcpy(padded.row(y), frame.row(y), rowBytes);
        }
        source = &padded;
    }
    VideoFrame out = VideoFrame::allocate(width, height, frame.layout);
    const std::uint8_t *src[4] = {source->bytes.data(), nullptr, nullptr, nullptr};
    const int srcStride[4] = {source->stride, 0, 0, 0};
    std::uint8_t *dst[4] = {out.bytes.data(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {out.stride, 0, 0, 0};
    sws_scale(scale.get(), src, srcStride, 0, frame.height, dst, dstStride);
    return out;
}

} // namespace kestio
