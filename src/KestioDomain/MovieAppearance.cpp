#include "KestioDomain/MovieAppearance.h"

#include <cmath>

namespace kestio {

namespace {

double normalizedComponent(double v)
{
    if (!std::isfinite(v)) {
        return 0;
    }
    return clampOr(v, 0, 1, 0);
}

const std::vector<std::uint8_t> &noPixels()
{
    static const std::vector<std::uint8_t> empty;
    return empty;
}

std::size_t combine(std::size_t seed, std::size_t value)
{
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

} // namespace

MovieColor::MovieColor(double red, double green, double blue)
    : m_red(normalizedComponent(red))
    , m_green(normalizedComponent(green))
    , m_blue(normalizedComponent(blue))
{}

BackgroundImage::BackgroundImage(std::vector<std::uint8_t> pixels, std::string asset)
    : m_asset(std::move(asset))
{
    setPixels(std::move(pixels));
}

const std::vector<std::uint8_t> &BackgroundImage::pixels() const
{
    return m_pixels ? *m_pixels : noPixels();
}

void BackgroundImage::setPixels(std::vector<std::uint8_t> pixels)
{
    if (pixels.empty()) {
        m_pixels.reset();
    } else {
        m_pixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(pixels));
    }
}

MovieBackground MovieBackground::purple()
{
    return gradient(MovieColor(0.12, 0.04, 0.34), MovieColor(0.58, 0.2, 0.84));
}

Rect MovieBackground::contentRect() const
{
    if (isOriginal()) {
        return Rect::unitCanvas();
    }
    return Rect::unitCanvas().insetBy(kBackgroundInset, kBackgroundInset);
}

std::string_view rawValue(MovieCursorStyle style)
{
    switch (style) {
    case MovieCursorStyle::Outlined:
        return "outlined";
    case MovieCursorStyle::Light:
        return "light";
    case MovieCursorStyle::Hidden:
        return "hidden";
    }
    return {};
}

std::string_view rawValue(ClickSound sound)
{
    switch (sound) {
    case ClickSound::Off:
        return "off";
    case ClickSound::Crisp:
        return "crisp";
    case ClickSound::Deep:
        return "deep";
    }
    return {};
}

std::string_view rawValue(TypingSound sound)
{
    switch (sound) {
    case TypingSound::Off:
        return "off";
    case TypingSound::Mechanical:
        return "mechanical";
    case TypingSound::Soft:
        return "soft";
    }
    return {};
}

namespace {

template<typename Enum, std::size_t N>
std::optional<Enum> fromRaw(const std::array<Enum, N> &all, std::string_view raw)
{
    for (Enum e : all) {
        if (rawValue(e) == raw) {
            return e;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<MovieCursorStyle> movieCursorStyleFromRawValue(std::string_view raw)
{
    return fromRaw(kAllMovieCursorStyles, raw);
}

std::optional<ClickSound> clickSoundFromRawValue(std::string_view raw)
{
    return fromRaw(kAllClickSounds, raw);
}

std::optional<TypingSound> typingSoundFromRawValue(std::string_view raw)
{
    return fromRaw(kAllTypingSounds, raw);
}

} // namespace kestio

std::size_t
std::hash<kestio::MovieColor>::operator()(const kestio::MovieColor &color) const noexcept
{
    // Adding 0.0 turns -0 into +0, which compares equal and must hash alike.
    const std::hash<double> h;
    std::size_t seed = h(color.red() + 0.0);
    seed = kestio::combine(seed, h(color.green() + 0.0));
    return kestio::combine(seed, h(color.blue() + 0.0));
}

std::size_t std::hash<kestio::MovieBackground>::operator()(
    const kestio::MovieBackground &background) const noexcept
{
    using kestio::MovieBackground;
    std::size_t seed = background.value.index();
    if (const auto *solid = std::get_if<MovieBackground::Solid>(&background.value)) {
        seed = kestio::combine(seed, std::hash<kestio::MovieColor>()(solid->color));
    } else if (const auto *gradient = std::get_if<MovieBackground::Gradient>(&background.value)) {
        seed = kestio::combine(seed, std::hash<kestio::MovieColor>()(gradient->first));
        seed = kestio::combine(seed, std::hash<kestio::MovieColor>()(gradient->second));
    } else if (const auto *image = std::get_if<MovieBackground::Image>(&background.value)) {
        seed = kestio::combine(seed, std::hash<kestio::BackgroundImage>()(image->image));
    }
    return seed;
}
