#pragma once

#include <KestioDomain/MovieAppearance.h>

#include <optional>
#include <span>
#include <string_view>

namespace kestio {

// One of the inspector's gradient presets: `id` names it in accessibility identifiers,
// `name` is its text key. Plain constant values, readable from any thread.
struct BackgroundPreset
{
    std::string_view id;
    const char *name = nullptr;
    MovieColor start;
    MovieColor end;

    // From `start` to `end`.
    MovieBackground gradient() const { return MovieBackground::gradient(start, end); }

    // The twelve presets in the order the inspector shows them; the first is the gradient
    // a switch to the gradient mode gives.
    static std::span<const BackgroundPreset> all();
    // The first preset whose gradient equals `background` exactly; none for any other.
    static std::optional<BackgroundPreset> matching(const MovieBackground &background);

    friend bool operator==(const BackgroundPreset &a, const BackgroundPreset &b)
    {
        return a.id == b.id && std::string_view(a.name) == std::string_view(b.name)
               && a.start == b.start && a.end == b.end;
    }
};

// The colour a switch to the solid mode gives, whatever colour was used before.
MovieColor defaultSolidBackgroundColor();

} // namespace kestio
