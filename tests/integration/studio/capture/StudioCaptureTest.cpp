#include "StudioRecordingTesting.h"

#include <KestioCapture/ScreenCaptureSources.h>
#include <KestioLibraries/FileRecordingStore.h>
#include <KestioPresentation/QuitCoordinator.h>
#include <KestioTestSupport/TempDir.h>
#include <KestioTestSupport/TestMovie.h>
#include <KestioTestSupport/XServer.h>

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace kestio::test {
namespace {

using Stage = StudioModel::Stage;
namespace fs = std::filesystem;

// Stands in for the capture engine: "records" by placing a prepared movie, and ends by
// itself when the selection's own probe says the source is gone, as the engine does.
class MovieRecorder : public CaptureRecorder
{
public:
    explicit MovieRecorder(fs::path movie)
        : m_movie(std::move(movie))
    {}

    QCoro::Task<void>
    start(const CaptureSelection &selection, fs::path to, std::function<void()> onEnded) override
    {
        fs::copy_file(m_movie, to);
        m_to = to;
        m_read = selection.read;
        m_onEnded = std::move(onEnded);
        m_watch.setInterval(20);
        QObject::connect(&m_watch, &QTimer::timeout, [this] {
            const auto state = m_read ? m_read() : std::nullopt;
            if (state && !state->sourceExists) {
                m_watch.stop();
                m_interrupted = true;
                m_onEnded();
            }
        });
        m_watch.start();
        co_return;
    }

    QCoro::Task<DemoTake> stop() override
    {
        m_watch.stop();
        DemoTake take;
        take.url = m_to;
        take.duration = 2;
        take.wasInterrupted = m_interrupted;
        co_return take;
    }

    std::optional<double> sourceSeconds(double) const override { return std::nullopt; }

private:
    fs::path m_movie;
    fs::path m_to;
    std::function<std::optional<CaptureWindowState>()> m_read;
    std::function<void()> m_onEnded;
    QTimer m_watch;
    bool m_interrupted = false;
};

class NoInteractions : public InteractionCapture
{
public:
    void start() override {}
    void removeListeners() override {}
    QCoro::Task<void>
    resolveCarets(fs::path, double, std::function<std::optional<double>(double)>) override
    {
        co_return;
    }
    void append(DemoTake &, const std::function<std::optional<double>(double)> &) override {}
    void clearEvidence() override {}
};

class StudioCaptureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!XServer::available()) {
            GTEST_SKIP() << "Xvfb or openbox missing";
        }
        server.emplace(XServer::Options{1280, 800, true, false});
        ::setenv("HOME", (m_temp / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_temp / "home/.local/share").c_str(), 1);
        fs::create_directories(m_temp / "home/.local/share");
        AppLanguage::setTranslationsFolder(QStringLiteral(KESTIO_TRANSLATIONS_DIR));
        QSettings(QStringLiteral("Kestio"), QStringLiteral("Kestio"))
            .setValue(QString::fromUtf8(AppLanguage::preferenceKey), QStringLiteral("zh-Hans"));
        makeTestMovie(m_movie, TestMovieOptions{});

        sources = std::make_shared<ScreenCaptureSources>([this](const CaptureSelection &, bool) {
            return std::pair<std::unique_ptr<InteractionCapture>, std::unique_ptr<CaptureRecorder>>(
                std::make_unique<NoInteractions>(),
                std::make_unique<MovieRecorder>(m_movie));
        });
        store = std::make_shared<FileRecordingStore>(m_temp / "library");
        workflow = RecordingWorkflow::create(sources, store);
        shell->mainDisplay = ScreenCaptureSources::mainDisplayID();
        model = std::make_unique<StudioModel>(
            workflow,
            store,
            std::make_shared<FakeMusicLibrary>(),
            [](fs::path, fs::path folder) -> QCoro::Task<fs::path> {
                co_return folder / "copy.m4a";
            },
            [](RecordingSelection) -> QCoro::Task<QImage> { co_return QImage(); },
            [](DemoTake, EditTimeline) -> QCoro::Task<MoviePreview> { co_return MoviePreview{}; },
            [](bool) { return true; },
            [](bool) { return true; },
            shell,
            sound.function());
    }

    void TearDown() override
    {
        model.reset();
        settle();
        server.reset();
    }

    static bool eventually(const std::function<bool()> &condition)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > 10000) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    // Starts an xterm and chooses its window in the setup stage, as the pickers would.
    pid_t chooseXterm()
    {
        const pid_t xterm = server->spawn({"xterm", "-geometry", "80x24+200+150", "-T", "Shell"});
        model->newRecording();
        const bool listed = eventually([&] {
            wait(model->refreshSources());
            for (const CaptureWindow &window : model->windows()) {
                if (window.ownerPID == xterm && window.title == "Shell") {
                    model->setWindowID(window.windowID);
                    return true;
                }
            }
            return false;
        });
        EXPECT_TRUE(listed);
        return xterm;
    }

    std::optional<XServer> server;
    TempDir m_temp;
    fs::path m_movie = m_temp / "captured.mp4";
    FakeSoundProbe sound;
    std::shared_ptr<ScreenCaptureSources> sources;
    std::shared_ptr<ScriptedShell> shell = std::make_shared<ScriptedShell>();
    std::shared_ptr<FileRecordingStore> store;
    std::shared_ptr<RecordingWorkflow> workflow;
    std::unique_ptr<StudioModel> model;
};

