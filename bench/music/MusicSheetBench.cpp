// The music sheet over 1,000 tracks on a private Xvfb, beside Qt's stock filtered list
// (QSortFilterProxyModel over the same names in a QListView, a case-insensitive fixed-string
// filter): the time per search keystroke, from the key event to the repainted list, and the
// time of the first appearance until the list is painted. Runs alternate; medians are
// reported, because this machine is shared. Goals: at most 1.0 and 1.5.

#include <KestioApplication/MusicLibrary.h>
#include <KestioApplication/RecordingWorkflow.h>
#include <KestioPresentation/StudioModel.h>
#include <KestioTestSupport/FakeLibraries.h>
#include <KestioTestSupport/FakeRecording.h>
#include <KestioTestSupport/XServer.h>
#include <KestioViews/MusicLibraryView.h>
#include <KestioViews/StudioTheme.h>

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStringListModel>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <BenchSupport.h>

namespace {

using namespace kestio;

const char *const kWords[] = {"Café", "Rain", "钢琴曲", "Morning", "Ocean", "Night", "Jazz"};

std::vector<MusicLibraryTrack> sampleTracks()
{
    std::vector<MusicLibraryTrack> tracks;
    for (int i = 0; i < 1000; ++i) {
        const std::string name =
            std::string(kWords[i % 7]) + " " + std::to_string(i) + " " + kWords[(i / 7) % 7];
        tracks.push_back({Uuid::random(), "/music/" + Uuid::random().text() + "/" + name + ".mp3"});
    }
    return tracks;
}

class ListedLibrary final : public MusicLibrary
{
public:
    explicit ListedLibrary(std::vector<MusicLibraryTrack> tracks)
        : m_tracks(std::move(tracks))
    {}
    QCoro::Task<std::vector<MusicLibraryTrack>> tracks() override
    {
        // A copy: the task's result is moved out of what co_return names.
        std::vector<MusicLibraryTrack> listed = m_tracks;
        co_return listed;
    }
    QCoro::Task<MusicLibraryTrack> importTrack(std::filesystem::path) override
    {
        co_return MusicLibraryTrack{};
    }
    QCoro::Task<void> rename(Uuid, std::string) override { co_return; }
    QCoro::Task<void> remove(Uuid) override { co_return; }

private:
    std::vector<MusicLibraryTrack> m_tracks;
};

void paintNow(QWidget *window)
{
    QApplication::processEvents();
    window->repaint();
    QApplication::processEvents();
}

const char *const kQueries[] = {"c",
                                "ca",
                                "caf",
                                "cafe",
                                "caf",
                                "ca",
                                "c",
                                "",
                                "n",
                                "ni",
                                "nig",
                                "nigh",
                                "night",
                                "nigh",
                                "nig",
                                "ni",
                                "n",
                                ""};

// Milliseconds per keystroke: the field's text set by key events, the window repainted.
double keystrokeMs(QWidget *window, QLineEdit *field)
{
    QElapsedTimer timer;
    timer.start();
    int strokes = 0;
    for (const char *query : kQueries) {
        const QString target = QString::fromUtf8(query);
        if (target.size() < field->text().size()) {
            QTest::keyClick(field, Qt::Key_Backspace);
        } else {
            QTest::keyClicks(field, target.mid(field->text().size()));
        }
        paintNow(window);
        ++strokes;
    }
    return double(timer.nsecsElapsed()) / 1e6 / strokes;
}

struct Stock
{
    QWidget window;
    QLineEdit *field = new QLineEdit(&window);
    QListView *list = new QListView(&window);
    QStringListModel names;
    QSortFilterProxyModel proxy;

    explicit Stock(const std::vector<MusicLibraryTrack> &tracks)
    {
        QStringList all;
        for (const MusicLibraryTrack &track : tracks) {
            all.push_back(QString::fromStdString(track.name()));
        }
        names.setStringList(all);
        proxy.setSourceModel(&names);
        proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
        list->setModel(&proxy);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(list);
        QObject::connect(field,
                         &QLineEdit::textChanged,
                         &proxy,
                         &QSortFilterProxyModel::setFilterFixedString);
        window.resize(460, 420);
    }
};

} // namespace

