#include "KestioRendering/SoundDesign.h"

#include "KestioRendering/SplitMix64.h"

#include <KestioDomain/Soundtrack.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestio {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// How often the recurrences below restart from the exact values.
constexpr std::size_t kAnchorInterval = 256;

// exp(−i·rate) and sin(phase + i·step) for i = 0, 1, 2, … in order, by multiplying with
// the one-step factors (a rotation for the sine) instead of calling exp and sin for every
// sample; restarting from exact values every few hundred samples keeps the drift near the
// last bits of a double, far below what a 32-bit float sample can show. Rendering is several
// times faster, and a seed still always gives the same samples.
class Envelope
{
public:
    Envelope(double rate, double phase, double step)
        : m_rate(rate)
        , m_phase(phase)
        , m_step(step)
        , m_decayFactor(std::exp(-rate))
        , m_stepCos(std::cos(step))
        , m_stepSin(std::sin(step))
    {}

    // Must be called with i = 0, 1, 2, …
    double at(std::size_t i)
    {
        if (i % kAnchorInterval == 0) {
            const double x = static_cast<double>(i);
            m_decay = std::exp(-x * m_rate);
            m_cos = std::cos(m_phase + x * m_step);
            m_sin = std::sin(m_phase + x * m_step);
        } else {
            m_decay *= m_decayFactor;
            const double c = m_cos * m_stepCos - m_sin * m_stepSin;
            m_sin = m_sin * m_stepCos + m_cos * m_stepSin;
            m_cos = c;
        }
        return m_decay;
    }
    double sine() const { return m_sin; }

private:
    double m_rate;
    double m_phase;
    double m_step;
    double m_decayFactor;
    double m_stepCos;
    double m_stepSin;
    double m_decay = 1;
    double m_cos = 1;
    double m_sin = 0;
};

} // namespace

float SoundtrackAudio::maximumGain()
{
    static const float gain = static_cast<float>(std::pow(10.0, 1.0 / 20.0));
    return gain;
}

const SoundDesign &SoundDesign::crisp()
{
    static const SoundDesign design{0.09,
                                    0.9f,
                                    0.004,
                                    6500,
                                    {{2100, 0.01, 1.0f}, {3400, 0.007, 0.5f}, {950, 0.012, 0.4f}}};
    return design;
}

const SoundDesign &SoundDesign::deep()
{
    static const SoundDesign design{0.22,
                                    0.4f,
                                    0.008,
                                    1200,
                                    {{160, 0.022, 1.0f}, {90, 0.03, 0.8f}, {480, 0.01, 0.35f}}};
    return design;
}

const SoundDesign &SoundDesign::mechanical()
{
    static const SoundDesign design{0.13,
                                    1.0f,
                                    0.005,
                                    5500,
                                    {{1250, 0.012, 0.9f}, {2400, 0.006, 0.5f}, {320, 0.018, 0.6f}}};
    return design;
}

const SoundDesign &SoundDesign::soft()
{
    static const SoundDesign design{0.15,
                                    0.35f,
                                    0.006,
                                    900,
                                    {{520, 0.016, 0.9f}, {180, 0.02, 0.7f}, {1150, 0.008, 0.25f}}};
    return design;
}

double SoundDesign::longest()
{
    static const double seconds =
        std::max({crisp().seconds, deep().seconds, mechanical().seconds, soft().seconds});
    return seconds;
}

const SoundDesign *SoundDesign::of(const SoundCue &cue)
{
    if (const auto *click = cue.asClick()) {
        switch (click->sound) {
        case ClickSound::Off:
            return nullptr;
        case ClickSound::Crisp:
            return &crisp();
        case ClickSound::Deep:
            return &deep();
        }
        return nullptr;
    }
    if (const auto *typing = cue.asTyping()) {
        switch (typing->sound) {
        case TypingSound::Off:
            return nullptr;
        case TypingSound::Mechanical:
            return &mechanical();
        case TypingSound::Soft:
            return &soft();
        }
    }
    return nullptr;
}

std::uint64_t SoundDesign::seed(double time, int rate)
{
    const double position = std::round(time * rate);
    // Outside the accepted times the conversion would be undefined; such cues are never mixed.
    if (!(position >= 0) || position >= 0x1p63) {
        return 0;
    }
    return static_cast<std::uint64_t>(position);
}

std::vector<float> SoundDesign::samples(const SoundCue &cue, int rate)
{
    const SoundDesign *design = of(cue);
    const double time = cue.time();
    if (design == nullptr || !std::isfinite(time) || time < 0) {
        return {};
    }
    return design->samples(rate, seed(cue.time(), rate));
}

std::vector<float> SoundDesign::samples(int rate, std::uint64_t seed) const
{
    SplitMix64 random(seed);
    const double speed = 0.97 + 0.06 * random.nextUnit();
    const double gain = std::pow(10.0, (2 * random.nextUnit() - 1) / 20);

    const double r = rate;
    const double count = std::round(r * seconds);
    const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
    std::vector<float> out(n, 0.0f);

    const double a = std::exp(-kTwoPi * noiseCutoff * speed / r);
    const auto k = static_cast<float>(1 - a);
    float y = 0;
    Envelope noise(1 / (r * noiseDecay), 0, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const double e = noise.at(i);
        const auto w = static_cast<float>(2 * random.nextUnit() - 1);
        y = y + k * (w - y);
        out[i] = noiseLevel * static_cast<float>(e) * y;
    }

    for (const Mode &mode : modes) {
        // Drawn even for an empty sound, so the sequence never depends on the length.
        const double phase = kTwoPi * random.nextUnit();
        const double omega = kTwoPi * mode.frequency * speed;
        const double decay = mode.decay / speed;
        // exp(−t / decay) · sin(phase + t·ω) with t = i / R.
        Envelope partial(1 / (r * decay), phase, omega / r);
        for (std::size_t i = 0; i < n; ++i) {
            const double e = partial.at(i);
            out[i] += static_cast<float>(e) * mode.level * static_cast<float>(partial.sine());
        }
    }

    float peak = 0;
    for (float sample : out) {
        peak = std::max(peak, std::fabs(sample));
    }
    if (peak > 0) {
        const float scale = 0.5f / SoundtrackAudio::maximumGain() / peak;
        const auto level = static_cast<float>(gain);
        for (float &sample : out) {
            // The clamp only catches a last-bit rounding above the intended 0.5 ceiling.
            sample = std::clamp(sample * scale * level, -0.5f, 0.5f);
        }
    }
    return out;
}

} // namespace kestio
