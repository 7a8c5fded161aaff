#pragma once

#include <cstdint>
#include <vector>

namespace kestio {

class SoundCue;

// Constants of the synthesized sound track.
struct SoundtrackAudio
{
    static constexpr int kSampleRate = 44100;
    // The largest random gain of a sound, +1 dB, as a 32-bit float.
    static float maximumGain();
};

// The recipe of one click or key sound: decaying low-passed noise plus a few decaying sine
// partials, varied per cue by a seeded generator so that equal cue times sound alike. The
// presets are immutable and rendering is pure: any thread.
struct SoundDesign
{
    struct Mode
    {
        double frequency = 0;
        double decay = 0;
        float level = 0;

        friend bool operator==(const Mode &, const Mode &) = default;
    };

    double seconds = 0;
    float noiseLevel = 0;
    double noiseDecay = 0;
    double noiseCutoff = 0;
    std::vector<Mode> modes;

    friend bool operator==(const SoundDesign &, const SoundDesign &) = default;

    static const SoundDesign &crisp();
    static const SoundDesign &deep();
    static const SoundDesign &mechanical();
    static const SoundDesign &soft();
    // The greatest length of all presets: no sound reaches further past its cue.
    static double longest();

    // The preset a cue sounds with; nullptr when its sound is off.
    static const SoundDesign *of(const SoundCue &cue);
    // The samples of one cue, seeded with its position in samples; empty when it is off or
    // its time is negative or not finite.
    static std::vector<float> samples(const SoundCue &cue, int rate);
    // The seed of a sound starting at `time` seconds: its sample position, rounded half away
    // from zero; 0 for a time that is negative, not finite or too large to count in samples.
    static std::uint64_t seed(double time, int rate);

    // Renders the design at `rate` samples per second; the loudest sample reaches at most
    // 0.5 in magnitude.
    std::vector<float> samples(int rate, std::uint64_t seed) const;
};

} // namespace kestio
