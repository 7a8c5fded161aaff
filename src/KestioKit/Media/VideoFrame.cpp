#include "KestioMedia/VideoFrame.h"

namespace kestio {

VideoFrame VideoFrame::allocate(int width, int height, PixelLayout layout)
{
    VideoFrame frame;
    frame.width = width;
    frame.height = height;
    frame.stride = width * 4;
    frame.layout = layout;
    frame.bytes.resize(static_cast<std::size_t>(frame.stride) * static_cast<std::size_t>(height));
    return frame;
}

} // namespace kestio
