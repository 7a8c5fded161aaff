#include "InspectorSectionTesting.h"

#include <KestioPresentation/BackgroundPreset.h>
#include <KestioViews/AudioControls.h>
#include <KestioViews/BackgroundControls.h>
#include <KestioViews/InspectorNumber.h>
#include <KestioViews/InteractionCueControls.h>

#include <QLineEdit>

#include <set>

namespace kestio::test {
namespace {

// The three sections of the whole recording side by side, as the inspector stacks them.
class InspectorSectionsTest : public InspectorSectionTest
{
protected:
    void SetUp() override
    {
        InspectorSectionTest::SetUp();
        open(TakeBuilder::rich(), true);
        sections = show([this](QWidget *parent) {
            auto *column = new QWidget(parent);
            auto *layout = new QVBoxLayout(column);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(14);
            layout->addWidget(new BackgroundControls(*model, column));
            layout->addWidget(new InteractionCueControls(*model, column));
            layout->addWidget(new AudioControls(
                *model,
                [] {},
                column));
            return column;
        });
    }

    std::set<QObject *> descendants() const
    {
        const QList<QObject *> all = sections->findChildren<QObject *>();
        return {all.begin(), all.end()};
    }

    QWidget *sections = nullptr;
};

TEST_F(InspectorSectionsTest, EditsUndoPlaybackAndImportsUpdateTheWidgetsInPlace)
{
    const std::set<QObject *> before = descendants();
    auto *background = sections->findChild<BackgroundControls *>();
    QLineEdit *level = sections->findChild<AudioControls *>()->originalAudioLevel()->lineEdit();
    level->setFocus();
    level->selectAll();
    QTest::keyClicks(level, QStringLiteral("0.2"));
    const int cursor = level->cursorPosition();

    QTest::mouseClick(background->presetSwatch(7), Qt::LeftButton);
    model->updateAppearance([](MovieAppearance &a) { a.background = MovieBackground::original(); });
    model->setBackgroundMusic(std::filesystem::path("/music/theme.m4a"));
    model->updateAppearance([](MovieAppearance &a) { a.clickSound = ClickSound::Deep; });
    probe->setImportingBackground(true);
    probe->setImportingBackground(false);
    model->undo();
    model->redo();
    for (int tick = 0; tick < 60; ++tick) {
        model->seek(tick / 30.0);
    }
    settle();

    EXPECT_EQ(descendants(), before);
    // The typed level is still a draft where it was typed.
    EXPECT_TRUE(level->hasFocus());
    EXPECT_EQ(level->text(), QStringLiteral("0.2"));
    EXPECT_EQ(level->cursorPosition(), cursor);
    EXPECT_EQ(model->timeline()->originalAudio(), 1);
}

TEST_F(InspectorSectionsTest, OnlyTextFieldsTakeTheKeyboardFocus)
{
    for (QWidget *widget : sections->findChildren<QWidget *>()) {
        // A pop-up's list lives in a window of its own.
        if (widget->focusPolicy() != Qt::NoFocus && widget->window() == sections->window()) {
            EXPECT_TRUE(qobject_cast<QLineEdit *>(widget))
                << widget->metaObject()->className() << " " << widget->objectName().toStdString();
        }
    }
}

TEST_F(InspectorSectionsTest, LookInBothAppearancesAtScalesOneAndTwo)
{
    model->setBackgroundMusic(std::filesystem::path("/music/theme.m4a"));
    QTest::mouseClick(sections->findChild<BackgroundControls *>()->presetSwatch(0), Qt::LeftButton);
    settle();
    saveScreens(sections, QStringLiteral("inspector-global-sections"));
}

} // namespace
} // namespace kestio::test
