#pragma once

#include <cstdint>
#include <vector>

namespace kestio {

struct Soundtrack;
struct SoundDesign;

// The synthesized sound track of a soundtrack as 16-bit samples at 44100 Hz, produced one
// block at a time: each block renders again the cues that reach into it, so memory stays at
// one block plus one sound whatever the length. Immutable after construction: any thread.
class SoundtrackMix final
{
public:
    // Throws MovieError::cannotSoundtrack for a duration that is negative or not finite.
    // Cues whose time is negative or not finite cannot be placed and are left out; cues whose
    // sound is off contribute nothing.
    explicit SoundtrackMix(const Soundtrack &soundtrack);

    // ⌈duration × 44100⌉.
    std::uint64_t sampleCount() const { return m_sampleCount; }

    // The samples begin ..< end (end ≥ begin), each cue added in where it sounds, then scaled
    // to 16 bits, rounded half away from zero and clamped.
    std::vector<std::int16_t> block(std::uint64_t begin, std::uint64_t end) const;

private:
    struct Voice
    {
        const SoundDesign *design = nullptr;
        double start = 0;
    };

    std::vector<Voice> m_voices;
    // The voices' start times, ascending, for the binary searches of a block.
    std::vector<double> m_starts;
    std::uint64_t m_sampleCount = 0;
};

} // namespace kestio
