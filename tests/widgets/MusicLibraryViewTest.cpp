#include "StudioWindowTesting.h"

#include <KestioApplication/MusicLibraryError.h>
#include <KestioTestSupport/EventLoop.h>
#include <KestioViews/MusicLibraryView.h>
#include <KestioViews/StudioScrollView.h>
#include <KestioViews/StudioStyle.h>
#include <KestioViews/StudioTheme.h>
#include <KestioViews/TrackPreview.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace kestio::test {
namespace {

DemoTake takeAt(const char *url, double duration)
{
    DemoTake take;
    take.url = url;
    take.duration = duration;
    return take;
}

// A preview the test settles and ends by hand.
class FakeTrackPreview final : public TrackPreview
{
public:
    explicit FakeTrackPreview(int *pausesSeen)
        : m_pausesSeen(pausesSeen)
    {}
    void play() override { ++plays; }
    void pause() override
    {
        ++pauses;
        ++*m_pausesSeen;
    }
    void settle(Status status, std::optional<QString> text = std::nullopt)
    {
        setStatus(status, std::move(text));
    }
    void finish() { Q_EMIT ended(); }

    int plays = 0;
    int pauses = 0;

private:
    // The sheet deletes a preview it stops: counted where the test can still read it.
    int *m_pausesSeen;
};

class MusicSheetTest : public StudioWindowTest
{
protected:
    void SetUp() override
    {
        StudioWindowTest::SetUp();
        StudioTheme::current().apply();
        services.makeTrackPreview = [this](const std::filesystem::path &path) {
            auto preview = std::make_unique<FakeTrackPreview>(&pausesSeen);
            previews.push_back(preview.get());
            previewed.push_back(path);
            return std::unique_ptr<TrackPreview>(std::move(preview));
        };
    }

    void TearDown() override
    {
        delete sheet.data();
        settle();
        StudioWindowTest::TearDown();
    }

    MusicLibraryTrack addTrack(const std::string &fileName)
    {
        MusicLibraryTrack track{Uuid::random(),
                                std::filesystem::path("/music") / Uuid::random().text() / fileName};
        music->stored.push_back(track);
        return track;
    }

    MusicLibraryView *open(MusicLibraryMode mode = MusicLibraryMode::Manage)
    {
        sheet = new MusicLibraryView(*model, mode, services);
        EXPECT_TRUE(showAndWait(sheet));
        settle();
        return sheet;
    }

    // The one shown widget of an identifier, or none.
    template<typename T = QWidget>
    T *shown(const QString &identifier) const
    {
        T *found = nullptr;
        for (T *widget : findAllByIdentifier<T>(sheet, identifier)) {
            if (widget->isVisibleTo(sheet)) {
                EXPECT_EQ(found, nullptr) << identifier.toStdString() << " is on screen twice";
                found = widget;
            }
        }
        return found;
    }

    int shownCount(const QString &identifier) const
    {
        int count = 0;
        for (QWidget *widget : findAllByIdentifier(sheet, identifier)) {
            count += widget->isVisibleTo(sheet) ? 1 : 0;
        }
        return count;
    }

    QStringList shownNames() const
    {
        QStringList names;
        for (QWidget *row : findAllByIdentifier(sheet, QStringLiteral("musicLibrary.track"))) {
            if (row->isVisibleTo(sheet)) {
                names.push_back(row->findChildren<QLabel *>().at(1)->accessibleName());
            }
        }
        return names;
    }

    void type(const QString &text)
    {
        auto *field = shown<QLineEdit>(QStringLiteral("musicLibrary.search"));
        ASSERT_NE(field, nullptr);
        field->setText(text);
        settle();
    }

    QWidget *rowOf(const std::string &name) const
    {
        for (QWidget *row : findAllByIdentifier(sheet, QStringLiteral("musicLibrary.track"))) {
            if (row->findChildren<QLabel *>().at(1)->accessibleName().toStdString() == name) {
                return row;
            }
        }
        return nullptr;
    }

    static void click(QWidget *row, const char *identifier)
    {
        auto *button = findByIdentifier<QAbstractButton>(row, QString::fromLatin1(identifier));
        ASSERT_NE(button, nullptr) << identifier;
        ASSERT_TRUE(button->isEnabled()) << identifier;
        button->click();
        settle();
    }

