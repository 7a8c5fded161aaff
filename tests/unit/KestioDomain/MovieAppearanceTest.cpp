#include "DocumentTesting.h"

#include <KestioDomain/MovieAppearance.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestio {
namespace {

using test::readFailure;
using test::readText;
using test::written;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(MovieColorTest, NormalizesEachComponent)
{
    struct Row
    {
        double in[3];
        double out[3];
    };
    const Row rows[] = {
        {{kNaN, kInf, -kInf}, {0, 0, 0}},
        {{-0.5, 0.5, 7}, {0, 0.5, 1}},
        {{0, 1, 0.25}, {0, 1, 0.25}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.in[0] << " " << row.in[1] << " " << row.in[2]);
        const MovieColor color(row.in[0], row.in[1], row.in[2]);
        EXPECT_EQ(color.red(), row.out[0]);
        EXPECT_EQ(color.green(), row.out[1]);
        EXPECT_EQ(color.blue(), row.out[2]);
    }
}

TEST(MovieColorTest, ReaderNormalizesLikeTheConstructor)
{
    EXPECT_EQ(readText(movieColorFromJson, R"({"red":-0.5,"green":0.5,"blue":7})"),
              MovieColor(0, 0.5, 1));
    EXPECT_EQ(readText(movieColorFromJson, R"({"blue":-0.2,"green":1.5,"red":0.3,"alpha":1})"),
              MovieColor(0.3, 1, 0));
    EXPECT_NE(readFailure(movieColorFromJson, R"({"red":0,"green":0})"), "<no failure>");
    EXPECT_NE(readFailure(movieColorFromJson, R"({"red":0,"green":0,"blue":"1"})"), "<no failure>");
    // The text cannot hold an infinity; a number that overflows to one is refused.
    EXPECT_NE(readFailure(movieColorFromJson, R"({"red":1e400,"green":0,"blue":0})"),
              "<no failure>");
}

TEST(MovieColorTest, ZeroAndNegativeZeroAreEqualAndHashAlike)
{
    const MovieColor negative(-0.0, 0.5, -0.0);
    const MovieColor positive(0.0, 0.5, 0.0);
    EXPECT_EQ(negative, positive);
    EXPECT_EQ(std::hash<MovieColor>()(negative), std::hash<MovieColor>()(positive));
}

TEST(MovieBackgroundTest, WritesEveryCaseAndReadsItBack)
{
    const struct
    {
        MovieBackground background;
        const char *text;
    } rows[] = {
        {MovieBackground::original(), R"({"original":{}})"},
        {MovieBackground::solid(MovieColor(1, 0.5, 0)),
         R"({"solid":{"_0":{"red":1,"green":0.5,"blue":0}}})"},
        {MovieBackground::purple(),
         R"({"gradient":{"_0":{"red":0.12,"green":0.04,"blue":0.34},)"
         R"("_1":{"red":0.58,"green":0.2,"blue":0.84}}})"},
        {MovieBackground::image(BackgroundImage({1, 2, 3}, "bg/A.png")),
         R"({"image":{"_0":{"asset":"bg\/A.png"}}})"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(written(row.background), row.text);
        EXPECT_EQ(readText(movieBackgroundFromJson, row.text), row.background);
    }
}

TEST(MovieBackgroundTest, CountsOnlyCaseKeys)
{
    const std::string oneKey = json::kOneKeyFailure;
    EXPECT_EQ(readFailure(movieBackgroundFromJson, R"({})"), oneKey);
    EXPECT_EQ(readFailure(movieBackgroundFromJson, R"({"plaid":{}})"), oneKey);
    EXPECT_EQ(readFailure(movieBackgroundFromJson,
                          R"({"original":{},"solid":{"_0":{"red":0,"green":0,"blue":0}}})"),
              oneKey);
    EXPECT_EQ(readText(movieBackgroundFromJson,
                       R"({"solid":{"_0":{"red":0,"green":1,"blue":0}},"plaid":3})"),
              MovieBackground::solid(MovieColor(0, 1, 0)));
    EXPECT_EQ(readText(movieBackgroundFromJson, R"({"original":{"anything":1}})"),
              MovieBackground::original());
}

TEST(MovieBackgroundTest, RefusesIncompletePayloads)
{
    EXPECT_NE(
        readFailure(movieBackgroundFromJson, R"({"gradient":{"_0":{"red":0,"green":0,"blue":0}}})"),
        "<no failure>");
    EXPECT_NE(readFailure(movieBackgroundFromJson, R"({"solid":{}})"), "<no failure>");
    EXPECT_NE(readFailure(movieBackgroundFromJson, R"({"original":true})"), "<no failure>");
    EXPECT_NE(readFailure(movieBackgroundFromJson, R"({"image":{"_0":{"pixels":"AA=="}}})"),
              "<no failure>");
}

TEST(MovieBackgroundTest, ImagesCompareByAssetAndLoseTheirPixelsInJson)
{
    const BackgroundImage image({0x89, 0x50, 0x4e, 0x47}, "A.png");
    EXPECT_EQ(image, BackgroundImage({}, "A.png"));
    EXPECT_NE(image, BackgroundImage({0x89, 0x50, 0x4e, 0x47}, "B.png"));
    EXPECT_EQ(std::hash<BackgroundImage>()(image),
              std::hash<BackgroundImage>()(BackgroundImage({}, "A.png")));

    const MovieBackground background = MovieBackground::image(image);
    const MovieBackground read = readText(movieBackgroundFromJson, written(background));
    EXPECT_EQ(read, background);
    EXPECT_TRUE(std::get<MovieBackground::Image>(read.value).image.pixels().empty());
    EXPECT_EQ(readText(backgroundImageFromJson, R"({"asset":"A.png","pixels":[1,2]})").pixels(),
              std::vector<std::uint8_t>());
}

TEST(MovieBackgroundTest, CopiesShareTheirPixelsAndSetPixelsReplacesThem)
{
    BackgroundImage image({1, 2, 3}, "A.png");
    const BackgroundImage copy = image;
    image.setPixels({9});
    EXPECT_EQ(copy.pixels(), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(image.pixels(), (std::vector<std::uint8_t>{9}));
}

TEST(MovieBackgroundTest, HashesByCaseAndPayload)
{
    const std::hash<MovieBackground> hash;
    EXPECT_EQ(hash(MovieBackground::image(BackgroundImage({1}, "A.png"))),
              hash(MovieBackground::image(BackgroundImage({}, "A.png"))));
    EXPECT_EQ(hash(MovieBackground::solid(MovieColor(-0.0, 0, 0))),
              hash(MovieBackground::solid(MovieColor(0, 0, 0))));
    EXPECT_NE(MovieBackground::solid(MovieColor(0, 0, 0)),
              MovieBackground::gradient(MovieColor(0, 0, 0), MovieColor(0, 0, 0)));
}

TEST(MovieBackgroundTest, ContentRectInsetsEveryCanvasButOriginal)
{
    EXPECT_EQ(MovieBackground::original().contentRect(), Rect(0, 0, 1, 1));
    const Rect inset(0.06, 0.06, 0.88, 0.88);
    EXPECT_EQ(MovieBackground::solid(MovieColor(1, 1, 1)).contentRect(), inset);
    EXPECT_EQ(MovieBackground::purple().contentRect(), inset);
    EXPECT_EQ(MovieBackground::image(BackgroundImage({}, "A.png")).contentRect(), inset);
}

TEST(MovieAppearanceTest, RawValuesMatchExactly)
{
    EXPECT_EQ(rawValue(MovieCursorStyle::Outlined), "outlined");
    EXPECT_EQ(rawValue(MovieCursorStyle::Light), "light");
    EXPECT_EQ(rawValue(MovieCursorStyle::Hidden), "hidden");
    EXPECT_EQ(rawValue(ClickSound::Crisp), "crisp");
    EXPECT_EQ(rawValue(ClickSound::Deep), "deep");
    EXPECT_EQ(rawValue(TypingSound::Mechanical), "mechanical");
    EXPECT_EQ(rawValue(TypingSound::Soft), "soft");
    for (MovieCursorStyle style : kAllMovieCursorStyles) {
        EXPECT_EQ(movieCursorStyleFromRawValue(rawValue(style)), style);
    }
    for (ClickSound sound : kAllClickSounds) {
        EXPECT_EQ(clickSoundFromRawValue(rawValue(sound)), sound);
    }
    for (TypingSound sound : kAllTypingSounds) {
        EXPECT_EQ(typingSoundFromRawValue(rawValue(sound)), sound);
    }
    EXPECT_EQ(movieCursorStyleFromRawValue("Outlined"), std::nullopt);
    EXPECT_EQ(clickSoundFromRawValue("OFF"), std::nullopt);
    EXPECT_EQ(typingSoundFromRawValue(""), std::nullopt);
}

constexpr const char *kDefaultAppearance =
    R"({"background":{"original":{}},"hidesBrowserChrome":true,"cursor":"outlined",)"
    R"("showClickRipples":true,"focusActions":true,"showKeys":true,"clickSound":"off",)"
    R"("typingSound":"off"})";

TEST(MovieAppearanceTest, DefaultIsWrittenInFieldOrder)
{
    EXPECT_EQ(written(MovieAppearance()), kDefaultAppearance);
    EXPECT_EQ(readText(movieAppearanceFromJson, kDefaultAppearance), MovieAppearance());
}

TEST(MovieAppearanceTest, EveryFieldRoundTrips)
{
    MovieAppearance appearance;
    appearance.background = MovieBackground::purple();
    appearance.hidesBrowserChrome = false;
    appearance.cursor = MovieCursorStyle::Hidden;
    appearance.showClickRipples = false;
    appearance.focusActions = false;
    appearance.showKeys = false;
    appearance.clickSound = ClickSound::Deep;
    appearance.typingSound = TypingSound::Soft;
    test::expectValueRoundTrip(appearance, movieAppearanceFromJson);
    EXPECT_NE(appearance, MovieAppearance());
}

TEST(MovieAppearanceTest, ReadsKeysInAnyOrderAndIgnoresUnknownOnes)
{
    const char *text = R"({"typingSound":"soft","clickSound":"crisp","showKeys":false,)"
                       R"("focusActions":true,"showClickRipples":true,"cursor":"light",)"
                       R"("hidesBrowserChrome":false,"background":{"original":{}},"extra":[]})";
    MovieAppearance expected;
    expected.typingSound = TypingSound::Soft;
    expected.clickSound = ClickSound::Crisp;
    expected.showKeys = false;
    expected.cursor = MovieCursorStyle::Light;
    expected.hidesBrowserChrome = false;
    EXPECT_EQ(readText(movieAppearanceFromJson, text), expected);
}

TEST(MovieAppearanceTest, RequiresEveryKey)
{
    for (const char *key : {"background",
                            "hidesBrowserChrome",
                            "cursor",
                            "showClickRipples",
                            "focusActions",
                            "showKeys",
                            "clickSound",
                            "typingSound"}) {
        SCOPED_TRACE(key);
        Json json = parseJson(kDefaultAppearance);
        json.erase(key);
        EXPECT_THROW(movieAppearanceFromJson(json), JsonError);
        json[key] = nullptr;
        EXPECT_THROW(movieAppearanceFromJson(json), JsonError);
    }
}

TEST(MovieAppearanceTest, RefusesWrongValues)
{
    for (const auto &[key, value] : {std::pair<const char *, Json>{"cursor", "arrow"},
                                     {"cursor", 1},
                                     {"clickSound", "Crisp"},
                                     {"typingSound", true},
                                     {"showKeys", "true"},
                                     {"hidesBrowserChrome", 1},
                                     {"background", Json::object()}}) {
        SCOPED_TRACE(key);
        Json json = parseJson(kDefaultAppearance);
        json[key] = value;
        EXPECT_THROW(movieAppearanceFromJson(json), JsonError);
    }
}

} // namespace
} // namespace kestio
