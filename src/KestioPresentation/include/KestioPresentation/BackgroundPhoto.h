#pragma once

#include <KestioDomain/Failure.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace kestio {

// Why a background picture could not be made. The description is the text's key; the
// controller looks it up in the interface language.
class BackgroundPhotoError : public Failure
{
public:
    enum class Kind {
        // The file is no image, is damaged, or declares an absurd size.
        CorruptFile,
        // The picture could not be encoded.
        WriteUnknown,
    };

    explicit BackgroundPhotoError(Kind kind);

    Kind kind() const noexcept { return m_kind; }
    // The text's key, a Simplified Chinese text.
    static const char *key(Kind kind);

private:
    Kind m_kind;
};

// Turns an image file into the PNG pixels of a background picture. Stateless; any thread.
namespace BackgroundPhoto {

// The longest side a background picture keeps.
inline constexpr int kMaxPixelSize = 4096;
// Images declaring more pixels than this are refused before decoding.
inline constexpr std::int64_t kMaxDeclaredPixels = std::int64_t{1} << 28;

// The image upright (its orientation tag applied), scaled down to at most kMaxPixelSize
// on its long side, as PNG bytes. Throws BackgroundPhotoError.
std::vector<std::uint8_t> load(const std::filesystem::path &url);

} // namespace BackgroundPhoto

} // namespace kestio
