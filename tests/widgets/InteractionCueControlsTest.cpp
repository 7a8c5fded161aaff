#include "InspectorSectionTesting.h"

#include <KestioViews/InteractionCueControls.h>
#include <KestioViews/SoundEffectControls.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>

namespace kestio::test {
namespace {

using InteractionCueControlsTest = InspectorSectionTest;

// A click on the box itself, not the empty width beside its title.
void clickBox(QCheckBox *box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(7, box->height() / 2));
}

TEST_F(InteractionCueControlsTest, TheKeyCaptionBoxShowsOnlyForATakeWithKeyCues)
{
    struct Case
    {
        const char *what;
        DemoTake take;
        bool keys;
    };
    const Case cases[] = {
        {"key cues", TakeBuilder(6).keyCue(1, "A").take(), true},
        {"clicks and typing only", TakeBuilder(6).click(1).typing(2).take(), false},
        {"nothing", TakeBuilder::bare(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        open(c.take);
        auto *cues =
            show([this](QWidget *parent) { return new InteractionCueControls(*model, parent); });
        EXPECT_TRUE(cues->cursorPicker()->isVisible());
        EXPECT_TRUE(cues->clickRipples()->isVisible());
        EXPECT_EQ(cues->keyCaptions()->isVisible(), c.keys);
        EXPECT_EQ(cues->cursorPicker()->objectName(), QStringLiteral("editor.global.cursor"));
        EXPECT_EQ(cues->cursorPicker()->count(), 3);
        for (QWidget *control : {static_cast<QWidget *>(cues->cursorPicker()),
                                 static_cast<QWidget *>(cues->clickRipples()),
                                 static_cast<QWidget *>(cues->keyCaptions())}) {
            EXPECT_EQ(control->focusPolicy(), Qt::NoFocus);
        }
    }
}

TEST_F(InteractionCueControlsTest, EachChangeIsOneEditAndAnUnchangedOneNone)
{
    open(TakeBuilder::rich());
    auto *cues =
        show([this](QWidget *parent) { return new InteractionCueControls(*model, parent); });
    EXPECT_EQ(cues->cursorPicker()->currentText(), QStringLiteral("深色描边"));
    EXPECT_TRUE(cues->clickRipples()->isChecked());
    EXPECT_TRUE(cues->keyCaptions()->isChecked());

    struct Step
    {
        const char *what;
        std::function<void()> act;
        std::size_t commits;
        std::function<bool(const MovieAppearance &)> holds;
    };
    const Step steps[] = {
        {"light cursor",
         [&] { choose(cues->cursorPicker(), 1); },
         1,
         [](const MovieAppearance &a) {
             return a.cursor == MovieCursorStyle::Light;
         }},
        {"light cursor again",
         [&] { choose(cues->cursorPicker(), 1); },
         0,
         [](const MovieAppearance &a) {
             return a.cursor == MovieCursorStyle::Light;
         }},
        {"hidden cursor",
         [&] { choose(cues->cursorPicker(), 2); },
         1,
         [](const MovieAppearance &a) {
             return a.cursor == MovieCursorStyle::Hidden;
         }},
        {"ripples off",
         [&] { clickBox(cues->clickRipples()); },
         1,
         [](const MovieAppearance &a) {
             return !a.showClickRipples;
         }},
        {"key captions off",
         [&] { clickBox(cues->keyCaptions()); },
         1,
         [](const MovieAppearance &a) {
             return !a.showKeys;
         }},
        {"key captions on",
         [&] { clickBox(cues->keyCaptions()); },
         1,
         [](const MovieAppearance &a) {
             return a.showKeys;
         }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        const std::size_t before = undoSteps();
        step.act();
        settle();
        EXPECT_EQ(undoSteps() - before, step.commits);
        EXPECT_TRUE(step.holds(appearance()));
    }
    // An undo shows the stored value again, without committing anything.
    const std::size_t before = undoSteps();
    model->undo();
    settle();
    EXPECT_FALSE(cues->keyCaptions()->isChecked());
    EXPECT_EQ(undoSteps(), before - 1);
    EXPECT_EQ(cues->cursorPicker()->currentText(), QStringLiteral("隐藏"));
}

// The sound rows in a host grid, as the audio section places them.
class SoundEffectControlsTest : public InspectorSectionTest
{
protected:
    SoundEffectControls *showSounds()
    {
        SoundEffectControls *sounds = nullptr;
        show([&](QWidget *parent) {
            auto *host = new QWidget(parent);
            auto *grid = new QGridLayout(host);
            grid->addWidget(new QLabel(QStringLiteral("above"), host), 0, 0, 1, 2);
            sounds = new SoundEffectControls(*model, *grid, 1, host);
            return host;
        });
        return sounds;
    }
};

TEST_F(SoundEffectControlsTest, TheRowsFollowTheTakesClicksAndTyping)
{
    struct Case
    {
        const char *what;
        DemoTake take;
        bool click;
        bool typing;
    };
    const Case cases[] = {
        {"clicks, typing and a selection", TakeBuilder::rich(), true, true},
        {"pointer movement only", TakeBuilder(6).move(1).move(2).take(), false, false},
        {"typing without clicks", TakeBuilder(6).typing(1).take(), false, true},
        {"a selection only", TakeBuilder(6).selection(1).take(), false, true},
        {"clicks only", TakeBuilder(6).click(1).take(), true, false},
        {"drags and releases",
         TakeBuilder(6)
             .sample(1, {0.5, 0.5}, InteractionKind::Drag)
             .sample(2, {0.5, 0.5}, InteractionKind::Release)
             .take(),
         false,
         false},
        {"nothing", TakeBuilder::bare(), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        open(c.take);
        SoundEffectControls *sounds = showSounds();
        EXPECT_EQ(sounds->takeHasClick(), c.click);
        EXPECT_EQ(sounds->takeHasTyping(), c.typing);
        EXPECT_EQ(sounds->clickSoundPicker()->isVisible(), c.click);
        EXPECT_EQ(sounds->typingSoundPicker()->isVisible(), c.typing);
        EXPECT_EQ(sounds->clickSoundPicker()->objectName(),
                  QStringLiteral("editor.global.clickSound"));
        EXPECT_EQ(sounds->typingSoundPicker()->objectName(),
                  QStringLiteral("editor.global.typingSound"));
        EXPECT_EQ(sounds->clickSoundPicker()->accessibleName(), QStringLiteral("点击音效"));
        EXPECT_EQ(sounds->typingSoundPicker()->accessibleName(), QStringLiteral("按键音效"));
    }
}

TEST_F(SoundEffectControlsTest, TheOffChoiceReadsOffInEnglishNotClose)
{
    useLanguage(QStringLiteral("en"));
    open(TakeBuilder::rich());
    SoundEffectControls *sounds = showSounds();
    EXPECT_EQ(sounds->clickSoundPicker()->itemText(0), QStringLiteral("Off"));
    EXPECT_EQ(sounds->typingSoundPicker()->itemText(0), QStringLiteral("Off"));
    // The window menu's word, the same key without the disambiguation.
    EXPECT_EQ(AppLanguage::english().text("关闭"), QStringLiteral("Close"));
    EXPECT_EQ(AppLanguage::simplifiedChinese().text("关闭", "sound off"), QStringLiteral("关闭"));
}

TEST_F(SoundEffectControlsTest, ASoundChoiceIsOneEditAndTheSameSoundNone)
{
    open(TakeBuilder::rich());
    SoundEffectControls *sounds = showSounds();
    EXPECT_EQ(sounds->clickSoundPicker()->currentText(), QStringLiteral("关闭"));
    struct Step
    {
        QComboBox *picker;
        int index;
        std::size_t commits;
        ClickSound click;
        TypingSound typing;
    };
    const Step steps[] = {
        {sounds->clickSoundPicker(), 0, 0, ClickSound::Off, TypingSound::Off},
        {sounds->clickSoundPicker(), 1, 1, ClickSound::Crisp, TypingSound::Off},
        {sounds->clickSoundPicker(), 1, 0, ClickSound::Crisp, TypingSound::Off},
        {sounds->clickSoundPicker(), 2, 1, ClickSound::Deep, TypingSound::Off},
        {sounds->typingSoundPicker(), 2, 1, ClickSound::Deep, TypingSound::Soft},
        {sounds->typingSoundPicker(), 1, 1, ClickSound::Deep, TypingSound::Mechanical},
        {sounds->typingSoundPicker(), 1, 0, ClickSound::Deep, TypingSound::Mechanical},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.picker->objectName().toStdString() + " " + std::to_string(step.index));
        const std::size_t before = undoSteps();
        choose(step.picker, step.index);
        EXPECT_EQ(undoSteps() - before, step.commits);
        EXPECT_EQ(appearance().clickSound, step.click);
        EXPECT_EQ(appearance().typingSound, step.typing);
        EXPECT_EQ(step.picker->currentIndex(), step.index);
    }
}

} // namespace
} // namespace kestio::test
