#include "LibraryTesting.h"

#include <KestioApplication/RecordingLibraryError.h>
#include <KestioViews/LibraryBusyIndicator.h>
#include <KestioViews/LibraryUnavailableView.h>
#include <KestioViews/RecordingGrid.h>
#include <KestioViews/RecordingLibraryView.h>
#include <KestioViews/StudioScrollView.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace kestio::test {
namespace {

// A library whose recordings record the renames and deletes the controller asks for.
class CountingLibrary : public PosterLibrary
{
public:
    void rename(const RecordingID &id, const std::optional<std::string> &name) override
    {
        renames.emplace_back(id, name);
        PosterLibrary::rename(id, name);
    }
    void deleteRecording(const RecordingID &id) override
    {
        deletes.push_back(id);
        PosterLibrary::deleteRecording(id);
    }
    QCoro::Task<std::vector<RecordingSummary>> recordings() override
    {
        ++listings;
        co_return co_await PosterLibrary::recordings();
    }

    std::vector<std::pair<RecordingID, std::optional<std::string>>> renames;
    std::vector<RecordingID> deletes;
    int listings = 0;
};

class RecordingLibraryViewTest : public LibraryFixture
{
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        counting = std::make_shared<CountingLibrary>();
        library = counting;
        model = makeQuietStudio(counting, std::make_shared<FakeRecordingWorkspace>(), shell);
    }

    RecordingLibraryView *makeView(int width = 1040, int height = 660)
    {
        view = new RecordingLibraryView(
            *model,
            [this] { ++musicShown; },
            [this] { ++settingsOpened; });
        view->resize(width, height);
        return view;
    }

    RecordingLibraryView *showView(int width = 1040, int height = 660)
    {
        makeView(width, height);
        EXPECT_TRUE(showAndWait(view, QSize(width, height)));
        settle();
        return view;
    }

    template<typename T = QWidget>
    T *find(const char *identifier)
    {
        return findByIdentifier<T>(view, QString::fromUtf8(identifier));
    }

    RecordingGrid *grid() { return view->grid(); }

    std::shared_ptr<CountingLibrary> counting;
    RecordingLibraryView *view = nullptr;
    int musicShown = 0;
    int settingsOpened = 0;
};

TEST_F(RecordingLibraryViewTest, TheListStateFollowsTheControllersList)
{
    showView();
    // Nothing loaded yet: the tile and a progress indicator.
    EXPECT_TRUE(find("library.newRecording")->isVisible());
    EXPECT_TRUE(grid()->loadingIndicator()->isVisible());
    EXPECT_FALSE(grid()->unavailableView()->isVisible());

    // A failure: its own text verbatim, and 重试 refreshes once.
    counting->listGate.failWith(RecordingLibraryError(RecordingLibraryErrorCase::Unavailable));
    loadList();
    EXPECT_FALSE(grid()->loadingIndicator()->isVisible());
    ASSERT_TRUE(grid()->unavailableView()->isVisible());
    const QLabel *detail = grid()->unavailableView()->detailLabel();
    EXPECT_EQ(detail->text().toStdString(), "没有找到这条录制。");
    EXPECT_EQ(detail->textFormat(), Qt::PlainText);
    EXPECT_TRUE(grid()->cards().empty());

    counting->listGate.succeedAgain();
    const int before = counting->listings;
    auto *retry = find<QPushButton>("library.retry");
    ASSERT_NE(retry, nullptr);
    QTest::mouseClick(retry, Qt::LeftButton);
    settle();
    EXPECT_EQ(counting->listings, before + 1);

    // A success with nothing in it: the tile alone, no text.
    EXPECT_FALSE(grid()->loadingIndicator()->isVisible());
    EXPECT_FALSE(grid()->unavailableView()->isVisible());
    EXPECT_TRUE(grid()->cards().empty());
    EXPECT_TRUE(find("library.newRecording")->isVisible());
}

TEST_F(RecordingLibraryViewTest, AFailureTextIsShownAsItIsInEitherLanguage)
{
    useLanguage("en");
    showView();
    counting->listGate.failWith(std::runtime_error("<b>disk</b> 没有找到这条录制。"));
    loadList();
    EXPECT_EQ(grid()->unavailableView()->detailLabel()->text().toStdString(),
              "<b>disk</b> 没有找到这条录制。");
}

