#pragma once

#include <KestioRendering/SoundtrackMix.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kestio {

// A mono 16-bit PCM WAV stream of a mix, handed out piece by piece: the 44-byte header,
// then one block of one second at a time. A one-pass reader owned by the task writing it.
class SoundtrackWave final
{
public:
    static constexpr std::size_t kHeaderBytes = 44;
    static constexpr std::uint64_t kBlockSamples = 44100;
    // The RIFF size field holds data + 36 in 32 bits.
    static constexpr std::uint64_t kMaximumDataBytes = 0xFFFFFFFFULL - 36;

    // Throws MovieError::cannotSoundtrack when the data do not fit the header's 32-bit sizes
    // (a little over 13.5 hours); the header never wraps.
    explicit SoundtrackWave(SoundtrackMix mix);

    // Throws MovieError::cannotSoundtrack above kMaximumDataBytes.
    static std::array<std::uint8_t, kHeaderBytes> header(std::uint64_t dataBytes);

    std::uint64_t dataBytes() const { return 2 * m_mix.sampleCount(); }

    // The header first, then each block's little-endian samples; std::nullopt once every
    // block has been handed out, and ever after.
    std::optional<std::vector<std::uint8_t>> next();

private:
    SoundtrackMix m_mix;
    std::uint64_t m_nextBlock = 0;
    bool m_headerDone = false;
};

} // namespace kestio
