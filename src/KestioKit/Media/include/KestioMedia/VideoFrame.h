#pragma once

#include <cstdint>
#include <vector>

namespace kestio {

// Byte order of a 32-bit pixel in memory. Bgra matches QImage::Format_ARGB32 on
// little-endian machines, Rgba matches Format_RGBA8888.
enum class PixelLayout {
    Bgra,
    Rgba
};

// One picture crossing the media layer's interface: tightly owned bytes, rows of `stride`
// bytes, top row first, alpha opaque for decoded frames.
struct VideoFrame
{
    int width = 0;
    int height = 0;
    int stride = 0;
    PixelLayout layout = PixelLayout::Bgra;
    std::vector<std::uint8_t> bytes;

    bool isEmpty() const { return width <= 0 || height <= 0 || bytes.empty(); }
    const std::uint8_t *row(int y) const
    {
        return bytes.data() + static_cast<std::size_t>(y) * stride;
    }
    std::uint8_t *row(int y) { return bytes.data() + static_cast<std::size_t>(y) * stride; }

    static VideoFrame allocate(int width, int height, PixelLayout layout);
};

} // namespace kestio
