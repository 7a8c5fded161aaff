#include "InspectorSectionTesting.h"

#include <KestioViews/AudioControls.h>
#include <KestioViews/InspectorNumber.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace kestio::test {
namespace {

// Which rows show, top to bottom.
struct Shown
{
    bool importing;
    bool music;
    bool level;
    bool clickSound;
    bool typingSound;
    friend bool operator==(const Shown &, const Shown &) = default;
};

void PrintTo(const Shown &s, std::ostream *out)
{
    *out << "{importing " << s.importing << ", music " << s.music << ", level " << s.level
         << ", click " << s.clickSound << ", typing " << s.typingSound << "}";
}

class AudioControlsTest : public InspectorSectionTest
{
protected:
    AudioControls *showAudio()
    {
        audio = show([this](QWidget *parent) {
            return new AudioControls(
                *model,
                [this] { ++libraryShown; },
                parent);
        });
        return audio;
    }

    void setMusic(const std::filesystem::path &file)
    {
        model->setBackgroundMusic(file);
        settle();
    }

    Shown shown() const
    {
        return {audio->importRow()->isVisible(),
                audio->musicRow()->isVisible(),
                audio->originalAudioRow()->isVisible(),
                audio->soundEffects()->clickSoundPicker()->isVisible(),
                audio->soundEffects()->typingSoundPicker()->isVisible()};
    }

    AudioControls *audio = nullptr;
    int libraryShown = 0;
};

TEST_F(AudioControlsTest, WithoutMusicItOffersToAddIt)
{
    open(TakeBuilder::rich(), true);
    showAudio();
    EXPECT_EQ(shown(), (Shown{false, false, true, true, true}));
    QPushButton *add = audio->addOrReplaceButton();
    EXPECT_EQ(add->objectName(), QStringLiteral("editor.global.music.add"));
    EXPECT_EQ(add->text(), QStringLiteral("添加音乐…"));
    EXPECT_EQ(add->accessibleName(), QStringLiteral("添加背景音乐"));
    QPushButton *libraryButton = audio->libraryButton();
    EXPECT_EQ(libraryButton->objectName(), QStringLiteral("editor.global.music.library"));
    EXPECT_EQ(libraryButton->text(), QStringLiteral("音乐库"));
    EXPECT_EQ(libraryButton->accessibleName(), QStringLiteral("背景音乐库"));
    for (QWidget *button : {static_cast<QWidget *>(add),
                            static_cast<QWidget *>(libraryButton),
                            static_cast<QWidget *>(audio->removeMusicButton()),
                            static_cast<QWidget *>(audio->muteButton())}) {
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    }
    // The sound rows come last, below the buttons.
    EXPECT_GT(audio->soundEffects()->clickSoundPicker()->y(), add->y());
    EXPECT_GT(audio->soundEffects()->clickSoundPicker()->y(), audio->originalAudioRow()->y());

    QTest::mouseClick(libraryButton, Qt::LeftButton);
    EXPECT_EQ(libraryShown, 1);
}

TEST_F(AudioControlsTest, MusicShowsItsFileNameAndTurnsAddIntoReplace)
{
    open(TakeBuilder::rich());
    showAudio();
    setMusic("/library/take/copy1/theme.m4a");
    EXPECT_EQ(audio->musicName(), QStringLiteral("theme.m4a"));
    EXPECT_TRUE(audio->musicRow()->isVisible());
    EXPECT_EQ(audio->musicNameLabel()->text(), QStringLiteral("theme.m4a"));
    EXPECT_EQ(audio->musicNameLabel()->objectName(), QStringLiteral("editor.global.music.name"));
    EXPECT_EQ(audio->musicNameLabel()->textFormat(), Qt::PlainText);
    QToolButton *remove = audio->removeMusicButton();
    EXPECT_EQ(remove->objectName(), QStringLiteral("editor.global.music.remove"));
    EXPECT_EQ(remove->accessibleName(), QStringLiteral("移除背景音乐"));
    EXPECT_EQ(remove->toolTip(), QStringLiteral("移除背景音乐"));
    EXPECT_EQ(remove->size(), QSize(24, 24));
    QPushButton *replace = audio->addOrReplaceButton();
    EXPECT_EQ(replace->objectName(), QStringLiteral("editor.global.music.replace"));
    EXPECT_EQ(replace->text(), QStringLiteral("更换音乐…"));
    EXPECT_EQ(replace->accessibleName(), QStringLiteral("更换背景音乐"));

    // Removing it brings the add button back, as one undoable edit.
    const std::size_t before = undoSteps();
    QTest::mouseClick(remove, Qt::LeftButton);
    settle();
    EXPECT_FALSE(model->timeline()->backgroundMusicURL());
    EXPECT_EQ(undoSteps(), before + 1);
    EXPECT_FALSE(audio->musicRow()->isVisible());
    EXPECT_EQ(audio->addOrReplaceButton()->objectName(), QStringLiteral("editor.global.music.add"));
}

TEST_F(AudioControlsTest, ALongNameIsElidedInTheMiddleAndNeverWidensTheColumn)
{
    open(TakeBuilder::rich());
    showAudio();
    const int width = audio->width();
    const QString name =
        QStringLiteral("a very long name of a background track that goes on and on <b>.flac");
    setMusic(name.toStdString());
    QLabel *label = audio->musicNameLabel();
    EXPECT_EQ(audio->width(), width);
    EXPECT_LE(audio->minimumSizeHint().width(), kContentWidth);
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("a very")));
    EXPECT_TRUE(label->text().endsWith(QStringLiteral(".flac")));
    EXPECT_TRUE(label->text().contains(QChar(0x2026)));
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
    EXPECT_TRUE(label->toolTip().contains(QStringLiteral("&lt;b&gt;")));
    EXPECT_EQ(label->accessibleName(), name);
}

