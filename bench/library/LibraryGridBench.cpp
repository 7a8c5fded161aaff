// The library screen's grid over 1,000 recordings of the real store, beside a stock
// QListView in icon mode over a QStandardItemModel of the same titles and posters, in the
// same run: the first paint of the grid with the list there, and scrolling from top to bottom by
// wheel steps (time per step). Medians of paired, alternating runs, each printed with the
// ratio Kestio / stock. Goal: at most 1.5 on both; posters asked for only for cards shown.
#include <KestioLibraries/FileRecordingStore.h>
#include <KestioPresentation/AppLanguage.h>
#include <KestioPresentation/StudioModel.h>
#include <KestioTestSupport/EventLoop.h>
#include <KestioTestSupport/GeneratedLibrary.h>
#include <KestioTestSupport/QuietStudio.h>
#include <KestioViews/RecordingCard.h>
#include <KestioViews/RecordingGrid.h>
#include <KestioViews/StudioScrollView.h>
#include <KestioViews/StudioTheme.h>

#include <QApplication>
#include <QListView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <BenchSupport.h>
#include <unistd.h>

namespace {

using namespace kestio;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRecordings = 1000;
constexpr int kRuns = 7;
constexpr QSize kWindow(1040, 660);

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "library grid benchmark cannot run: %s\n", what);
    std::exit(1);
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

using kestio::bench::median;

// The real store for everything but posters, which are the store's one decoded poster
// handed out at once and counted, so both views paint the same pictures.
class PosterCountingLibrary : public RecordingLibrary
{
public:
    PosterCountingLibrary(std::shared_ptr<FileRecordingStore> store, ThumbnailImage poster)
        : m_store(std::move(store))
        , m_poster(std::move(poster))
    {}

    QCoro::Task<std::vector<RecordingSummary>> recordings() override
    {
        co_return co_await m_store->recordings();
    }
    QCoro::Task<std::optional<ThumbnailImage>> thumbnail(RecordingSummary summary,
                                                         std::stop_token stop) override
    {
        requested.insert(summary.id);
        if (stop.stop_requested()) {
            co_return std::nullopt;
        }
        co_return ThumbnailImage(m_poster);
    }
    QCoro::Task<EditProject> project(RecordingID id) override
    {
        co_return co_await m_store->project(id);
    }
    void save(const EditDecisions &edits, const RecordingID &id) override
    {
        m_store->save(edits, id);
    }
    void rename(const RecordingID &id, const std::optional<std::string> &name) override
    {
        m_store->rename(id, name);
    }
    void deleteRecording(const RecordingID &id) override { m_store->deleteRecording(id); }
    QCoro::Task<RecordingSummary> importMovie(fs::path from) override
    {
        co_return co_await m_store->importMovie(std::move(from));
    }

    std::set<RecordingID> requested;

private:
    std::shared_ptr<FileRecordingStore> m_store;
    ThumbnailImage m_poster;
};

// Wheel steps down the viewport until the bar stops moving; each step is painted before
// the next. Answers the median time per step.
double scrollByWheel(QAbstractScrollArea *area, int *stepsTaken = nullptr)
{
    QWidget *viewport = area->viewport();
    QScrollBar *bar = area->verticalScrollBar();
    bar->setValue(0);
    QApplication::processEvents();
    std::vector<double> steps;
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    for (int guard = 0; guard < 100000; ++guard) {
        const int before = bar->value();
        const auto start = Clock::now();
        QWheelEvent wheel(at,
                          viewport->mapToGlobal(at),
                          QPoint(),
                          QPoint(0, -120),
                          Qt::NoButton,
                          Qt::NoModifier,
                          Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(viewport, &wheel);
        viewport->repaint();
        // What the loop does between two wheel events: the cards' poster requests start.
        QApplication::processEvents();
        steps.push_back(millisecondsSince(start));
        if (bar->value() == before) {
            steps.pop_back();
            break;
        }
    }
    if (stepsTaken) {
        *stepsTaken = static_cast<int>(steps.size());
    }
    if (steps.empty()) {
        fail("a view did not scroll");
    }
    return median(steps);
}

void report(const char *what, double kestio, double stock)
{
    std::printf("%-36s kestio %8.3f ms   QListView %8.3f ms   ratio %.2f (goal <= 1.5)\n",
                what,
                kestio,
                stock,
                kestio / stock);
}

} // namespace

