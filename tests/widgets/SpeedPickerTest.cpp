#include "InspectorTesting.h"
#include "KitTesting.h"

#include <KestioPresentation/TimelineTexts.h>
#include <KestioViews/SpeedPicker.h>
#include <KestioViews/StudioLanguage.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>

#include <gtest/gtest.h>

#include <vector>

namespace kestio::test {
namespace {

class SpeedPickerTest : public InspectorWidgetFixture
{
protected:
    // Leaves the rich take for one of 30 s in three sections.
    void openSections()
    {
        model->showLibrary();
        settle();
        summary = library->add(30);
        library->entries[summary.id].edits.speedSections = {{0, PlaybackSpeed::Normal},
                                                            {10, PlaybackSpeed::Double},
                                                            {20, PlaybackSpeed::Half}};
        openInEditor(summary);
        player = finishRender();
        ASSERT_TRUE(player);
    }

    const std::vector<SpeedSection> &sections() const { return model->timeline()->speedSections(); }

    // Opens the pop-up, moves to the option at `index` and takes it with Return, as the user
    // picks it.
    void pick(QComboBox *combo, int index)
    {
        combo->showPopup();
        QAbstractItemView *list = combo->view();
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }));
        list->setCurrentIndex(list->model()->index(index, 0));
        QTest::keyClick(list, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }));
        settle();
    }
};

TEST_F(SpeedPickerTest, ListsTheNineRatesVerbatim)
{
    for (const QLocale &locale : {QLocale(QLocale::English, QLocale::UnitedStates),
                                  QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(locale);
        auto *picker = host(new SpeedPicker(*model, QStringLiteral("editor.footage.speed")));
        QComboBox *combo =
            findByIdentifier<QComboBox>(picker, QStringLiteral("editor.footage.speed"));
        ASSERT_EQ(combo, picker->comboBox());
        QStringList texts;
        for (int index = 0; index < combo->count(); ++index) {
            texts.push_back(combo->itemText(index));
        }
        const bool de = locale.language() == QLocale::German;
        EXPECT_EQ(
            texts,
            de ? utf8List({"0,25×", "0,5×", "0,75×", "1×", "1,25×", "1,5×", "2×", "3×", "4×"})
               : utf8List({"0.25×", "0.5×", "0.75×", "1×", "1.25×", "1.5×", "2×", "3×", "4×"}));
        EXPECT_EQ(combo->accessibleName(), QStringLiteral("播放速率"));
        EXPECT_EQ(picker->findChild<QLabel *>()->text(), QStringLiteral("播放速率"));
        EXPECT_EQ(combo->focusPolicy(), Qt::NoFocus);
    }
}

TEST_F(SpeedPickerTest, AChoiceSetsTheSpeedOfTheSectionAsGiven)
{
    openSections();
    auto *picker = host(new SpeedPicker(*model, QStringLiteral("editor.footage.speed")));
    picker->setSection(sections()[1]);
    QComboBox *combo = picker->comboBox();
    EXPECT_EQ(combo->currentText(), QStringLiteral("2×"));
    const std::size_t steps = probe->undoCount();

    pick(combo, 6);
    EXPECT_EQ(probe->undoCount(), steps) << "the section's own speed changes nothing";

    pick(combo, 8);
    EXPECT_EQ(sections(),
              (std::vector<SpeedSection>{{0, PlaybackSpeed::Normal},
                                         {10, PlaybackSpeed::Quadruple},
                                         {20, PlaybackSpeed::Half}}));
    EXPECT_EQ(probe->undoCount(), steps + 1);
    EXPECT_EQ(combo->currentText(), QStringLiteral("4×"));

    // Setting a section shows its speed and commits nothing.
    picker->setSection(sections()[2]);
    EXPECT_EQ(combo->currentText(), QStringLiteral("0.5×"));
    EXPECT_EQ(probe->undoCount(), steps + 1);
}

TEST_F(SpeedPickerTest, FollowsTheInterfaceLanguage)
{
    auto *picker = host(new SpeedPicker(*model, QStringLiteral("editor.footage.speed")));
    picker->setSection({0, PlaybackSpeed::OneAndAHalf});
    useLanguage(QStringLiteral("en"));
    applyInterfaceLanguage();
    QApplication::processEvents();
    EXPECT_EQ(picker->findChild<QLabel *>()->text(), QStringLiteral("Playback Speed"));
    EXPECT_EQ(picker->comboBox()->accessibleName(), QStringLiteral("Playback Speed"));
    EXPECT_EQ(picker->comboBox()->currentText(), QString::fromUtf8("1.5×"));
    useLanguage(QStringLiteral("zh-Hans"));
    applyInterfaceLanguage();
}

} // namespace
} // namespace kestio::test