TEST_F(RecordingLibraryViewTest, HeaderButtonsFollowImportingAndOpening)
{
    const RecordingSummary opened = counting->add(5, "opened");
    counting->add(5, "other");
    showView();
    loadList();
    auto *import = find<QPushButton>("library.import");
    auto *music = find<QPushButton>("library.music");
    auto *settings = find<QPushButton>("library.settings");
    auto *importing = find("library.importing");
    ASSERT_TRUE(import && music && settings && importing);

    const struct
    {
        bool importing;
        bool opening;
        bool importEnabled;
        bool musicEnabled;
    } cases[] = {
        {false, false, true, true},
        {true, false, false, true},
        {false, true, false, false},
        {true, true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "importing " << c.importing << " opening " << c.opening);
        counting->importGate.hold();
        counting->projectGate.hold();
        shell->chosen = {"/movies/a.mp4"};
        if (c.importing) {
            model->chooseRecordingImport();
            settle();
            ASSERT_TRUE(model->importingRecording());
        }
        if (c.opening) {
            QTest::mouseClick(grid()->card(opened.id), Qt::LeftButton);
            settle();
            ASSERT_TRUE(model->openingRecording().has_value());
        }
        EXPECT_EQ(import->isEnabled(), c.importEnabled);
        EXPECT_EQ(music->isEnabled(), c.musicEnabled);
        EXPECT_TRUE(settings->isEnabled());
        EXPECT_EQ(importing->isVisible(), c.importing);
        // Only the card being opened shows its indicator; every card stays clickable.
        for (RecordingCard *card : grid()->cards()) {
            EXPECT_EQ(card->opening(), c.opening && card->summary()->id == opened.id);
            EXPECT_TRUE(card->isEnabled());
        }
        // Let both finish and drop the opened project: back to the library.
        counting->projectGate.failWith(
            RecordingLibraryError(RecordingLibraryErrorCase::Unavailable));
        counting->projectGate.release();
        counting->importGate.release();
        settle();
        counting->projectGate.succeedAgain();
        ASSERT_EQ(model->stage(), StudioModel::Stage::Library);
        ASSERT_FALSE(model->importingRecording());
        ASSERT_FALSE(model->openingRecording().has_value());
    }

    QTest::mouseClick(music, Qt::LeftButton);
    QTest::mouseClick(settings, Qt::LeftButton);
    EXPECT_EQ(musicShown, 1);
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_EQ(settings->accessibleName().toStdString(), "设置");
    EXPECT_EQ(settings->toolTip().toStdString(), "设置");
    EXPECT_EQ(import->text().toStdString(), "导入视频");
    EXPECT_EQ(music->text().toStdString(), "背景音乐库");
}

TEST_F(RecordingLibraryViewTest, TheHeadingIsReadAsAHeading)
{
    showView();
    auto *heading = find<QLabel>("library.history");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text().toStdString(), "我的录屏");
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(heading);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Heading);
    EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), "我的录屏");
}

TEST_F(RecordingLibraryViewTest, TheNewRecordingTileStartsARecordingSetup)
{
    showView();
    loadList();
    auto *tile = find<QAbstractButton>("library.newRecording");
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->accessibleName().toStdString(), "新录制");
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    EXPECT_EQ(model->stage(), StudioModel::Stage::Setup);
}

