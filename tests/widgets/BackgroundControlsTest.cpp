#include "InspectorSectionTesting.h"

#include <KestioPresentation/BackgroundPreset.h>
#include <KestioViews/BackgroundControls.h>

#include <QColorDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <optional>

namespace kestio::test {
namespace {

using Mode = BackgroundControls::BackgroundMode;

const MovieColor kDefaultSolid(0.13, 0.12, 0.20);

class BackgroundControlsTest : public InspectorSectionTest
{
protected:
    void SetUp() override
    {
        InspectorSectionTest::SetUp();
        open(TakeBuilder::rich());
    }

    BackgroundControls *showControls()
    {
        controls = show([this](QWidget *parent) { return new BackgroundControls(*model, parent); });
        return controls;
    }

    // Sets the stored background as an edit of its own.
    void store(const MovieBackground &background)
    {
        model->updateAppearance(
            [&background](MovieAppearance &appearance) { appearance.background = background; });
        settle();
    }

    QComboBox *modePicker() const
    {
        return findByIdentifier<QComboBox>(controls, QStringLiteral("editor.global.background"));
    }

    // The ids of the checked swatches.
    std::vector<std::string> checkedSwatches() const
    {
        std::vector<std::string> ids;
        for (std::size_t i = 0; i < BackgroundPreset::all().size(); ++i) {
            if (controls->presetSwatch(i)->isChecked()) {
                ids.emplace_back(controls->presetSwatch(i)->preset().id);
            }
        }
        return ids;
    }

    // Which of the solid, start and end wells and the image button show.
    std::array<bool, 4> shownEditors() const
    {
        return {controls->solidColorWell()->isVisible(),
                controls->startColorWell()->isVisible(),
                controls->endColorWell()->isVisible(),
                changeImageButton()->isVisible()};
    }

    QPushButton *changeImageButton() const
    {
        for (QPushButton *button : controls->findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("更换背景图片")) {
                return button;
            }
        }
        ADD_FAILURE() << "no change-image button";
        return nullptr;
    }

    // Clicks the well and, once Qt's colour dialog is up, lets `answer` handle it.
    void pickWith(ColorWell *well, std::function<void(QColorDialog *)> answer)
    {
        bool answered = false;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            EXPECT_TRUE(dialog->testOption(QColorDialog::DontUseNativeDialog));
            EXPECT_FALSE(dialog->testOption(QColorDialog::ShowAlphaChannel));
            answered = true;
            answer(dialog);
        });
        QTest::mouseClick(well, Qt::LeftButton);
        settle();
        EXPECT_TRUE(answered);
    }

    BackgroundControls *controls = nullptr;
};

