#include <KestioPresentation/AppLanguage.h>
#include <KestioPresentation/BackgroundPreset.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace kestio {
namespace {

struct PresetRow
{
    std::string_view id;
    const char *name;
    MovieColor start;
    MovieColor end;
};

TEST(BackgroundPresetTest, TheTwelvePresetsInTheirOrder)
{
    const PresetRow rows[] = {
        {"berry", "莓果", {0.91, 0.37, 0.68}, {0.56, 0.29, 0.92}},
        {"bay", "海湾", {0.14, 0.66, 0.71}, {0.18, 0.53, 0.90}},
        {"bell", "蓝铃", {0.61, 0.74, 0.98}, {0.75, 0.71, 0.99}},
        {"morningMist", "晨雾", {0.62, 0.84, 0.87}, {0.80, 0.66, 0.89}},
        {"soda", "汽水", {0.12, 0.70, 0.92}, {0.77, 0.20, 0.96}},
        {"honey", "蜜金", {0.94, 0.55, 0.24}, {0.97, 0.81, 0.35}},
        {"lime", "青柠", {0.78, 0.96, 0.43}, {0.27, 0.84, 0.47}},
        {"iris", "鸢尾", {0.49, 0.59, 0.94}, {0.62, 0.55, 0.95}},
        {"peachFrost", "桃霜", {0.62, 0.92, 0.82}, {0.95, 0.76, 0.89}},
        {"peacock", "孔雀", {0.17, 0.89, 0.64}, {0.07, 0.75, 0.87}},
        {"bolt", "紫电", {0.49, 0.36, 0.96}, {0.29, 0.55, 0.98}},
        {"coral", "珊瑚", {0.98, 0.56, 0.59}, {0.99, 0.70, 0.42}},
    };
    const auto all = BackgroundPreset::all();
    ASSERT_EQ(all.size(), std::size(rows));
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(std::string(rows[i].id));
        EXPECT_EQ(all[i].id, rows[i].id);
        EXPECT_EQ(std::string_view(all[i].name), std::string_view(rows[i].name));
        EXPECT_EQ(all[i].start, rows[i].start);
        EXPECT_EQ(all[i].end, rows[i].end);
        EXPECT_EQ(all[i].gradient(), MovieBackground::gradient(rows[i].start, rows[i].end));
    }
}

TEST(BackgroundPresetTest, OnlyAnExactGradientMatchesAPreset)
{
    const BackgroundPreset bay = BackgroundPreset::all()[1];
    struct Case
    {
        const char *what;
        MovieBackground background;
        std::optional<std::string_view> preset;
    };
    const Case cases[] = {
        {"the preset's gradient", bay.gradient(), "bay"},
        {"the first preset",
         MovieBackground::gradient({0.91, 0.37, 0.68}, {0.56, 0.29, 0.92}),
         "berry"},
        {"its colours swapped", MovieBackground::gradient(bay.end, bay.start), std::nullopt},
        {"one component off by a little",
         MovieBackground::gradient({0.14, 0.66, 0.710001}, bay.end),
         std::nullopt},
        {"a fresh recording's purple", MovieBackground::purple(), std::nullopt},
        {"a solid colour of its start", MovieBackground::solid(bay.start), std::nullopt},
        {"no canvas", MovieBackground::original(), std::nullopt},
        {"a picture", MovieBackground::image(BackgroundImage({}, "bay")), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<BackgroundPreset> found = BackgroundPreset::matching(c.background);
        ASSERT_EQ(found.has_value(), c.preset.has_value());
        if (found) {
            EXPECT_EQ(found->id, *c.preset);
        }
    }
}

TEST(BackgroundPresetTest, TheDefaultSolidColour)
{
    EXPECT_EQ(defaultSolidBackgroundColor(), MovieColor(0.13, 0.12, 0.20));
}

TEST(BackgroundPresetTest, EveryNameHasItsEnglishText)
{
    AppLanguage::setTranslationsFolder(QStringLiteral(KESTIO_TRANSLATIONS_DIR));
    const AppLanguage english = AppLanguage::english();
    for (const BackgroundPreset &preset : BackgroundPreset::all()) {
        SCOPED_TRACE(preset.name);
        EXPECT_NE(english.text(preset.name), QString::fromUtf8(preset.name));
        EXPECT_EQ(AppLanguage::simplifiedChinese().text(preset.name),
                  QString::fromUtf8(preset.name));
    }
}

} // namespace
} // namespace kestio
