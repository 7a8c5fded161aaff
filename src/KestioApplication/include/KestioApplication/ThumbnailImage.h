#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace kestio {

// A still picture of a recording for its library card, independent of Qt Gui: pixels are
// 32-bit premultiplied ARGB words (QImage::Format_ARGB32_Premultiplied), row by row with
// no padding, shared and immutable so views can wrap them without copying.
struct ThumbnailImage
{
    int width = 0;
    int height = 0;
    std::shared_ptr<const std::vector<std::uint32_t>> pixels;
};

} // namespace kestio
