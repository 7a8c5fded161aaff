#include "KestioRendering/SoundtrackWave.h"

#include "KestioRendering/MovieError.h"

#include <algorithm>
#include <cstring>

namespace kestio {

namespace {

void putText(std::uint8_t *at, const char (&text)[5])
{
    std::memcpy(at, text, 4);
}

void put16(std::uint8_t *at, std::uint16_t value)
{
    at[0] = static_cast<std::uint8_t>(value & 0xFF);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(std::uint8_t *at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
    }
}

} // namespace

SoundtrackWave::SoundtrackWave(SoundtrackMix mix)
    : m_mix(std::move(mix))
{
    if (dataBytes() > kMaximumDataBytes) {
        throw MovieError::cannotSoundtrack();
    }
}

std::array<std::uint8_t, SoundtrackWave::kHeaderBytes>
SoundtrackWave::header(std::uint64_t dataBytes)
{
    if (dataBytes > kMaximumDataBytes) {
        throw MovieError::cannotSoundtrack();
    }
    const auto data = static_cast<std::uint32_t>(dataBytes);
    std::array<std::uint8_t, kHeaderBytes> bytes{};
    putText(&bytes[0], "RIFF");
    put32(&bytes[4], data + 36);
    putText(&bytes[8], "WAVE");
    putText(&bytes[12], "fmt ");
    put32(&bytes[16], 16);
    put16(&bytes[20], 1);
    put16(&bytes[22], 1);
    put32(&bytes[24], 44100);
    put32(&bytes[28], 88200);
    put16(&bytes[32], 2);
    put16(&bytes[34], 16);
    putText(&bytes[36], "data");
    put32(&bytes[40], data);
    return bytes;
}

std::optional<std::vector<std::uint8_t>> SoundtrackWave::next()
{
    if (!m_headerDone) {
        m_headerDone = true;
        const auto bytes = header(dataBytes());
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }
    const std::uint64_t count = m_mix.sampleCount();
    const std::uint64_t blocks = (count + kBlockSamples - 1) / kBlockSamples;
    if (m_nextBlock >= blocks) {
        return std::nullopt;
    }
    const std::uint64_t begin = kBlockSamples * m_nextBlock;
    const std::uint64_t end = std::min(begin + kBlockSamples, count);
    ++m_nextBlock;

    const std::vector<std::int16_t> samples = m_mix.block(begin, end);
    std::vector<std::uint8_t> bytes(2 * samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        put16(&bytes[2 * i], static_cast<std::uint16_t>(samples[i]));
    }
    return bytes;
}

} // namespace kestio