TEST_F(BackgroundControlsTest, AFreshRecordingsPurpleIsAGradientButNoPreset)
{
    store(MovieBackground::purple());
    showControls();
    EXPECT_EQ(appearance().background, MovieBackground::purple());
    EXPECT_TRUE(checkedSwatches().empty());
    EXPECT_FALSE(controls->selectedPreset());
    EXPECT_EQ(modePicker()->currentText(), QStringLiteral("渐变"));
    EXPECT_EQ(shownEditors(), (std::array<bool, 4>{false, true, true, false}));
    const auto *purple = std::get_if<MovieBackground::Gradient>(&appearance().background.value);
    ASSERT_TRUE(purple);
    EXPECT_EQ(controls->startColorWell()->color(), BackgroundControls::color(purple->first));
    EXPECT_EQ(controls->endColorWell()->color(), BackgroundControls::color(purple->second));
    // Twelve swatches in six columns, two rows, each named and identified by its preset.
    for (std::size_t i = 0; i < 12; ++i) {
        PresetSwatch *swatch = controls->presetSwatch(i);
        const BackgroundPreset &preset = BackgroundPreset::all()[i];
        EXPECT_EQ(swatch->objectName().toStdString(),
                  "editor.global.preset." + std::string(preset.id));
        EXPECT_EQ(swatch->toolTip(), QString::fromUtf8(preset.name));
        EXPECT_EQ(swatch->accessibleName(), QString::fromUtf8(preset.name));
        EXPECT_EQ(swatch->focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(swatch->height(), 26);
        EXPECT_EQ(swatch->y() > controls->presetSwatch(0)->y(), i >= 6) << i;
    }
    EXPECT_EQ(modePicker()->count(), 4);
    EXPECT_EQ(modePicker()->focusPolicy(), Qt::NoFocus);
}

TEST_F(BackgroundControlsTest, EachStyleChoiceGivesItsBackgroundOnlyWhenItChangesSomething)
{
    const MovieBackground berry = BackgroundPreset::all().front().gradient();
    const MovieBackground grey = MovieBackground::solid({0.5, 0.5, 0.5});
    struct Case
    {
        const char *what;
        MovieBackground stored;
        Mode choice;
        MovieBackground expected;
        std::size_t commits;
        std::array<bool, 4> editors;
        std::optional<const char *> presetName;
    };
    const Case cases[] = {
        {"purple to solid",
         MovieBackground::purple(),
         Mode::Solid,
         MovieBackground::solid(kDefaultSolid),
         1,
         {true, false, false, false},
         std::nullopt},
        {"another solid colour to solid",
         grey,
         Mode::Solid,
         MovieBackground::solid(kDefaultSolid),
         1,
         {true, false, false, false},
         std::nullopt},
        {"the default solid to solid",
         MovieBackground::solid(kDefaultSolid),
         Mode::Solid,
         MovieBackground::solid(kDefaultSolid),
         0,
         {true, false, false, false},
         std::nullopt},
        {"purple to gradient",
         MovieBackground::purple(),
         Mode::Gradient,
         berry,
         1,
         {false, true, true, false},
         "莓果"},
        {"solid to gradient", grey, Mode::Gradient, berry, 1, {false, true, true, false}, "莓果"},
        {"berry to gradient", berry, Mode::Gradient, berry, 0, {false, true, true, false}, "莓果"},
        {"purple to original",
         MovieBackground::purple(),
         Mode::Original,
         MovieBackground::original(),
         1,
         {false, false, false, false},
         std::nullopt},
        {"original to original",
         MovieBackground::original(),
         Mode::Original,
         MovieBackground::original(),
         0,
         {false, false, false, false},
         std::nullopt},
    };
    showControls();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        store(c.stored);
        const std::size_t before = undoSteps();
        choose(modePicker(), int(c.choice));
        EXPECT_EQ(appearance().background, c.expected);
        EXPECT_EQ(undoSteps() - before, c.commits);
        EXPECT_EQ(modePicker()->currentIndex(), int(c.choice));
        EXPECT_EQ(shownEditors(), c.editors);
        const std::optional<BackgroundPreset> selected = controls->selectedPreset();
        ASSERT_EQ(selected.has_value(), c.presetName.has_value());
        if (selected) {
            EXPECT_STREQ(selected->name, *c.presetName);
            EXPECT_EQ(checkedSwatches(), std::vector<std::string>{std::string(selected->id)});
        }
    }
    EXPECT_EQ(controls->solidColorWell()->isVisible(), false);
}

TEST_F(BackgroundControlsTest, TheSwitchToSolidShowsTheDefaultColour)
{
    store(MovieBackground::solid({0.9, 0.1, 0.1}));
    showControls();
    choose(modePicker(), int(Mode::Solid));
    EXPECT_EQ(controls->solidColorWell()->color(), BackgroundControls::color(kDefaultSolid));
}

TEST_F(BackgroundControlsTest, ThePictureChoiceOnlyOpensThePanelAndACancelKeepsTheStyle)
{
    store(MovieBackground::purple());
    showControls();
    shell->chosen.clear();
    const std::size_t before = undoSteps();
    choose(modePicker(), int(Mode::Image));
    ASSERT_EQ(shell->panels.size(), 1U);
    EXPECT_EQ(appearance().background, MovieBackground::purple());
    EXPECT_EQ(undoSteps(), before);
    EXPECT_EQ(modePicker()->currentText(), QStringLiteral("渐变"));
    EXPECT_EQ(shownEditors(), (std::array<bool, 4>{false, true, true, false}));
}

TEST_F(BackgroundControlsTest, AChosenPictureShowsThePictureStyleAndItsButton)
{
    const std::filesystem::path file = dir / "canvas.png";
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(QString::fromStdString(file.string())));
    shell->chosen = {file};
    showControls();
    choose(modePicker(), int(Mode::Image));
    ASSERT_TRUE(runUntil([&] { return !model->importingBackground(); }));
    settle();
    EXPECT_TRUE(std::holds_alternative<MovieBackground::Image>(appearance().background.value));
    EXPECT_EQ(modePicker()->currentText(), QStringLiteral("图片"));
    EXPECT_EQ(shownEditors(), (std::array<bool, 4>{false, false, false, true}));
    EXPECT_TRUE(checkedSwatches().empty());

    // The button picks again; every pick is a new picture.
    const std::size_t before = undoSteps();
    QTest::mouseClick(changeImageButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return !model->importingBackground(); }));
    settle();
    EXPECT_EQ(shell->panels.size(), 2U);
    EXPECT_EQ(undoSteps(), before + 1);
}

