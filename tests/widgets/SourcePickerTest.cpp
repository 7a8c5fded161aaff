#include "SetupTesting.h"

#include <KestioViews/SearchableSourcePicker.h>
#include <KestioViews/StudioListEmptyState.h>

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace kestio {
namespace {

std::vector<SourceOption> titled(const std::vector<QString> &titles)
{
    std::vector<SourceOption> options;
    SourceID id = 100;
    for (const QString &title : titles) {
        options.push_back(SourceOption{id++, title, 0});
    }
    return options;
}

std::vector<SourceOption> numbered(int count)
{
    std::vector<QString> titles;
    for (int i = 0; i < count; ++i) {
        titles.push_back(QStringLiteral("Window %1").arg(i));
    }
    return titled(titles);
}

TEST(SourceOptionMatches, EveryWordMustBeContainedCaseAndDiacriticInsensitively)
{
    const SourceOptionList list(titled({QStringLiteral("终端 · bash"),
                                        QStringLiteral("Résumé draft"),
                                        QStringLiteral("Firefox · Mozilla"),
                                        QStringLiteral("xterm"),
                                        QStringLiteral("<b>x</b>")}));
    struct Case
    {
        QString query;
        std::vector<SourceMatch> expected;
    };
    const std::vector<SourceMatch> everything{std::nullopt, 0, 1, 2, 3, 4};
    const Case cases[] = {
        {QString(), everything},
        {QStringLiteral("   \t "), everything},
        {QStringLiteral("xterm"), {3}},
        {QStringLiteral("XTERM"), {3}},
        {QStringLiteral("resume"), {1}},
        {QStringLiteral("RÉSUMÉ"), {1}},
        {QStringLiteral("draft resume"), {1}},
        {QStringLiteral("resume draft"), {1}},
        {QStringLiteral("终端"), {0}},
        {QStringLiteral("bash\u3000终端"), {0}},
        {QStringLiteral("mozilla firefox"), {2}},
        {QStringLiteral("fox fire"), {2}},
        // Words may overlap inside one title.
        {QStringLiteral("fire ref"), {2}},
        {QStringLiteral("x"), {2, 3, 4}},
        {QStringLiteral("<b>"), {4}},
        {QStringLiteral("nothing"), {}},
        {QStringLiteral("xterm nothing"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        EXPECT_EQ(list.matches(c.query), c.expected);
    }
}

TEST(SourceOptionMatches, AnEmptyListStillOffersTheNoneRow)
{
    const SourceOptionList list;
    EXPECT_EQ(list.matches(QString()), std::vector<SourceMatch>{std::nullopt});
    EXPECT_TRUE(list.matches(QStringLiteral("a")).empty());
    EXPECT_EQ(list.indexOf(std::nullopt), std::nullopt);
}

class SourcePickerTest : public test::SetupWidgetTest
{
protected:
    void SetUp() override
    {
        SetupWidgetTest::SetUp();
        window = new QWidget;
        window->resize(400, 300);
        picker = new SearchableSourcePicker({"窗口", "选择窗口", "搜索窗口或应用"},
                                            QStringLiteral("source.window"),
                                            {},
                                            window);
        picker->move(10, 10);
        picker->resize(300, 30);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override
    {
        delete window;
        SetupWidgetTest::TearDown();
    }

    void open()
    {
        QTest::mouseClick(picker->button(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([this] { return picker->menu()->isVisible(); }));
    }

    void key(Qt::Key key, bool autoRepeat = false)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
        QApplication::sendEvent(picker->menu()->searchField(), &press);
    }

    QWidget *window = nullptr;
    SearchableSourcePicker *picker = nullptr;
};

TEST_F(SourcePickerTest, TheListIsThirtyPixelsAnEntryUpToEightEntries)
{
    struct Case
    {
        int options;
        QString query;
        int entries;
        int height;
    };
    const Case cases[] = {
        {0, QString(), 1, 30},
        {1, QStringLiteral("Window"), 1, 30},
        {8, QStringLiteral("Window"), 8, 240},
        {9, QStringLiteral("Window"), 9, 240},
        {8, QString(), 9, 240},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options);
        picker->setOptions(numbered(c.options));
        open();
        picker->menu()->searchField()->setText(c.query);
        EXPECT_EQ(static_cast<int>(picker->menu()->matches().size()), c.entries);
        EXPECT_EQ(picker->menu()->list()->height(), c.height);
        EXPECT_EQ(picker->menu()->width(), 320);
        picker->menu()->close();
    }
}

TEST_F(SourcePickerTest, NoMatchShowsTheClearSearchPlaceholder)
{
    picker->setOptions(numbered(3));
    open();
    SourcePickerMenu *menu = picker->menu();
    menu->searchField()->setText(QStringLiteral("zzz"));
    EXPECT_TRUE(menu->matches().empty());
    EXPECT_TRUE(menu->emptyState()->isVisible());
    EXPECT_FALSE(menu->list()->isVisible());
    // Arrows are not taken and Return chooses nothing.
    QSignalSpy chosen(picker, &SearchableSourcePicker::selectionChosen);
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_TRUE(menu->isVisible());

    QPushButton *clear = menu->findChild<QPushButton *>(QStringLiteral("source.clearSearch"));
    ASSERT_NE(clear, nullptr);
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(menu->query(), QString());
    EXPECT_EQ(menu->matches().size(), 4u);
    EXPECT_EQ(menu->highlighted(), 0);
    EXPECT_TRUE(menu->searchField()->hasFocus());
}

TEST_F(SourcePickerTest, ArrowsClampAtBothEndsAndEveryQueryChangeResetsTheHighlight)
{
    picker->setOptions(numbered(3));
    open();
    SourcePickerMenu *menu = picker->menu();
    EXPECT_EQ(menu->highlighted(), 0);
    key(Qt::Key_Up);
    EXPECT_EQ(menu->highlighted(), 0);
    key(Qt::Key_Down);
    key(Qt::Key_Down, true);
    key(Qt::Key_Down, true);
    EXPECT_EQ(menu->highlighted(), 3);
    key(Qt::Key_Down);
    EXPECT_EQ(menu->highlighted(), 3);
    key(Qt::Key_Up);
    EXPECT_EQ(menu->highlighted(), 2);
    QTest::keyClicks(menu->searchField(), QStringLiteral("Win"));
    EXPECT_EQ(menu->highlighted(), 0);
    key(Qt::Key_Down);
    QTest::keyClick(menu->searchField(), Qt::Key_Backspace);
    EXPECT_EQ(menu->highlighted(), 0);
}

TEST_F(SourcePickerTest, ReturnChoosesTheHighlightedRowAndTheNoneRowChoosesNothing)
{
    picker->setOptions(numbered(3));
    picker->setSelection(101);
    open();
    SourcePickerMenu *menu = picker->menu();
    // Opening highlights the current entry: the none row comes first.
    EXPECT_EQ(menu->highlighted(), 2);
    QSignalSpy chosen(picker, &SearchableSourcePicker::selectionChosen);
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).value<std::optional<SourceID>>(), std::optional<SourceID>(102));
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(picker->button()->title(), QStringLiteral("Window 2"));
    EXPECT_TRUE(picker->button()->hasIcon());
    EXPECT_TRUE(picker->button()->hasFocus());

    open();
    EXPECT_EQ(menu->highlighted(), 3);
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    key(Qt::Key_Return);
    ASSERT_EQ(chosen.count(), 2);
    EXPECT_EQ(chosen.at(1).at(0).value<std::optional<SourceID>>(), std::nullopt);
    EXPECT_EQ(picker->selection(), std::nullopt);
    EXPECT_EQ(picker->button()->title(), QStringLiteral("选择窗口"));
    EXPECT_FALSE(picker->button()->hasIcon());
}

TEST_F(SourcePickerTest, EscapeClosesWithoutChanging)
{
    picker->setOptions(numbered(3));
    picker->setSelection(100);
    open();
    QSignalSpy chosen(picker, &SearchableSourcePicker::selectionChosen);
    key(Qt::Key_Down);
    key(Qt::Key_Escape);
    EXPECT_FALSE(picker->menu()->isVisible());
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_EQ(picker->selection(), std::optional<SourceID>(100));
    // The focus comes back when the window is active again, which a busy X server may delay.
    EXPECT_TRUE(QTest::qWaitFor([this] { return picker->button()->hasFocus(); }));
}

TEST_F(SourcePickerTest, AClickOutsideClosesTheMenuWithoutChanging)
{
    picker->setOptions(numbered(3));
    picker->setSelection(101);
    open();
    QSignalSpy chosen(picker, &SearchableSourcePicker::selectionChosen);
    // The pop-over holds the pointer, so a press anywhere else reaches it outside its rect.
    QTest::mouseClick(picker->menu(),
                      Qt::LeftButton,
                      {},
                      QPoint(-30, picker->menu()->height() + 40));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !picker->menu()->isVisible(); }));
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_EQ(picker->selection(), std::optional<SourceID>(101));
}