int main(int argc, char **argv)
{
    test::XServer::Options options;
    options.width = 1280;
    options.height = 800;
    options.dpi = 96;
    options.windowManager = false;
    if (!test::XServer::available(options)) {
        std::fprintf(stderr, "music-sheet: Xvfb is needed\n");
        return 1;
    }
    test::XServer server(options);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication application(argc, argv);
    StudioTheme::light().apply();

    const std::vector<MusicLibraryTrack> tracks = sampleTracks();
    auto library = std::make_shared<ListedLibrary>(tracks);
    auto workflow = RecordingWorkflow::create(std::make_shared<test::FakeRecordingSources>(),
                                              std::make_shared<test::FakeRecordingWorkspace>());
    StudioModel model(
        workflow,
        std::make_shared<test::FakeRecordingLibrary>(),
        library,
        [](std::filesystem::path, std::filesystem::path folder)
            -> QCoro::Task<std::filesystem::path> { co_return folder; },
        [](RecordingSelection) -> QCoro::Task<QImage> { co_return QImage(); },
        [](DemoTake, EditTimeline) -> QCoro::Task<MoviePreview> { co_return MoviePreview{}; },
        [](bool) { return true; },
        [](bool) { return true; },
        nullptr,
        [](std::filesystem::path) -> QCoro::Task<bool> { co_return false; });

    // First appearance: made, shown and painted with its list.
    auto sheetAppears = [&] {
        auto sheet = std::make_unique<MusicLibraryView>(model,
                                                        MusicLibraryMode::Manage,
                                                        StudioViewServices{});
        sheet->show();
        while (sheet->phase() != MusicLibraryView::Phase::Idle) {
            QApplication::processEvents();
        }
        paintNow(sheet.get());
    };
    auto stockAppears = [&] {
        Stock stock(tracks);
        stock.window.show();
        paintNow(&stock.window);
    };
    sheetAppears();
    stockAppears();
    std::vector<double> oursShown;
    std::vector<double> stockShown;
    for (int round = 0; round < 7; ++round) {
        oursShown.push_back(bench::medianMs(1, sheetAppears));
        stockShown.push_back(bench::medianMs(1, stockAppears));
    }

    MusicLibraryView sheet(model, MusicLibraryMode::Manage, StudioViewServices{});
    sheet.show();
    while (sheet.phase() != MusicLibraryView::Phase::Idle) {
        QApplication::processEvents();
    }
    auto *field = sheet.findChild<QLineEdit *>(QStringLiteral("musicLibrary.search"));
    Stock stock(tracks);
    stock.window.move(500, 0);
    stock.window.show();
    paintNow(&sheet);
    paintNow(&stock.window);
    // Both lists really filter: "night" leaves a seventh of the rows.
    QTest::keyClicks(field, QStringLiteral("night"));
    QTest::keyClicks(stock.field, QStringLiteral("night"));
    paintNow(&sheet);
    const int shownRows = static_cast<int>(sheet.visibleTracks().size());
    if (shownRows != stock.proxy.rowCount() || shownRows == 0 || shownRows >= 1000) {
        std::fprintf(stderr,
                     "music-sheet: the lists disagree (%d and %d rows)\n",
                     shownRows,
                     stock.proxy.rowCount());
        return 1;
    }
    field->clear();
    stock.field->clear();
    keystrokeMs(&sheet, field);
    keystrokeMs(&stock.window, stock.field);
    std::vector<double> ours;
    std::vector<double> reference;
    for (int round = 0; round < 7; ++round) {
        ours.push_back(keystrokeMs(&sheet, field));
        reference.push_back(keystrokeMs(&stock.window, stock.field));
    }
    using bench::median;
    const double key = median(ours);
    const double keyStock = median(reference);
    const double shown = median(oursShown);
    const double shownStock = median(stockShown);
    std::printf(
        "music-sheet: keystroke %.2f ms, stock filtered list %.2f ms, ratio %.2f (goal <= 1.0)\n",
        key,
        keyStock,
        key / keyStock);
    std::printf("music-sheet: first appearance %.1f ms, stock %.1f ms, ratio %.2f (goal <= 1.5)\n",
                shown,
                shownStock,
                shown / shownStock);
    return 0;
}