TEST_F(BackgroundControlsTest, WhileAPictureLoadsTheSwatchesPickerAndButtonWait)
{
    store(MovieBackground::image(BackgroundImage({}, "earlier")));
    showControls();
    QWidget *loading = nullptr;
    for (QLabel *label : controls->findChildren<QLabel *>()) {
        if (label->text() == QStringLiteral("正在读取背景图片")) {
            loading = label;
        }
    }
    ASSERT_TRUE(loading);
    EXPECT_FALSE(loading->isVisible());
    for (const bool importing : {true, false}) {
        SCOPED_TRACE(importing);
        probe->setImportingBackground(importing);
        settle();
        EXPECT_EQ(loading->isVisible(), importing);
        EXPECT_EQ(controls->presetSwatch(0)->isEnabled(), !importing);
        EXPECT_EQ(modePicker()->isEnabled(), !importing);
        EXPECT_EQ(changeImageButton()->isEnabled(), !importing);
    }
}

TEST_F(BackgroundControlsTest, ASwatchGivesItsGradientAndTheSelectedOneCommitsNothing)
{
    showControls();
    for (std::size_t i = 0; i < BackgroundPreset::all().size(); ++i) {
        const BackgroundPreset &preset = BackgroundPreset::all()[i];
        SCOPED_TRACE(std::string(preset.id));
        const std::size_t before = undoSteps();
        QTest::mouseClick(controls->presetSwatch(i), Qt::LeftButton);
        settle();
        EXPECT_EQ(appearance().background, preset.gradient());
        EXPECT_EQ(undoSteps(), before + 1);
        EXPECT_EQ(checkedSwatches(), std::vector<std::string>{std::string(preset.id)});
        EXPECT_EQ(controls->selectedPreset(), preset);

        QTest::mouseClick(controls->presetSwatch(i), Qt::LeftButton);
        settle();
        EXPECT_EQ(undoSteps(), before + 1);
        EXPECT_TRUE(controls->presetSwatch(i)->isChecked());
    }
    // An undo brings the previous preset's mark back.
    model->undo();
    settle();
    EXPECT_EQ(checkedSwatches(), std::vector<std::string>{"bolt"});
}

TEST_F(BackgroundControlsTest, AnAcceptedColourIsOneCommitAndACancelledOneNone)
{
    const BackgroundPreset berry = BackgroundPreset::all().front();
    const QColor red = QColor::fromRgbF(1, 0, 0);
    struct Case
    {
        const char *what;
        MovieBackground stored;
        ColorWell *(BackgroundControls::*well)() const;
        std::optional<QColor> accepted;
        MovieBackground expected;
    };
    const Case cases[] = {
        {"a solid colour accepted",
         MovieBackground::solid(kDefaultSolid),
         &BackgroundControls::solidColorWell,
         red,
         MovieBackground::solid({1, 0, 0})},
        {"a solid colour cancelled",
         MovieBackground::solid(kDefaultSolid),
         &BackgroundControls::solidColorWell,
         std::nullopt,
         MovieBackground::solid(kDefaultSolid)},
        {"the start accepted",
         berry.gradient(),
         &BackgroundControls::startColorWell,
         red,
         MovieBackground::gradient({1, 0, 0}, berry.end)},
        {"the end accepted",
         berry.gradient(),
         &BackgroundControls::endColorWell,
         red,
         MovieBackground::gradient(berry.start, {1, 0, 0})},
        {"the end cancelled",
         berry.gradient(),
         &BackgroundControls::endColorWell,
         std::nullopt,
         berry.gradient()},
        // The dialog hands the shown colour back at its own precision: still no change.
        {"the shown colour accepted",
         berry.gradient(),
         &BackgroundControls::startColorWell,
         BackgroundControls::color(berry.start),
         berry.gradient()},
    };
    showControls();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        store(c.stored);
        const std::size_t before = undoSteps();
        pickWith((controls->*c.well)(), [&](QColorDialog *dialog) {
            if (c.accepted) {
                dialog->setCurrentColor(*c.accepted);
                dialog->accept();
            } else {
                dialog->setCurrentColor(QColor(Qt::green));
                dialog->reject();
            }
        });
        EXPECT_EQ(appearance().background, c.expected);
        EXPECT_EQ(undoSteps() - before, c.expected == c.stored ? 0U : 1U);
    }
    // A preset changed by a well is no preset any more.
    store(berry.gradient());
    ASSERT_EQ(checkedSwatches(), std::vector<std::string>{"berry"});
    pickWith(controls->startColorWell(), [&](QColorDialog *dialog) {
        dialog->setCurrentColor(red);
        dialog->accept();
    });
    EXPECT_TRUE(checkedSwatches().empty());
    EXPECT_FALSE(controls->selectedPreset());
}