TEST_F(SourcePickerTest, TheHighlightFollowsTheHoveredRowAndStaysWhenThePointerLeaves)
{
    picker->setOptions(numbered(5));
    open();
    QListView *list = picker->menu()->list();
    const QRect third = list->visualRect(list->model()->index(3, 0));
    QTest::mouseMove(list->viewport(), third.center());
    EXPECT_TRUE(QTest::qWaitFor([this] { return picker->menu()->highlighted() == 3; }));
    QTest::mouseMove(picker->menu()->searchField(), QPoint(5, 5));
    QTest::qWait(50);
    EXPECT_EQ(picker->menu()->highlighted(), 3);
    QSignalSpy chosen(picker, &SearchableSourcePicker::selectionChosen);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third.center());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).value<std::optional<SourceID>>(), std::optional<SourceID>(102));
}

TEST_F(SourcePickerTest, OpeningWithAChoiceFarDownScrollsItIntoView)
{
    picker->setOptions(numbered(40));
    picker->setSelection(135);
    open();
    QListView *list = picker->menu()->list();
    EXPECT_EQ(picker->menu()->highlighted(), 36);
    const QRect row = list->visualRect(list->model()->index(36, 0));
    EXPECT_TRUE(list->viewport()->rect().contains(row));
    // The arrows keep the highlight in view as well.
    for (int i = 0; i < 3; ++i) {
        key(Qt::Key_Down);
    }
    EXPECT_EQ(picker->menu()->highlighted(), 39);
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(list->model()->index(39, 0))));
}