TEST_F(RecordingLibraryViewTest, RenameSavesOnceAfterTheDialogClosedKeepingSpaces)
{
    const RecordingSummary named = counting->add(5, "旧名字");
    const RecordingSummary unnamed = counting->add(5);
    showView();
    loadList();

    const struct
    {
        RecordingSummary summary;
        const char *preset;
        std::optional<QString> typed;
        std::optional<std::string> passed;
    } cases[] = {
        {named, "旧名字", QStringLiteral("  新 名字  "), "  新 名字  "},
        {unnamed, "", std::nullopt, std::nullopt},
        {named, "  新 名字  ", QString(), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.preset);
        counting->renames.clear();
        // The summary as the list shows it now.
        const RecordingSummary current = grid()->card(c.summary.id)->summary().value();
        view->beginRename(current);
        QDialog *dialog = view->renameDialog();
        ASSERT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        EXPECT_EQ(view->nameField()->text().toStdString(), c.preset);
        EXPECT_EQ(view->nameField()->placeholderText().toStdString(), "名称");
        EXPECT_TRUE(view->saveButton()->isDefault());
        if (c.typed) {
            view->nameField()->setText(*c.typed);
        }
        QTest::mouseClick(view->saveButton(), Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_FALSE(view->renaming().has_value());
        EXPECT_TRUE(counting->renames.empty());
        settle();
        ASSERT_EQ(counting->renames.size(), 1U);
        EXPECT_EQ(counting->renames[0].first, c.summary.id);
        EXPECT_EQ(counting->renames[0].second, c.passed);
    }

    // Escape cancels and calls nothing.
    counting->renames.clear();
    view->beginRename(named);
    QTest::keyClick(view->nameField(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(view->renameDialog()->isVisible());
    EXPECT_FALSE(view->renaming().has_value());
    EXPECT_TRUE(counting->renames.empty());
}

TEST_F(RecordingLibraryViewTest, DeleteAsksThenTrashesExactlyOnce)
{
    const RecordingSummary doomed = counting->add(5, "doomed");
    showView();
    loadList();

    view->beginDelete(doomed);
    QMessageBox *box = view->deleteDialog();
    ASSERT_TRUE(box->isVisible());
    EXPECT_EQ(box->text().toStdString(), "删除这条录制？");
    // The key names the Trash; the Chinese table says it as Linux desktops do.
    EXPECT_EQ(box->informativeText().toStdString(), "录制会移到回收站，仍可找回。");
    EXPECT_EQ(box->buttonRole(view->confirmDeleteButton()), QMessageBox::DestructiveRole);
    EXPECT_NE(box->defaultButton(), view->confirmDeleteButton());
    // Escape: nothing happens.
    QTest::keyClick(box, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(box->isVisible());
    EXPECT_TRUE(counting->deletes.empty());

    view->beginDelete(doomed);
    QTest::mouseClick(view->confirmDeleteButton(), Qt::LeftButton);
    EXPECT_FALSE(box->isVisible());
    EXPECT_FALSE(view->deleteCandidate().has_value());
    EXPECT_TRUE(counting->deletes.empty());
    settle();
    EXPECT_EQ(counting->deletes, std::vector<RecordingID>{doomed.id});
    EXPECT_EQ(grid()->card(doomed.id), nullptr);
}

TEST_F(RecordingLibraryViewTest, BothMenusListRenameThenDelete)
{
    const RecordingSummary s = counting->add(65, "menu");
    showView();
    loadList();
    RecordingCard *card = grid()->card(s.id);
    QToolButton *actions = grid()->actionsButton(s.id);
    ASSERT_TRUE(card && actions);
    EXPECT_EQ(actions->objectName(), QStringLiteral("library.recordingActions"));
    EXPECT_EQ(actions->accessibleName().toStdString(), "录屏操作");
    EXPECT_EQ(actions->accessibleDescription().toStdString(), "menu");

    auto entries = [this] {
        std::vector<std::string> texts;
        for (QAction *action : grid()->menu()->actions()) {
            texts.push_back(action->text().toStdString());
        }
        return texts;
    };
    const std::vector<std::string> expected{"重命名", "删除"};

    QTest::mouseClick(actions, Qt::LeftButton);
    EXPECT_TRUE(grid()->menu()->isVisible());
    EXPECT_EQ(entries(), expected);
    grid()->menu()->actions().at(0)->trigger();
    grid()->menu()->close();
    EXPECT_EQ(view->renaming().value().id, s.id);
    view->renameDialog()->reject();

    QContextMenuEvent secondary(QContextMenuEvent::Mouse,
                                QPoint(20, 20),
                                card->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(card, &secondary);
    EXPECT_TRUE(grid()->menu()->isVisible());
    EXPECT_EQ(entries(), expected);
    grid()->menu()->actions().at(1)->trigger();
    grid()->menu()->close();
    EXPECT_EQ(view->deleteCandidate().value().id, s.id);
    view->deleteDialog()->done(QMessageBox::Cancel);
}

TEST_F(RecordingLibraryViewTest, OneColumnBelow514AndTwoFrom514WithTheTileFirst)
{
    for (int i = 0; i < 3; ++i) {
        counting->add(5, "r" + std::to_string(i));
    }
    // The grid is 40 px narrower than the screen: 16 + 4 on each side.
    const struct
    {
        int gridWidth;
        int columns;
    } cases[] = {{513, 1}, {514, 2}, {779, 2}, {780, 3}};
    showView(600, 700);
    loadList();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.gridWidth);
        view->resize(c.gridWidth + 40, 700);
        settle();
        ASSERT_EQ(grid()->layoutMetrics().width, c.gridWidth);
        EXPECT_EQ(grid()->layoutMetrics().columns, c.columns);
        const QRect tile = grid()->tile()->geometry();
        EXPECT_EQ(tile.topLeft(), QPoint(RecordingGrid::kInset, RecordingGrid::kInset));
        const auto cards = grid()->cards();
        ASSERT_FALSE(cards.empty());
        if (c.columns == 1) {
            EXPECT_EQ(cards[0]->geometry().left(), tile.left());
            EXPECT_GT(cards[0]->geometry().top(), tile.bottom());
        } else {
            EXPECT_EQ(cards[0]->geometry().top(), tile.top());
            EXPECT_GT(cards[0]->geometry().left(), tile.right());
        }
    }
}

TEST(LibraryGridLayoutTest, ColumnsShareTheWidthAndRowsAreFoundWithoutWalking)
{
    const struct
    {
        int width;
        int columns;
    } cases[] = {{0, 1}, {247, 1}, {513, 1}, {514, 2}, {779, 2}, {780, 3}, {1045, 3}, {1046, 4}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(LibraryGridLayout::columnsFor(c.width), c.columns);
    }
    const LibraryGridLayout layout = LibraryGridLayout::forWidth(797);
    const int cells = 1 + 30;
    // Columns of equal width, 18 apart, filling the width.
    EXPECT_EQ(layout.cell(0, cells).left(), 0);
    EXPECT_EQ(layout.cell(2, cells).right() + 1, 797);
    EXPECT_EQ(layout.cell(1, cells).left() - layout.cell(0, cells).right() - 1, 18);
    EXPECT_EQ(layout.cell(3, cells).top(), layout.cardHeight + 24);
    EXPECT_EQ(layout.height(cells), 11 * layout.cardHeight + 10 * 24);
    // Every cell of every band is the same as a walk over the rows finds.
    for (int top = 0; top < layout.height(cells); top += 37) {
        const int bottom = top + 300;
        int first = cells;
        int last = 0;
        for (int i = 0; i < cells; ++i) {
            const QRect area = layout.cell(i, cells);
            const int rowTop = area.top();
            const int rowBottom = rowTop + layout.cardHeight;
            if (rowBottom > top && rowTop < bottom) {
                first = std::min(first, i - i % layout.columns);
                last = std::max(last, std::min(cells, i - i % layout.columns + layout.columns));
            }
        }
        SCOPED_TRACE(top);
        EXPECT_EQ(layout.cellsBetween(top, bottom, cells), std::make_pair(first, last));
    }
    // The tile alone is as high as a thumbnail.
    EXPECT_EQ(layout.height(1), layout.tileHeight);
}

TEST_F(RecordingLibraryViewTest, OnlyShownCardsAskForPostersAndReusedOnesDropLateResults)
{
    std::vector<RecordingSummary> all;
    for (int i = 0; i < 60; ++i) {
        all.push_back(counting->add(i, "r" + std::to_string(i)));
        counting->posters[all.back().id] = posterOf(QColor::fromHsv(i * 6, 200, 220));
    }
    showView(1040, 660);
    loadList();
    settle();
    const std::size_t shown = grid()->cards().size();
    EXPECT_LT(shown, 20U);
    EXPECT_EQ(counting->requested.size(), shown);

    // Hold the posters of whatever comes next, scroll to the end, let them answer late.
    for (const auto &s : all) {
        counting->posterGates[s.id].hold();
    }
    const auto firstCards = grid()->cards();
    const RecordingID leaving = firstCards.front()->summary()->id;
    QScrollBar *bar = view->scrollView()->verticalScrollBar();
    bar->setValue(bar->maximum());
    settle();
    EXPECT_EQ(grid()->card(leaving), nullptr);
    // The cards were reused for the rows now in view, not made anew.
    EXPECT_EQ(grid()->findChildren<RecordingCard *>().size(),
              static_cast<qsizetype>(std::max(shown, grid()->cards().size())));
    for (const auto &s : all) {
        counting->posterGates[s.id].release();
    }
    settle();
    for (RecordingCard *card : grid()->cards()) {
        EXPECT_FALSE(card->poster().isNull());
        // Each shows its own recording's poster.
        const auto index =
            std::find_if(all.begin(),
                         all.end(),
                         [card](const auto &s) { return s.id == card->summary()->id; })
            - all.begin();
        const QColor expected = QColor::fromHsv(static_cast<int>(index) * 6, 200, 220);
        EXPECT_TRUE(sameColour(card->poster().pixelColor(0, 0), expected, 2));
    }
    // Never more requests than cards were shown.
    EXPECT_LE(counting->requested.size(), shown + grid()->cards().size());
}

TEST_F(RecordingLibraryViewTest, KeyboardWalksTheGridOpensAndShowsTheMenu)
{
    std::vector<RecordingSummary> all;
    for (int i = 0; i < 9; ++i) {
        all.push_back(counting->add(5, "k" + std::to_string(i)));
    }
    counting->projectGate.hold();
    showView(1040, 660);
    loadList();
    const int columns = grid()->layoutMetrics().columns;
    ASSERT_EQ(columns, 3);
    const auto list = std::get<std::vector<RecordingSummary>>(*model->recordings());

    // Tab goes header → tile → cards in grid order.
    auto *music = find<QPushButton>("library.music");
    music->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), grid()->tile());
    for (std::size_t i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto *card = qobject_cast<RecordingCard *>(QApplication::focusWidget());
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->summary()->id, list[i].id);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(qobject_cast<RecordingCard *>(QApplication::focusWidget())->summary()->id,
              list[2].id);

    // Arrows: down a row, left a cell, up to the tile's row.
    grid()->focusCell(1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(qobject_cast<RecordingCard *>(QApplication::focusWidget())->summary()->id,
              list[static_cast<std::size_t>(columns)].id);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    EXPECT_EQ(qobject_cast<RecordingCard *>(QApplication::focusWidget())->summary()->id,
              list[static_cast<std::size_t>(columns - 1)].id);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), grid()->tile());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    auto *focused = qobject_cast<RecordingCard *>(QApplication::focusWidget());
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->summary()->id, list[0].id);

    // Shift+F10 opens the menu; Return opens the recording.
    QTest::keyClick(focused, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(grid()->menu()->isVisible());
    grid()->menu()->close();
    QTest::keyClick(focused, Qt::Key_Return);
    settle();
    EXPECT_EQ(model->openingRecording(), list[0].id);
    counting->projectGate.release();
    settle();
}