TEST_F(AudioControlsTest, TheRemoveButtonDoesNothingWhileExportingOrImporting)
{
    open(TakeBuilder::rich());
    showAudio();
    setMusic("/music/theme.m4a");
    struct Case
    {
        const char *what;
        std::function<void()> state;
        bool removes;
    };
    // Importing goes last: the fixture cannot end an import token it set.
    const Case cases[] = {
        {"exporting", [&] { probe->setExporting(true); }, false},
        {"idle", [&] { probe->setExporting(false); }, true},
        {"importing music",
         [&] {
             setMusic("/music/theme.m4a");
             probe->setMusicImport();
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.state();
        // Pressed as the user would, also when it is shown disabled.
        Q_EMIT audio->removeMusicButton()->clicked();
        settle();
        EXPECT_EQ(model->timeline()->backgroundMusicURL().has_value(), !c.removes);
    }
}

TEST_F(AudioControlsTest, WhileMusicIsCopiedTheImportRowLeadsAndOnlyTheLibraryStaysUsable)
{
    open(TakeBuilder::rich());
    showAudio();
    setMusic("/music/old.mp3");
    copyGate.hold();
    shell->chosen = {"/home/user/theme.m4a"};
    QTest::mouseClick(audio->addOrReplaceButton(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(model->importingMusic());
    ASSERT_EQ(shell->panels.size(), 1U);
    EXPECT_EQ(shown().importing, true);
    EXPECT_LT(audio->importRow()->y(), audio->musicRow()->y());
    EXPECT_FALSE(audio->removeMusicButton()->isEnabled());
    EXPECT_FALSE(audio->addOrReplaceButton()->isEnabled());
    EXPECT_TRUE(audio->libraryButton()->isEnabled());

    copyGate.release();
    ASSERT_TRUE(runUntil([&] { return !model->importingMusic(); }));
    settle();
    EXPECT_FALSE(shown().importing);
    EXPECT_EQ(audio->musicNameLabel()->text(), QStringLiteral("theme.m4a"));
    EXPECT_EQ(audio->addOrReplaceButton()->objectName(),
              QStringLiteral("editor.global.music.replace"));
    EXPECT_TRUE(audio->removeMusicButton()->isEnabled());
    EXPECT_TRUE(audio->addOrReplaceButton()->isEnabled());
}

TEST_F(AudioControlsTest, TheOriginalSoundRowNeedsASoundTrack)
{
    struct Case
    {
        const char *what;
        DemoTake take;
        bool sound;
        Shown expected;
    };
    const Case cases[] = {
        {"rich with sound", TakeBuilder::rich(), true, {false, false, true, true, true}},
        {"rich without sound", TakeBuilder::rich(), false, {false, false, false, true, true}},
        // Nothing optional at all: the buttons alone.
        {"bare without sound", TakeBuilder::bare(), false, {false, false, false, false, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        open(c.take, c.sound);
        showAudio();
        EXPECT_EQ(shown(), c.expected);
        EXPECT_TRUE(audio->addOrReplaceButton()->isVisible());
    }
}

TEST_F(AudioControlsTest, MuteGoesToSilenceAndBackToFullNotToTheEarlierLevel)
{
    open(TakeBuilder::rich(), true);
    showAudio();
    model->updateOriginalAudio(0.5);
    settle();
    QToolButton *mute = audio->muteButton();
    EXPECT_EQ(mute->objectName(), QStringLiteral("editor.global.originalAudio.remove"));
    struct Step
    {
        double level;
        const char *title;
    };
    const Step steps[] = {{0.5, "删除原声"}, {0, "恢复原声"}, {1, "删除原声"}, {0, "恢复原声"}};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(model->timeline()->originalAudio(), steps[i].level);
        EXPECT_EQ(audio->originalAudioLevel()->value(), steps[i].level);
        EXPECT_EQ(mute->accessibleName(), QString::fromUtf8(steps[i].title));
        EXPECT_EQ(mute->toolTip(), QString::fromUtf8(steps[i].title));
        QTest::mouseClick(mute, Qt::LeftButton);
        settle();
    }
}

TEST_F(AudioControlsTest, ALevelTypedIsOneEditAndAnEqualOneNone)
{
    open(TakeBuilder::rich(), true);
    showAudio();
    QLineEdit *field = audio->originalAudioLevel()->lineEdit();
    EXPECT_EQ(field->objectName(), QStringLiteral("editor.global.originalAudio.input"));
    struct Case
    {
        const char *typed;
        double level;
        std::size_t commits;
    };
    const Case cases[] = {
        {"0.5", 0.5, 1},
        {"0.5", 0.5, 0},
        {"0.50", 0.5, 0},
        {"7", 1, 1},
        {"loud", 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        const std::size_t before = undoSteps();
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QString::fromUtf8(c.typed));
        QTest::keyClick(field, Qt::Key_Return);
        settle();
        EXPECT_EQ(model->timeline()->originalAudio(), c.level);
        EXPECT_EQ(undoSteps() - before, c.commits);
    }
}

TEST_F(AudioControlsTest, ATypedLevelIsSavedWhenTheEditorIsLeft)
{
    open(TakeBuilder::rich(), true);
    showAudio();
    QLineEdit *field = audio->originalAudioLevel()->lineEdit();
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("0.3"));
    model->showLibrary();
    settle();
    EXPECT_EQ(model->stage(), StudioModel::Stage::Library);
    EXPECT_EQ(library->entries[summary.id].edits.originalAudio, 0.3);
}

TEST_F(AudioControlsTest, LooksInBothAppearancesAtScalesOneAndTwo)
{
    open(TakeBuilder::rich(), true);
    showAudio();
    setMusic("/music/an unusually long name for the background theme of this demo.m4a");
    model->updateOriginalAudio(0.75);
    settle();
    saveScreens(audio, QStringLiteral("inspector-audio"));
    copyGate.hold();
    shell->chosen = {"/home/user/theme.m4a"};
    QTest::mouseClick(audio->addOrReplaceButton(), Qt::LeftButton);
    settle();
    saveScreens(audio, QStringLiteral("inspector-audio-importing"));
}

} // namespace
} // namespace kestio::test