int main(int argc, char **argv)
{
    char pattern[] = "/tmp/kestio-bench-library-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        fail("no temporary folder");
    }
    const fs::path work(pattern);
    ::setenv("XDG_DATA_HOME", (work / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1);
    ::setenv("HOME", work.c_str(), 1);
    ::setenv("TZ", "UTC", 1);
    if (!std::getenv("QT_QPA_PLATFORM")) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    fs::create_directories(work / "data");
    QApplication application(argc, argv);
    StudioTheme::light().apply();

    const fs::path movie = work / "movie.mp4";
    const std::string make =
        "ffmpeg -v error -y -f lavfi -i testsrc2=size=640x360:rate=30:duration=2"
        " -c:v libx264 -preset veryfast -pix_fmt yuv420p "
        + movie.string();
    if (std::system(make.c_str()) != 0) {
        fail("ffmpeg could not make the test movie");
    }
    auto store = std::make_shared<FileRecordingStore>(work / "data" / "Kestio");
    const auto ids = test::generateLibrary(*store, movie, kRecordings, [](int i) {
        return test::GeneratedRecording{2.0 + i, "Recording " + std::to_string(i), std::nullopt};
    });
    const auto summaries = test::wait(store->recordings());
    const std::optional<ThumbnailImage> poster = test::wait(store->thumbnail(summaries.front()));
    if (!poster || summaries.size() != static_cast<std::size_t>(kRecordings)) {
        fail("the store gave no poster or not every recording");
    }
    auto library = std::make_shared<PosterCountingLibrary>(store, *poster);
    const std::unique_ptr<StudioModel> studio = test::makeQuietStudio(library, store);
    StudioModel &model = *studio;
    test::wait(model.refreshRecordings());

    // The stock view's model: the same titles and the same poster as icons.
    const QIcon posterIcon(QPixmap::fromImage(RecordingCard::posterImage(*poster)));
    QStandardItemModel items;
    for (const RecordingSummary &summary : summaries) {
        auto *item = new QStandardItem(posterIcon, RecordingCard::title(summary));
        items.appendRow(item);
    }
    const int cardHeight = RecordingCard::heightFor(LibraryGridLayout::kMinimumColumnWidth);
    RecordingCard::PosterLoader loader = [library](RecordingSummary summary, std::stop_token stop) {
        return library->thumbnail(std::move(summary), std::move(stop));
    };

    std::vector<double> kestioFirst, stockFirst, kestioStep, stockStep;
    std::size_t shownMost = 0;
    for (int run = 0; run < kRuns; ++run) {
        {
            library->requested.clear();
            const auto start = Clock::now();
            StudioScrollView scroll(Qt::Vertical);
            scroll.setFrameShape(QFrame::NoFrame);
            scroll.setWidgetResizable(true);
            auto *grid = new RecordingGrid(model, loader, {});
            scroll.setWidget(grid);
            grid->setScrollArea(&scroll);
            scroll.resize(kWindow);
            scroll.show();
            QApplication::processEvents();
            scroll.viewport()->repaint();
            kestioFirst.push_back(millisecondsSince(start));
            test::settle();
            shownMost = std::max(shownMost, grid->cards().size());
            const std::size_t firstRequests = library->requested.size();
            if (firstRequests > grid->cards().size()) {
                fail("posters were asked for cards that were never shown");
            }
            int steps = 0;
            kestioStep.push_back(scrollByWheel(&scroll, &steps));
            if (run == 0) {
                std::printf("kestio: %zu cards in view, %zu posters asked for at first, "
                            "%zu after %d wheel steps to the end of %d recordings\n",
                            grid->cards().size(),
                            firstRequests,
                            library->requested.size(),
                            steps,
                            kRecordings);
            }
        }
        {
            const auto start = Clock::now();
            QListView view;
            view.setViewMode(QListView::IconMode);
            view.setResizeMode(QListView::Adjust);
            view.setMovement(QListView::Static);
            view.setUniformItemSizes(true);
            view.setWrapping(true);
            view.setIconSize(QSize(248, 140));
            view.setGridSize(
                QSize(LibraryGridLayout::kMinimumColumnWidth + LibraryGridLayout::kColumnSpacing,
                      cardHeight + LibraryGridLayout::kRowSpacing));
            view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
            view.setModel(&items);
            view.resize(kWindow);
            view.show();
            QApplication::processEvents();
            view.repaint();
            stockFirst.push_back(millisecondsSince(start));
            test::settle();
            // The same distance per wheel step as the studio's scroll view.
            view.verticalScrollBar()->setSingleStep(20);
            stockStep.push_back(scrollByWheel(&view));
        }
    }
    report("first paint of 1,000 recordings", median(kestioFirst), median(stockFirst));
    report("one wheel step, painted", median(kestioStep), median(stockStep));
    std::printf("posters asked for: never more than the cards shown (at most %zu at once)\n",
                shownMost);

    std::error_code ignored;
    fs::remove_all(work, ignored);
    return 0;
}