TEST_F(StudioCaptureTest, ARecordingOfAnXtermOpensTheEditorWithItsTake)
{
    chooseXterm();
    // The main display is named in the catalog's own ids.
    EXPECT_EQ(model->displayID(), ScreenCaptureSources::mainDisplayID());
    EXPECT_EQ(model->sourceName(), QStringLiteral("Shell"));
    ASSERT_TRUE(model->ready());

    wait(model->start());
    ASSERT_EQ(model->stage(), Stage::Recording)
        << model->notice().value_or(QString()).toStdString();
    wait(model->stop());
    ASSERT_EQ(model->stage(), Stage::Editing);
    EXPECT_FALSE(model->notice());
    EXPECT_EQ(model->take()->url.parent_path().parent_path(), store->recordingsFolder());
    EXPECT_NEAR(std::stod(probe(model->take()->url, "format", "duration").at(0).at("duration")),
                2,
                0.1);
    EXPECT_EQ(wait(store->recordings()).size(), 1U);
}

TEST_F(StudioCaptureTest, KillingTheXtermMidRecordingGivesTheInterruptedNotice)
{
    const pid_t xterm = chooseXterm();
    wait(model->start());
    ASSERT_EQ(model->stage(), Stage::Recording);
    server->stop(xterm);
    ASSERT_TRUE(eventually([&] { return model->stage() == Stage::Editing; }));
    EXPECT_EQ(model->notice(), QStringLiteral("录制意外中断，已保留此前录到的画面。"));
    EXPECT_TRUE(model->take()->wasInterrupted);
    EXPECT_EQ(shell->unhides, 1);
}

TEST_F(StudioCaptureTest, AnXtermClosedBeforeTheStartFailsBackToSetup)
{
    const pid_t xterm = chooseXterm();
    const auto window = model->windowID();
    server->stop(xterm);
    ASSERT_TRUE(server->waitGone(*window));
    wait(model->start());
    EXPECT_EQ(model->stage(), Stage::Setup);
    EXPECT_EQ(model->notice(),
              QStringLiteral("录制来源已关闭、移出显示器或无法验证。请重新选择。"));
    EXPECT_EQ(shell->hides, 0);
    EXPECT_TRUE(wait(store->recordings()).empty());
}

TEST_F(StudioCaptureTest, ASignalQuitDuringAnXtermRecordingLeavesItSaved)
{
    std::vector<int> exits;
    QuitCoordinator coordinator(*model, [&](int code) { exits.push_back(code); });
    chooseXterm();
    wait(model->start());
    ASSERT_EQ(model->stage(), Stage::Recording);
    EXPECT_EQ(coordinator.requestQuit(QuitOrigin::Signal), QuitReply::Later);
    ASSERT_TRUE(eventually([&] { return !exits.empty(); }));
    EXPECT_TRUE(shell->alerts.empty());
    EXPECT_EQ(model->stage(), Stage::Setup);
    EXPECT_EQ(wait(store->recordings()).size(), 1U);
}

} // namespace
} // namespace kestio::test