TEST_F(SourcePickerTest, DisablingThePickerClosesItsMenu)
{
    picker->setOptions(numbered(3));
    open();
    picker->setEnabled(false);
    EXPECT_FALSE(picker->menu()->isVisible());
    QTest::mouseClick(picker->button(), Qt::LeftButton);
    EXPECT_FALSE(picker->menu()->isVisible());
}

TEST_F(SourcePickerTest, ReturnAndSpaceOpenTheMenuFromTheButton)
{
    picker->setOptions(numbered(2));
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        picker->button()->setFocus();
        QTest::keyClick(picker->button(), key);
        EXPECT_TRUE(QTest::qWaitFor([this] { return picker->menu()->isVisible(); }));
        EXPECT_TRUE(picker->menu()->searchField()->hasFocus());
        picker->menu()->close();
    }
}

TEST_F(SourcePickerTest, TitlesFromOutsideArePlainText)
{
    picker->setOptions({SourceOption{7, QStringLiteral("<b>x</b>"), 0}});
    picker->setSelection(7);
    EXPECT_EQ(picker->button()->title(), QStringLiteral("<b>x</b>"));
    EXPECT_TRUE(picker->button()->toolTip().contains(QStringLiteral("&lt;b&gt;")));
    open();
    const QModelIndex row = picker->menu()->list()->model()->index(1, 0);
    EXPECT_EQ(row.data(Qt::DisplayRole).toString(), QStringLiteral("<b>x</b>"));
}

} // namespace
} // namespace kestio