    std::vector<FakeTrackPreview *> previews; // only while the sheet holds them
    int pausesSeen = 0;
    std::vector<std::filesystem::path> previewed;
    QPointer<MusicLibraryView> sheet;
};

TEST_F(MusicSheetTest, ListingStatesFollowTheLoadInOrder)
{
    music->listGate.hold();
    open();
    EXPECT_NE(shown(QStringLiteral("musicLibrary.loading")), nullptr);
    EXPECT_EQ(sheet->phase(), MusicLibraryView::Phase::Loading);
    music->listGate.release();
    settle();
    EXPECT_EQ(sheet->phase(), MusicLibraryView::Phase::Idle);
    EXPECT_NE(shown(QStringLiteral("musicLibrary.empty")), nullptr);
    // The empty placeholder's button is the only import on screen.
    EXPECT_EQ(shownCount(QStringLiteral("musicLibrary.import")), 1);
    EXPECT_TRUE(shown(QStringLiteral("musicLibrary.import"))->isEnabled());
    saveArtifact(grabbed(sheet), QStringLiteral("music-sheet-empty"));
}

TEST_F(MusicSheetTest, AFailedFirstLoadOffersRetryAndImport)
{
    music->listGate.failWith(MusicLibraryError(MusicLibraryErrorCase::Unavailable));
    open();
    auto *error = shown<QLabel>(QStringLiteral("musicLibrary.error"));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), QStringLiteral("没有找到这首曲目。"));
    EXPECT_EQ(shownCount(QStringLiteral("musicLibrary.import")), 1);
    saveArtifact(grabbed(sheet), QStringLiteral("music-sheet-error"));

    music->listGate.succeedAgain();
    addTrack("Rain.mp3");
    shown<QPushButton>(QStringLiteral("musicLibrary.retry"))->click();
    settle();
    EXPECT_FALSE(sheet->failure().has_value());
    EXPECT_EQ(shownNames(), QStringList{QStringLiteral("Rain")});
}

struct SearchCase
{
    const char *query;
    QStringList expected;
};

TEST_F(MusicSheetTest, SearchFoldsCaseAndMarksAndLooksAtTheNameOnly)
{
    addTrack("Café Night.mp3");
    addTrack("Rain.m4a");
    addTrack("钢琴曲 01.wav");
    open();
    const QStringList all{QStringLiteral("Café Night"),
                          QStringLiteral("Rain"),
                          QStringLiteral("钢琴曲 01")};
    const SearchCase cases[] = {
        {"   ", all},
        {"CAFE", {QStringLiteral("Café Night")}},
        {"cafe", {QStringLiteral("Café Night")}},
        {"钢琴", {QStringLiteral("钢琴曲 01")}},
        {" rain ", {QStringLiteral("Rain")}},
        {"m4a", {}},
    };
    for (const SearchCase &c : cases) {
        SCOPED_TRACE(c.query);
        type(QString::fromUtf8(c.query));
        EXPECT_EQ(shownNames(), c.expected);
        EXPECT_EQ(shown(QStringLiteral("musicLibrary.noResults")) != nullptr, c.expected.isEmpty());
    }
    saveArtifact(grabbed(sheet), QStringLiteral("music-sheet-no-match"));
    shown<QPushButton>(QStringLiteral("musicLibrary.clearSearch"))->click();
    settle();
    EXPECT_TRUE(sheet->query().isEmpty());
    EXPECT_EQ(shownNames(), all);
}

TEST_F(MusicSheetTest, ListeningMovesBetweenRowsAndStopsOnEndFailureAndHide)
{
    const MusicLibraryTrack first = addTrack("A.mp3");
    addTrack("B.mp3");
    open();
    click(rowOf("A"), "musicLibrary.preview");
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_EQ(previewed.front(), first.url);
    EXPECT_EQ(previews[0]->plays, 1);
    EXPECT_EQ(shownCount(QStringLiteral("musicLibrary.stop")), 1);
    EXPECT_NE(findByIdentifier(rowOf("A"), QStringLiteral("musicLibrary.stop")), nullptr);
    saveArtifact(grabbed(sheet), QStringLiteral("music-sheet-listed"));

    click(rowOf("A"), "musicLibrary.stop");
    EXPECT_FALSE(sheet->playingID().has_value());

    click(rowOf("B"), "musicLibrary.preview");
    click(rowOf("A"), "musicLibrary.preview");
    ASSERT_EQ(previews.size(), 3u);
    EXPECT_NE(findByIdentifier(rowOf("A"), QStringLiteral("musicLibrary.stop")), nullptr);
    EXPECT_EQ(findByIdentifier(rowOf("B"), QStringLiteral("musicLibrary.stop")), nullptr);

    previews[2]->finish();
    settle();
    EXPECT_FALSE(sheet->playingID().has_value());

    click(rowOf("B"), "musicLibrary.preview");
    previews[3]->settle(TrackPreview::Status::Failed);
    settle();
    EXPECT_FALSE(sheet->playingID().has_value());
    ASSERT_NE(shown<QLabel>(QStringLiteral("musicLibrary.error")), nullptr);
    EXPECT_EQ(shown<QLabel>(QStringLiteral("musicLibrary.error"))->text(),
              QStringLiteral("这段音频无法播放或没有声音。"));
    saveArtifact(grabbed(sheet), QStringLiteral("music-sheet-banner"));

    click(rowOf("A"), "musicLibrary.preview");
    previews[4]->settle(TrackPreview::Status::Failed, QStringLiteral("Invalid data found"));
    settle();
    EXPECT_EQ(sheet->failure(), QStringLiteral("Invalid data found"));

    click(rowOf("A"), "musicLibrary.preview");
    const int before = pausesSeen;
    sheet->hide();
    settle();
    EXPECT_FALSE(sheet->playingID().has_value());
    EXPECT_EQ(pausesSeen, before + 1);
}

