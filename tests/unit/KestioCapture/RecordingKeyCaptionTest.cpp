#include <KestioCapture/RecordingKeyCaption.h>
#include <KestioTestSupport/CaseNames.h>

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace kestio {
namespace {

struct CaptionCase
{
    const char *name;
    std::uint32_t keysym;
    KeyModifiers modifiers;
    std::optional<std::u32string> characters;
    std::optional<std::string> expected;
};

class RecordingKeyCaptionTest : public ::testing::TestWithParam<CaptionCase>
{};

TEST_P(RecordingKeyCaptionTest, Label)
{
    const CaptionCase &c = GetParam();
    SCOPED_TRACE(c.name);
    const auto characters = [&c] {
        return c.characters;
    };
    EXPECT_EQ(RecordingKeyCaption::label(c.keysym, c.modifiers, characters), c.expected);
}

const KeyModifiers kNone;
const KeyModifiers kShift{false, false, true, false};
const KeyModifiers kControl{true, false, false, false};
const KeyModifiers kAll{true, true, true, true};

INSTANTIATE_TEST_SUITE_P(
    Cases,
    RecordingKeyCaptionTest,
    ::testing::Values(
        CaptionCase{"space", XKB_KEY_space, kNone, U" ", "␣"},
        CaptionCase{"shift tab", XKB_KEY_Tab, kShift, std::nullopt, "⇧⇥"},
        CaptionCase{"control alt super k", XKB_KEY_k, {true, true, false, true}, U"k", "⌃⌥⌘K"},
        CaptionCase{"every modifier in order", XKB_KEY_Return, kAll, std::nullopt, "⌃⌥⇧⌘↩"},
        CaptionCase{"plain letter stays lower", XKB_KEY_a, kNone, U"a", "a"},
        CaptionCase{"shift letter", XKB_KEY_a, kShift, U"a", "⇧A"},
        CaptionCase{"control c", XKB_KEY_c, kControl, U"c", "⌃C"},
        CaptionCase{"non-ascii letter upper-cased", XKB_KEY_adiaeresis, kControl, U"ä", "⌃Ä"},
        CaptionCase{"backspace", XKB_KEY_BackSpace, kNone, U"\b", "⌫"},
        CaptionCase{"escape", XKB_KEY_Escape, kNone, U"\x1b", "⎋"},
        CaptionCase{"keypad enter", XKB_KEY_KP_Enter, kNone, std::nullopt, "⌤"},
        CaptionCase{"home", XKB_KEY_Home, kNone, std::nullopt, "↖"},
        CaptionCase{"keypad home", XKB_KEY_KP_Home, kNone, std::nullopt, "↖"},
        CaptionCase{"page up", XKB_KEY_Prior, kNone, std::nullopt, "⇞"},
        CaptionCase{"forward delete", XKB_KEY_Delete, kNone, std::nullopt, "⌦"},
        CaptionCase{"end", XKB_KEY_End, kNone, std::nullopt, "↘"},
        CaptionCase{"page down", XKB_KEY_Next, kNone, std::nullopt, "⇟"},
        CaptionCase{"left", XKB_KEY_Left, kShift, std::nullopt, "⇧←"},
        CaptionCase{"right", XKB_KEY_Right, kNone, std::nullopt, "→"},
        CaptionCase{"down", XKB_KEY_Down, kNone, std::nullopt, "↓"},
        CaptionCase{"up", XKB_KEY_Up, kNone, std::nullopt, "↑"},
        CaptionCase{"no characters", XKB_KEY_F5, kNone, std::nullopt, std::nullopt},
        CaptionCase{"two characters", XKB_KEY_a, kNone, U"ab", std::nullopt},
        CaptionCase{"empty characters", XKB_KEY_a, kNone, U"", std::nullopt},
        CaptionCase{"control character", XKB_KEY_a, kControl, U"\x01", std::nullopt},
        CaptionCase{"delete character", XKB_KEY_a, kNone, U"\x7f", std::nullopt},
        CaptionCase{"function-key range", XKB_KEY_F1, kNone, U"\uF704", std::nullopt}),
    kestio::test::ByName());

TEST(RecordingKeyCaption, WithoutCharacterFunctionOnlyTableKeys)
{
    EXPECT_EQ(RecordingKeyCaption::label(XKB_KEY_Up, kNone, {}), "↑");
    EXPECT_EQ(RecordingKeyCaption::label(XKB_KEY_a, kNone, {}), std::nullopt);
}

TEST(RecordingKeyCaption, NavigationKeys)
{
    for (std::uint32_t keysym : {XKB_KEY_Home,
                                 XKB_KEY_End,
                                 XKB_KEY_Prior,
                                 XKB_KEY_Next,
                                 XKB_KEY_Left,
                                 XKB_KEY_Right,
                                 XKB_KEY_Up,
                                 XKB_KEY_Down,
                                 XKB_KEY_KP_Left,
                                 XKB_KEY_KP_Home}) {
        EXPECT_TRUE(RecordingKeyCaption::isNavigationKey(keysym)) << keysym;
    }
    for (std::uint32_t keysym : {XKB_KEY_Delete, XKB_KEY_Insert, XKB_KEY_a, XKB_KEY_Return}) {
        EXPECT_FALSE(RecordingKeyCaption::isNavigationKey(keysym)) << keysym;
    }
}

} // namespace
} // namespace kestio
