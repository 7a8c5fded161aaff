#pragma once

#include <bit>
#include <cstdint>

namespace kestio {

// The small random generator behind the variation of synthesized sounds: the same seed
// always gives the same sequence, on every platform. A plain value, one per rendered sound.
class SplitMix64 final
{
public:
    explicit SplitMix64(std::uint64_t seed)
        : m_state(seed)
    {}

    std::uint64_t next()
    {
        m_state += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = m_state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // Uniform in [0, 1): 52 random mantissa bits under the exponent of 1.0, minus 1.
    double nextUnit()
    {
        return std::bit_cast<double>((next() >> 12) | 0x3FF0000000000000ULL) - 1.0;
    }

private:
    std::uint64_t m_state;
};

} // namespace kestio
