#include "KestioMedia/VideoFrame.h"

namespace kestio {

namespace {

std::size_t paddedSize(int stride, int height)
{
    return static_cast<std::size_t>(stride) * static_cast<std::size_t>(height) + kPictureSlack;
}

} // namespace

bool VideoFrame::isAllocated(int frameWidth, int frameHeight, PixelLayout frameLayout) const
{
    return width == frameWidth && height == frameHeight && layout == frameLayout
           && stride == alignedStride(frameWidth * 4)
           && bytes.size() == paddedSize(stride, frameHeight);
}

VideoFrame VideoFrame::allocate(int width, int height, PixelLayout layout)
{
    VideoFrame frame;
    frame.width = width;
    frame.height = height;
    frame.stride = alignedStride(width * 4);
    frame.layout = layout;
    frame.bytes.resize(paddedSize(frame.stride, height));
    return frame;
}

} // namespace kestio