TEST_F(MusicSheetTest, WhileWritingItCannotBeClosedButStillSearches)
{
    addTrack("Rain.mp3");
    addTrack("Snow.mp3");
    open();
    shell->chosen = {"/incoming/a.mp3"};
    music->importGate.hold();
    shown<QPushButton>(QStringLiteral("musicLibrary.import"))->click();
    settle();
    ASSERT_EQ(sheet->phase(), MusicLibraryView::Phase::Writing);
    EXPECT_NE(shown(QStringLiteral("musicLibrary.busy")), nullptr);
    EXPECT_FALSE(shown(QStringLiteral("musicLibrary.close"))->isEnabled());
    EXPECT_FALSE(
        findByIdentifier(rowOf("Rain"), QStringLiteral("musicLibrary.preview"))->isEnabled());
    QTest::keyClick(sheet, Qt::Key_Escape);
    sheet->close();
    settle();
    EXPECT_TRUE(sheet->isVisible());
    type(QStringLiteral("sno"));
    EXPECT_EQ(shownNames(), QStringList{QStringLiteral("Snow")});

    music->importGate.release();
    settle();
    EXPECT_EQ(sheet->phase(), MusicLibraryView::Phase::Idle);
    QTest::keyClick(sheet, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(MusicSheetTest, ImportsGoOneByOneAndEachFailureIsOneLine)
{
    addTrack("Rain.mp3");
    open();
    shell->chosen = {"/incoming/a.mp3", "/incoming/.DS_Store", "/incoming/c.m4a"};
    shown<QPushButton>(QStringLiteral("musicLibrary.import"))->click();
    settle();
    ASSERT_EQ(shell->panels.size(), 1u);
    EXPECT_TRUE(shell->panels[0].allowsMultipleSelection);
    EXPECT_TRUE(shell->panels[0].mimeTypes.contains(QStringLiteral("audio/mpeg")));
    EXPECT_EQ(shownNames(),
              (QStringList{QStringLiteral("Rain"), QStringLiteral("a"), QStringLiteral("c")}));
    EXPECT_EQ(shown<QLabel>(QStringLiteral("musicLibrary.error"))->text(),
              QStringLiteral(".DS_Store · 曲目名称不能为空，也不能包含路径。"));

    // A cancelled panel changes nothing.
    shell->chosen = {};
    shown<QPushButton>(QStringLiteral("musicLibrary.import"))->click();
    settle();
    EXPECT_EQ(music->importGate.calls(), 3);
}

TEST_F(MusicSheetTest, RenameTrimsAndDoesNothingForTheSameName)
{
    const MusicLibraryTrack track = addTrack("Rain.mp3");
    open();
    spawnTask([this, track]() -> QCoro::Task<void> {
        co_await sheet->commitRename(track, QStringLiteral("  Rain \n"));
    });
    settle();
    EXPECT_EQ(music->editGate.calls(), 0);
    EXPECT_FALSE(sheet->failure().has_value());

    click(rowOf("Rain"), "musicLibrary.rename");
    ASSERT_TRUE(sheet->renamingPresented());
    auto *field = QApplication::activeModalWidget()
                      ? findByIdentifier<QLineEdit>(QApplication::activeModalWidget(),
                                                    QStringLiteral("musicLibrary.rename.field"))
                      : sheet->findChild<QLineEdit *>(QStringLiteral("musicLibrary.rename.field"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("Rain"));
    field->setText(QStringLiteral("   "));
    sheet->findChild<QPushButton *>(QStringLiteral("musicLibrary.rename.save"))->click();
    settle();
    EXPECT_FALSE(sheet->renamingPresented());
    EXPECT_EQ(music->editGate.calls(), 1);
    EXPECT_EQ(sheet->failure(), QStringLiteral("曲目名称不能为空，也不能包含路径。"));

    // Cancelling the removal writes nothing.
    click(rowOf("Rain"), "musicLibrary.remove");
    ASSERT_TRUE(sheet->removingPresented());
    auto *box = sheet->findChild<QMessageBox *>();
    ASSERT_NE(box, nullptr);
    box->reject();
    settle();
    EXPECT_FALSE(sheet->removingPresented());
    EXPECT_EQ(music->editGate.calls(), 1);
}

TEST_F(MusicSheetTest, RemovalAfterConfirmationStopsItsPreviewFirst)
{
    addTrack("Rain.mp3");
    open();
    click(rowOf("Rain"), "musicLibrary.preview");
    click(rowOf("Rain"), "musicLibrary.remove");
    sheet->findChild<QPushButton *>(QStringLiteral("musicLibrary.remove.confirm"))->click();
    settle();
    EXPECT_FALSE(sheet->playingID().has_value());
    EXPECT_TRUE(music->stored.empty());
    EXPECT_NE(shown(QStringLiteral("musicLibrary.empty")), nullptr);
}

TEST_F(MusicSheetTest, ManageModeHasNoApplyAndApplyModeFallsBackWithoutNotice)
{
    addTrack("Rain.mp3");
    open();
    EXPECT_EQ(findByIdentifier(rowOf("Rain"), QStringLiteral("musicLibrary.apply")), nullptr);
    delete sheet.data();

    // No take is open: the controller refuses without a notice.
    open(MusicLibraryMode::ApplyToRecording);
    click(rowOf("Rain"), "musicLibrary.apply");
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->phase(), MusicLibraryView::Phase::Idle);
    EXPECT_EQ(sheet->failure(), QStringLiteral("当前录制状态无法执行此操作。"));
}

TEST_F(MusicSheetTest, AnApplySheetClosesWhenAnotherTakeOpensBehindIt)
{
    addTrack("Rain.mp3");
    probe->setTake(takeAt("/library/A/source.mp4", 3));
    open(MusicLibraryMode::ApplyToRecording);
    click(rowOf("Rain"), "musicLibrary.preview");
    probe->setTake(takeAt("/library/A/source.mp4", 3));
    settle();
    EXPECT_TRUE(sheet->isVisible());
    const int before = pausesSeen;
    probe->setTake(takeAt("/library/B/source.mp4", 5));
    settle();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(pausesSeen, before + 1);
}

TEST_F(MusicSheetTest, DarkScreenshotsOfBothModes)
{
    storeSetting(StudioTheme::preferenceKey, QStringLiteral("dark"));
    StudioTheme::current().apply();
    settle();
    addTrack("Café Night with a rather long name that has to be elided.mp3");
    addTrack("钢琴曲 01.wav");
    probe->setTake(takeAt("/library/A/source.mp4", 3));
    open(MusicLibraryMode::ApplyToRecording);
    const QImage image = grabbed(sheet);
    saveArtifact(image, QStringLiteral("music-sheet-apply-dark"));
    EXPECT_TRUE(sameColour(pixelAt(image, {4, 200}), StudioStyle::panel(), 2));
    saveArtifact(renderedAt(sheet, 2), QStringLiteral("music-sheet-apply-dark@2x"));
    storeSetting(StudioTheme::preferenceKey, QStringLiteral("light"));
    StudioTheme::current().apply();
    settle();
    const QImage light = grabbed(sheet);
    saveArtifact(light, QStringLiteral("music-sheet-apply-light"));
    EXPECT_TRUE(sameColour(pixelAt(light, {4, 200}), StudioStyle::panel(), 2));
}

} // namespace
} // namespace kestio::test

namespace kestio::test {
namespace {

TEST_F(MusicSheetTest, ALongListBindsTheRowsInSightAsItScrolls)
{
    for (int i = 0; i < 40; ++i) {
        addTrack("Track " + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".mp3");
    }
    open();
    const QStringList top = shownNames();
    ASSERT_FALSE(top.isEmpty());
    EXPECT_LT(top.size(), 40);
    EXPECT_EQ(top.front(), QStringLiteral("Track 00"));
    auto *scroll = sheet->findChild<StudioScrollView *>();
    ASSERT_NE(scroll, nullptr);
    scroll->scrollTo(scroll->contentLength());
    settle();
    EXPECT_EQ(shownNames().back(), QStringLiteral("Track 39"));
    // A new search shows its matches from the first.
    type(QStringLiteral("Track 1"));
    EXPECT_EQ(shownNames().front(), QStringLiteral("Track 10"));
    EXPECT_LE(shownNames().size(), 10);
    type(QStringLiteral("Track 39"));
    EXPECT_EQ(shownNames(), QStringList{QStringLiteral("Track 39")});
}

} // namespace
} // namespace kestio::test
