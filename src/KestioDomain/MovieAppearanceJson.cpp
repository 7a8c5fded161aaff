#include "KestioDomain/MovieAppearance.h"

namespace kestio {

namespace {

template<typename Enum>
Enum rawCase(const Json &json,
             std::optional<Enum> (*fromRaw)(std::string_view),
             std::string_view what)
{
    const std::string raw = json::toString(json, what);
    const auto value = fromRaw(raw);
    if (!value) {
        throw JsonError("Cannot initialize " + std::string(what) + " from invalid String value "
                        + raw + ".");
    }
    return *value;
}

} // namespace

Json toJson(const MovieColor &color)
{
    Json json = Json::object();
    json["red"] = color.red();
    json["green"] = color.green();
    json["blue"] = color.blue();
    return json;
}

MovieColor movieColorFromJson(const Json &json)
{
    json::requireObject(json, "MovieColor");
    return MovieColor(json::readDouble(json, "red"),
                      json::readDouble(json, "green"),
                      json::readDouble(json, "blue"));
}

Json toJson(const BackgroundImage &image)
{
    Json json = Json::object();
    json["asset"] = image.asset();
    return json;
}

BackgroundImage backgroundImageFromJson(const Json &json)
{
    json::requireObject(json, "BackgroundImage");
    return BackgroundImage({}, json::readString(json, "asset"));
}

Json toJson(const MovieBackground &background)
{
    return std::visit(
        [](const auto &c) -> Json {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, MovieBackground::Original>) {
                return json::makeCase("original");
            } else if constexpr (std::is_same_v<T, MovieBackground::Solid>) {
                Json payload = Json::object();
                payload["_0"] = toJson(c.color);
                return json::makeCase("solid", std::move(payload));
            } else if constexpr (std::is_same_v<T, MovieBackground::Gradient>) {
                Json payload = Json::object();
                payload["_0"] = toJson(c.first);
                payload["_1"] = toJson(c.second);
                return json::makeCase("gradient", std::move(payload));
            } else {
                Json payload = Json::object();
                payload["_0"] = toJson(c.image);
                return json::makeCase("image", std::move(payload));
            }
        },
        background.value);
}

MovieBackground movieBackgroundFromJson(const Json &json)
{
    const json::EnumCase found = json::readCase(json, {"original", "solid", "gradient", "image"});
    switch (found.index) {
    case 0:
        return MovieBackground::original();
    case 1:
        return MovieBackground::solid(movieColorFromJson(json::payloadValue(*found.payload, 0)));
    case 2:
        return MovieBackground::gradient(movieColorFromJson(json::payloadValue(*found.payload, 0)),
                                         movieColorFromJson(json::payloadValue(*found.payload, 1)));
    default:
        return MovieBackground::image(
            backgroundImageFromJson(json::payloadValue(*found.payload, 0)));
    }
}

Json toJson(MovieCursorStyle style)
{
    return Json(std::string(rawValue(style)));
}

MovieCursorStyle movieCursorStyleFromJson(const Json &json)
{
    return rawCase(json, &movieCursorStyleFromRawValue, "MovieCursorStyle");
}

Json toJson(ClickSound sound)
{
    return Json(std::string(rawValue(sound)));
}

ClickSound clickSoundFromJson(const Json &json)
{
    return rawCase(json, &clickSoundFromRawValue, "ClickSound");
}

Json toJson(TypingSound sound)
{
    return Json(std::string(rawValue(sound)));
}

TypingSound typingSoundFromJson(const Json &json)
{
    return rawCase(json, &typingSoundFromRawValue, "TypingSound");
}

Json toJson(const MovieAppearance &appearance)
{
    Json json = Json::object();
    json["background"] = toJson(appearance.background);
    json["hidesBrowserChrome"] = appearance.hidesBrowserChrome;
    json["cursor"] = toJson(appearance.cursor);
    json["showClickRipples"] = appearance.showClickRipples;
    json["focusActions"] = appearance.focusActions;
    json["showKeys"] = appearance.showKeys;
    json["clickSound"] = toJson(appearance.clickSound);
    json["typingSound"] = toJson(appearance.typingSound);
    return json;
}

MovieAppearance movieAppearanceFromJson(const Json &json)
{
    json::requireObject(json, "MovieAppearance");
    MovieAppearance appearance;
    appearance.background = movieBackgroundFromJson(json::requireMember(json, "background"));
    appearance.hidesBrowserChrome = json::readBool(json, "hidesBrowserChrome");
    appearance.cursor = movieCursorStyleFromJson(json::requireMember(json, "cursor"));
    appearance.showClickRipples = json::readBool(json, "showClickRipples");
    appearance.focusActions = json::readBool(json, "focusActions");
    appearance.showKeys = json::readBool(json, "showKeys");
    appearance.clickSound = clickSoundFromJson(json::requireMember(json, "clickSound"));
    appearance.typingSound = typingSoundFromJson(json::requireMember(json, "typingSound"));
    return appearance;
}

} // namespace kestio
