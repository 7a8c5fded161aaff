#pragma once

#include <KestioDomain/Geometry.h>
#include <KestioDomain/Json.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The whole-recording look and sound of the edited movie: the canvas behind the footage,
// browser chrome, the pointer, click ripples, the focus camera, key captions and the click
// and typing sounds. Plain values, built on the main thread and read as copies anywhere.
namespace kestio {

// An opaque sRGB colour. Every component is finite and within 0...1: the constructor and the
// reader replace a non-finite component by 0 and clamp the rest.
class MovieColor final
{
public:
    MovieColor() = default;
    MovieColor(double red, double green, double blue);

    double red() const { return m_red; }
    double green() const { return m_green; }
    double blue() const { return m_blue; }

    friend bool operator==(const MovieColor &, const MovieColor &) = default;

private:
    double m_red = 0;
    double m_green = 0;
    double m_blue = 0;
};

// A picture chosen as the canvas. It is named by its asset within the recording; the encoded
// pixels travel with it in memory only (shared between copies, never written to JSON) and
// do not take part in equality.
class BackgroundImage final
{
public:
    BackgroundImage() = default;
    BackgroundImage(std::vector<std::uint8_t> pixels, std::string asset);

    const std::string &asset() const { return m_asset; }
    // Empty after a JSON read until the recording library fills it in.
    const std::vector<std::uint8_t> &pixels() const;
    void setPixels(std::vector<std::uint8_t> pixels);

    friend bool operator==(const BackgroundImage &a, const BackgroundImage &b)
    {
        return a.m_asset == b.m_asset;
    }

private:
    std::string m_asset;
    std::shared_ptr<const std::vector<std::uint8_t>> m_pixels;
};

// The canvas behind the footage: none, one colour, a two-colour gradient or a picture.
struct MovieBackground
{
    struct Original
    {
        friend bool operator==(const Original &, const Original &) = default;
    };
    struct Solid
    {
        MovieColor color;
        friend bool operator==(const Solid &, const Solid &) = default;
    };
    struct Gradient
    {
        MovieColor first;
        MovieColor second;
        friend bool operator==(const Gradient &, const Gradient &) = default;
    };
    struct Image
    {
        BackgroundImage image;
        friend bool operator==(const Image &, const Image &) = default;
    };
    using Case = std::variant<Original, Solid, Gradient, Image>;

    Case value = Original{};

    static MovieBackground original() { return {Original{}}; }
    static MovieBackground solid(MovieColor color) { return {Solid{color}}; }
    static MovieBackground gradient(MovieColor first, MovieColor second)
    {
        return {Gradient{first, second}};
    }
    static MovieBackground image(BackgroundImage image) { return {Image{std::move(image)}}; }
    // The gradient of fresh recordings and the stand-in for a missing background picture.
    static MovieBackground purple();

    bool isOriginal() const { return std::holds_alternative<Original>(value); }
    // Where the footage sits on the canvas: the whole unit canvas for `original`, else the
    // canvas inset by kBackgroundInset on every side.
    Rect contentRect() const;

    friend bool operator==(const MovieBackground &, const MovieBackground &) = default;
};

inline constexpr double kBackgroundInset = 0.06;

enum class MovieCursorStyle {
    Outlined,
    Light,
    Hidden,
};
inline constexpr std::array<MovieCursorStyle, 3> kAllMovieCursorStyles = {
    MovieCursorStyle::Outlined,
    MovieCursorStyle::Light,
    MovieCursorStyle::Hidden};

enum class ClickSound {
    Off,
    Crisp,
    Deep,
};
inline constexpr std::array<ClickSound, 3> kAllClickSounds = {ClickSound::Off,
                                                              ClickSound::Crisp,
                                                              ClickSound::Deep};

enum class TypingSound {
    Off,
    Mechanical,
    Soft,
};
inline constexpr std::array<TypingSound, 3> kAllTypingSounds = {TypingSound::Off,
                                                                TypingSound::Mechanical,
                                                                TypingSound::Soft};

std::string_view rawValue(MovieCursorStyle style);
std::string_view rawValue(ClickSound sound);
std::string_view rawValue(TypingSound sound);
// Exact, case-sensitive matches only.
std::optional<MovieCursorStyle> movieCursorStyleFromRawValue(std::string_view raw);
std::optional<ClickSound> clickSoundFromRawValue(std::string_view raw);
std::optional<TypingSound> typingSoundFromRawValue(std::string_view raw);

struct MovieAppearance
{
    MovieBackground background;
    bool hidesBrowserChrome = true;
    MovieCursorStyle cursor = MovieCursorStyle::Outlined;
    bool showClickRipples = true;
    bool focusActions = true;
    bool showKeys = true;
    ClickSound clickSound = ClickSound::Off;
    TypingSound typingSound = TypingSound::Off;

    friend bool operator==(const MovieAppearance &, const MovieAppearance &) = default;
};

// JSON forms. Readers throw JsonError and never yield a partial value; unknown keys are
// ignored at every level.
Json toJson(const MovieColor &color);
MovieColor movieColorFromJson(const Json &json);
// Only the asset is written; a read image has no pixels.
Json toJson(const BackgroundImage &image);
BackgroundImage backgroundImageFromJson(const Json &json);
Json toJson(const MovieBackground &background);
MovieBackground movieBackgroundFromJson(const Json &json);
Json toJson(MovieCursorStyle style);
MovieCursorStyle movieCursorStyleFromJson(const Json &json);
Json toJson(ClickSound sound);
ClickSound clickSoundFromJson(const Json &json);
Json toJson(TypingSound sound);
TypingSound typingSoundFromJson(const Json &json);
// All eight keys are required on reading; the defaults do not fill in.
Json toJson(const MovieAppearance &appearance);
MovieAppearance movieAppearanceFromJson(const Json &json);

} // namespace kestio

template<>
struct std::hash<kestio::MovieColor>
{
    std::size_t operator()(const kestio::MovieColor &color) const noexcept;
};

template<>
struct std::hash<kestio::BackgroundImage>
{
    std::size_t operator()(const kestio::BackgroundImage &image) const noexcept
    {
        return std::hash<std::string>()(image.asset());
    }
};

template<>
struct std::hash<kestio::MovieBackground>
{
    std::size_t operator()(const kestio::MovieBackground &background) const noexcept;
};
