#pragma once

#include <KestioDomain/MovieAppearance.h>

#include <cstddef>
#include <functional>
#include <type_traits>
#include <variant>
#include <vector>

namespace kestio {

// One synthesized sound laid under the edited movie: a click or a typing sound at an
// output time. The time is mapped from the recording and deliberately not snapped to the
// edit grid. A plain value; safe to copy to any thread.
class SoundCue final
{
public:
    struct Click
    {
        ClickSound sound = ClickSound::Crisp;
        double time = 0;

        friend bool operator==(const Click &, const Click &) = default;
    };
    struct Typing
    {
        TypingSound sound = TypingSound::Mechanical;
        double time = 0;

        friend bool operator==(const Typing &, const Typing &) = default;
    };

    static SoundCue click(ClickSound sound, double time) { return SoundCue(Click{sound, time}); }
    static SoundCue typing(TypingSound sound, double time) { return SoundCue(Typing{sound, time}); }

    double time() const
    {
        return std::visit([](const auto &cue) { return cue.time; }, m_value);
    }
    bool isClick() const { return std::holds_alternative<Click>(m_value); }
    bool isTyping() const { return std::holds_alternative<Typing>(m_value); }
    // The payload of the case the cue is; nullptr for the other case.
    const Click *asClick() const { return std::get_if<Click>(&m_value); }
    const Typing *asTyping() const { return std::get_if<Typing>(&m_value); }
    const std::variant<Click, Typing> &value() const { return m_value; }

    friend bool operator==(const SoundCue &, const SoundCue &) = default;

private:
    explicit SoundCue(std::variant<Click, Typing> value)
        : m_value(value)
    {}

    std::variant<Click, Typing> m_value;
};

// The click and typing sounds of one edited movie, ascending by time, with the movie's
// length. Derived from a timeline on demand (EditTimeline::soundtrack()) and never stored;
// a plain value read by the sound synthesis off the main thread.
struct Soundtrack
{
    double duration = 0;
    std::vector<SoundCue> cues;

    bool isSilent() const { return cues.empty(); }

    friend bool operator==(const Soundtrack &, const Soundtrack &) = default;
};

} // namespace kestio

template<>
struct std::hash<kestio::SoundCue>
{
    std::size_t operator()(const kestio::SoundCue &cue) const noexcept
    {
        // Equal cues hash alike: the case, the sound and the time (with -0 folded into +0).
        std::size_t h = cue.value().index();
        const auto mix = [&h](std::size_t v) {
            h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        };
        std::visit(
            [&mix](const auto &c) {
                mix(static_cast<std::size_t>(c.sound));
                mix(std::hash<double>{}(c.time == 0 ? 0.0 : c.time));
            },
            cue.value());
        return h;
    }
};