TEST_F(BackgroundControlsTest, APickedColourIsReadAsSRGBAndAnInvalidOneIsIgnored)
{
    struct Case
    {
        const char *what;
        QColor picked;
        std::optional<MovieColor> expected;
    };
    const Case cases[] = {
        {"invalid", QColor(), std::nullopt},
        {"rgb", QColor::fromRgbF(0.25f, 0.5f, 1), MovieColor(0.25, 0.5, 1)},
        {"hsv", QColor::fromHsvF(0, 1, 1), MovieColor(1, 0, 0)},
        {"cmyk", QColor::fromCmykF(0, 0, 0, 1), MovieColor(0, 0, 0)},
        {"beyond sRGB", QColor::fromRgbF(1.5f, -0.25f, 0.5f), MovieColor(1, 0, 0.5)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<MovieColor> read = BackgroundControls::movieColor(c.picked);
        ASSERT_EQ(read.has_value(), c.expected.has_value());
        if (read) {
            EXPECT_NEAR(read->red(), c.expected->red(), 1e-4);
            EXPECT_NEAR(read->green(), c.expected->green(), 1e-4);
            EXPECT_NEAR(read->blue(), c.expected->blue(), 1e-4);
        }
    }
}

TEST_F(BackgroundControlsTest, TheSelectedSwatchRunsFromBottomLeadingToTopTrailing)
{
    showControls();
    QTest::mouseClick(controls->presetSwatch(4), Qt::LeftButton);
    settle();
    PresetSwatch *soda = controls->presetSwatch(4);
    const QImage image = renderedAt(soda, 2);
    const QRectF area(QPointF(0, 0), QSizeF(soda->size()));
    // Just inside the border: the start's colour at the bottom-leading corner, the end's
    // at the top-trailing one.
    const QColor start = pixelAt(image, area.bottomLeft() + QPointF(5, -5));
    const QColor end = pixelAt(image, area.topRight() + QPointF(-5, 5));
    const BackgroundPreset &preset = soda->preset();
    EXPECT_TRUE(sameColour(start, BackgroundControls::color(preset.start), 40))
        << start.name().toStdString();
    EXPECT_TRUE(sameColour(end, BackgroundControls::color(preset.end), 40))
        << end.name().toStdString();
    // The selected border is white, the others' a thin line of the palette's text colour.
    EXPECT_TRUE(sameColour(pixelAt(image, {area.center().x(), 0.5}), QColor(Qt::white), 30));
}

TEST_F(BackgroundControlsTest, ALongPresetNameNeverWidensTheColumn)
{
    showControls();
    QTest::mouseClick(controls->presetSwatch(3), Qt::LeftButton);
    settle();
    const int width = controls->width();
    EXPECT_LE(controls->minimumSizeHint().width(), kContentWidth);
    useLanguage(QStringLiteral("en"));
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(controls, &change);
    for (QWidget *child : controls->findChildren<QWidget *>()) {
        QApplication::sendEvent(child, &change);
    }
    settle();
    EXPECT_EQ(controls->width(), width);
    EXPECT_LE(controls->minimumSizeHint().width(), kContentWidth);
    EXPECT_EQ(controls->presetSwatch(3)->toolTip(), QStringLiteral("Morning Mist"));
    useLanguage(QStringLiteral("zh-Hans"));
}

TEST_F(BackgroundControlsTest, LooksInBothAppearancesAtScalesOneAndTwo)
{
    store(BackgroundPreset::all()[1].gradient());
    showControls();
    saveScreens(controls, QStringLiteral("inspector-background"));
}

} // namespace
} // namespace kestio::test