TEST_F(RecordingLibraryViewTest, ScreenshotsOfEveryStateInBothAppearances)
{
    const auto day = std::chrono::sys_days(std::chrono::year(2026) / 12 / 19);
    std::vector<RecordingSummary> all;
    for (int i = 0; i < 12; ++i) {
        RecordingSummary s = counting->add(
            i * 37.5 + 3,
            i % 4 == 1 ? std::nullopt
                       : std::optional<std::string>("产品演示 " + std::to_string(i + 1)));
        s.recordedAt = day + std::chrono::hours(i);
        s.updatedAt = s.recordedAt + std::chrono::minutes(30);
        counting->entries.at(s.id).summary = s;
        all.push_back(s);
        if (i % 3 != 2) {
            counting->posters[s.id] = posterOf(QColor::fromHsv(i * 29, 120, 230));
        }
    }
    counting->entries.at(all[3].id).summary.name =
        "一个很长很长的名字，长到一张卡片放不下它的全部文字";
    counting->projectGate.hold();

    for (const auto &theme : {StudioTheme::light(), StudioTheme::dark()}) {
        theme.apply();
        const QString suffix = theme.rawValue();
        // An empty library, then one that cannot be read.
        counting->listGate.failWith(std::runtime_error("权限不足：无法读取 Recordings 文件夹。"));
        showView(1040, 660);
        saveArtifact(grabbed(view), QStringLiteral("library-loading-") + suffix);
        loadList();
        saveArtifact(grabbed(view), QStringLiteral("library-failure-") + suffix);
        delete view;
        counting->listGate.succeedAgain();
        auto stored = counting->entries;
        counting->entries.clear();
        showView(1040, 660);
        loadList();
        saveArtifact(grabbed(view), QStringLiteral("library-empty-") + suffix);
        delete view;
        counting->entries = stored;

        showView(1040, 660);
        loadList();
        settle();
        // One recording opening.
        const auto list = std::get<std::vector<RecordingSummary>>(*model->recordings());
        QTest::mouseClick(grid()->card(list[1].id), Qt::LeftButton);
        settle();
        ASSERT_TRUE(grid()->card(list[1].id)->opening());
        saveArtifact(grabbed(view), QStringLiteral("library-cards-") + suffix);
        saveArtifact(renderedAt(view, 2), QStringLiteral("library-cards-2x-") + suffix);

        // The canvas between the cards, the panel of the header.
        const QImage image = grabbed(view);
        EXPECT_TRUE(sameColour(pixelAt(image, {5, 5}), StudioStyle::panel(), 2));
        // The open fails, so the controller stays on the library for the next round.
        counting->projectGate.failWith(
            RecordingLibraryError(RecordingLibraryErrorCase::Unavailable));
        counting->projectGate.release();
        settle();
        counting->projectGate.succeedAgain();
        counting->projectGate.hold();
        delete view;
    }
}

} // namespace
} // namespace kestio::test
