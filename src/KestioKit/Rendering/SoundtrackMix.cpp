#include "KestioRendering/SoundtrackMix.h"

#include "KestioRendering/MovieError.h"
#include "KestioRendering/SoundDesign.h"

#include <KestioDomain/Soundtrack.h>

#include <algorithm>
#include <cmath>

namespace kestio {

namespace {

constexpr int kRate = SoundtrackAudio::kSampleRate;
// Sample positions stay exact integers in a double well below this.
constexpr double kLatestStart = 9.0e15 / kRate;

std::int16_t toPcm(float value)
{
    const double scaled = std::round(static_cast<double>(value) * 32768.0);
    return static_cast<std::int16_t>(std::clamp(scaled, -32768.0, 32767.0));
}

} // namespace

SoundtrackMix::SoundtrackMix(const Soundtrack &soundtrack)
{
    const double duration = soundtrack.duration;
    if (!std::isfinite(duration) || duration < 0 || duration > kLatestStart) {
        throw MovieError::cannotSoundtrack();
    }
    m_sampleCount = static_cast<std::uint64_t>(std::ceil(duration * kRate));

    for (const SoundCue &cue : soundtrack.cues) {
        const double start = cue.time();
        const SoundDesign *design = SoundDesign::of(cue);
        if (design == nullptr || !std::isfinite(start) || start < 0 || start > kLatestStart) {
            continue;
        }
        m_voices.push_back({design, start});
    }
    // The timeline delivers cues in ascending time; sorting keeps the searches sound anyway.
    std::stable_sort(m_voices.begin(), m_voices.end(), [](const Voice &a, const Voice &b) {
        return a.start < b.start;
    });
    m_starts.reserve(m_voices.size());
    for (const Voice &voice : m_voices) {
        m_starts.push_back(voice.start);
    }
}

std::vector<std::int16_t> SoundtrackMix::block(std::uint64_t begin, std::uint64_t end) const
{
    const std::size_t length = end > begin ? static_cast<std::size_t>(end - begin) : 0;
    std::vector<float> buffer(length, 0.0f);
    const double t0 = static_cast<double>(begin) / kRate;
    const double t1 = static_cast<double>(end) / kRate;

    // A sound that began more than the longest sound before the block cannot reach into it.
    const auto first =
        std::lower_bound(m_starts.begin(), m_starts.end(), t0 - SoundDesign::longest());
    const auto last = std::lower_bound(first, m_starts.end(), t1);
    const auto from = static_cast<std::size_t>(first - m_starts.begin());
    const auto to = static_cast<std::size_t>(last - m_starts.begin());

    const auto a = static_cast<std::int64_t>(begin);
    const auto b = static_cast<std::int64_t>(end);
    for (std::size_t v = from; v < to; ++v) {
        const Voice &voice = m_voices[v];
        const std::vector<float> sound =
            voice.design->samples(kRate, SoundDesign::seed(voice.start, kRate));
        const auto m = static_cast<std::int64_t>(std::round(voice.start * kRate));
        const std::int64_t j0 = std::max<std::int64_t>(0, a - m);
        const std::int64_t j1 =
            std::min<std::int64_t>(static_cast<std::int64_t>(sound.size()), b - m);
        for (std::int64_t j = j0; j < j1; ++j) {
            buffer[static_cast<std::size_t>(m + j - a)] += sound[static_cast<std::size_t>(j)];
        }
    }

    std::vector<std::int16_t> samples(length);
    std::transform(buffer.begin(), buffer.end(), samples.begin(), toPcm);
    return samples;
}

} // namespace kestio
