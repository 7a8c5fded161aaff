#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace kestio {

// Byte order of a 32-bit pixel in memory. Bgra matches QImage::Format_ARGB32 on
// little-endian machines, Rgba matches Format_RGBA8888.
enum class PixelLayout {
    Bgra,
    Rgba
};

// FFmpeg's vector code reads and writes whole blocks past the end of a row: every picture it
// touches starts on, and keeps its rows on, this boundary, and ends with this much slack.
inline constexpr std::size_t kPictureAlignment = 64;
inline constexpr std::size_t kPictureSlack = 64;

// The row length in bytes rounded up to kPictureAlignment.
constexpr int alignedStride(int rowBytes)
{
    constexpr int a = static_cast<int>(kPictureAlignment);
    return (rowBytes + a - 1) / a * a;
}

// Storage on kPictureAlignment boundaries.
template<typename T>
struct PictureAllocator
{
    using value_type = T;
    PictureAllocator() = default;
    template<typename U>
    PictureAllocator(const PictureAllocator<U> &)
    {}
    T *allocate(std::size_t n)
    {
        return static_cast<T *>(
            ::operator new (n * sizeof(T), std::align_val_t{kPictureAlignment}));
    }
    void deallocate(T *p, std::size_t) noexcept
    {
        ::operator delete (p, std::align_val_t{kPictureAlignment});
    }
    friend bool operator==(const PictureAllocator &, const PictureAllocator &) = default;
};

using PictureBytes = std::vector<std::uint8_t, PictureAllocator<std::uint8_t>>;

// One picture crossing the media layer's interface: owned bytes, rows of `stride` bytes, top
// row first, alpha opaque for decoded frames. `allocate` pads rows to kPictureAlignment and
// leaves kPictureSlack after the last row; `stride` may thus exceed `width * 4`.
struct VideoFrame
{
    int width = 0;
    int height = 0;
    int stride = 0;
    PixelLayout layout = PixelLayout::Bgra;
    PictureBytes bytes;

    bool isEmpty() const { return width <= 0 || height <= 0 || bytes.empty(); }
    const std::uint8_t *row(int y) const
    {
        return bytes.data() + static_cast<std::size_t>(y) * stride;
    }
    std::uint8_t *row(int y) { return bytes.data() + static_cast<std::size_t>(y) * stride; }
    // Whether the storage has the layout `allocate` gives a picture of this size.
    bool isAllocated(int frameWidth, int frameHeight, PixelLayout frameLayout) const;

    static VideoFrame allocate(int width, int height, PixelLayout layout);
};

} // namespace kestio
