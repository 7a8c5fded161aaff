#include <KestioAppCore/ApplicationIconCache.h>
#include <KestioAppCore/WidgetStudioShell.h>
#include <KestioApplication/RecordingWorkflow.h>
#include <KestioCapture/ScreenCaptureSources.h>
#include <KestioLibraries/FileMusicLibrary.h>
#include <KestioLibraries/FileRecordingStore.h>
#include <KestioPresentation/AppLanguage.h>
#include <KestioPresentation/StudioModel.h>
#include <KestioTestSupport/EventLoop.h>
#include <KestioTestSupport/TempDir.h>
#include <KestioTestSupport/WidgetTesting.h>
#include <KestioViews/SearchableSourcePicker.h>
#include <KestioViews/StudioView.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include <unistd.h>

namespace kestio::test {
namespace {

namespace fs = std::filesystem;
using Stage = StudioModel::Stage;

bool eventually(const std::function<bool()> &condition, int timeoutMs = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class SetupRecordingTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        AppLanguage::setTranslationsFolder(QStringLiteral(KESTIO_TRANSLATIONS_DIR));
        storeSetting(AppLanguage::preferenceKey, QStringLiteral("zh-Hans"));
        sources = std::make_shared<ScreenCaptureSources>(ScreenCaptureSources::engineParts());
        store = std::make_shared<FileRecordingStore>(m_temp / "library");
        music = std::make_shared<FileMusicLibrary>(m_temp / "library");
        model = std::make_unique<StudioModel>(
            RecordingWorkflow::create(sources, store),
            store,
            music,
            [](fs::path, fs::path folder) -> QCoro::Task<fs::path> {
                co_return folder / "copy.m4a";
            },
            [](RecordingSelection) -> QCoro::Task<QImage> { co_return QImage(); },
            [](DemoTake, EditTimeline) -> QCoro::Task<MoviePreview> { co_return MoviePreview{}; },
            [](bool) { return true; },
            [](bool) { return true; },
            std::make_shared<WidgetStudioShell>(&ScreenCaptureSources::mainDisplayID),
            [](fs::path) -> QCoro::Task<bool> { co_return false; });
        icons = std::make_unique<ApplicationIconCache>(*model);
    }

    void TearDown() override
    {
        delete window;
        model.reset();
        settle();
        if (xterm.state() != QProcess::NotRunning) {
            xterm.kill();
            xterm.waitForFinished(5000);
        }
        WidgetTest::TearDown();
    }

    // An X client of the test's own, on the suite's X server.
    qint64 startXterm(const QString &title)
    {
        xterm.start(QStringLiteral("xterm"),
                    {QStringLiteral("-geometry"),
                     QStringLiteral("80x24+200+150"),
                     QStringLiteral("-T"),
                     title});
        return xterm.waitForStarted(5000) ? xterm.processId() : -1;
    }

    void openWindow()
    {
        StudioViewServices services;
        services.openStudio = [this] {
            window->show();
            window->raise();
        };
        services.applicationIcon = [this](std::int32_t pid) {
            return icons->icon(pid);
        };
        services.canCaptureScreen = &ScreenCaptureSources::canCaptureScreen;
        window = new QWidget;
        window->resize(1000, 680);
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new StudioView(*model, services, window);
        layout->addWidget(view);
        model->setReopenStudio(services.openStudio);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    TempDir m_temp;
    std::shared_ptr<ScreenCaptureSources> sources;
    std::shared_ptr<FileRecordingStore> store;
    std::shared_ptr<FileMusicLibrary> music;
    std::unique_ptr<StudioModel> model;
    std::unique_ptr<ApplicationIconCache> icons;
    QWidget *window = nullptr;
    StudioView *view = nullptr;
    QProcess xterm;
};

TEST_F(SetupRecordingTest, AnXtermChosenByTypingItsTitleIsRecordedAndOpensInTheEditor)
{
    const qint64 shell = startXterm(QStringLiteral("kestio-setup-shell"));
    ASSERT_GT(shell, 0);
    openWindow();
    model->newRecording();
    settle();
    // The screen loads the sources as it appears; the xterm may map a moment later.
    auto *picker = view->findChild<QPushButton *>(QStringLiteral("source.window"));
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(eventually([&] {
        if (!model->loading()) {
            for (const CaptureWindow &listed : model->windows()) {
                if (listed.ownerPID == shell) {
                    return true;
                }
            }
            auto refresh = model->refreshSources();
            Q_UNUSED(refresh);
        }
        return false;
    }));
    ASSERT_TRUE(eventually([&] { return !model->loading() && picker->isEnabled(); }));

    picker->setFocus();
    QTest::keyClick(picker, Qt::Key_Return);
    SourcePickerMenu *menu = qobject_cast<SearchableSourcePicker *>(picker->parentWidget())->menu();
    ASSERT_TRUE(eventually([&] { return menu->isVisible(); }));
    QTest::keyClicks(menu->searchField(), QStringLiteral("setup-shell"));
    ASSERT_EQ(menu->matches().size(), 1u);
    QTest::keyClick(menu->searchField(), Qt::Key_Return);
    ASSERT_TRUE(model->windowID());
    EXPECT_EQ(model->sourceName(), QStringLiteral("kestio-setup-shell"));
    ASSERT_TRUE(model->ready());

    auto *action = view->findChild<QPushButton *>(QStringLiteral("studio.recordAction"));
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->isEnabled());
    QTest::mouseClick(action, Qt::LeftButton);
    ASSERT_TRUE(eventually([&] { return model->stage() == Stage::Recording; }))
        << model->notice().value_or(QString()).toStdString();
    // The studio gets out of the way while it records (minimized: this X server has no tray);
    // the window brings it back.
    ASSERT_TRUE(eventually([&] { return !window->isVisible() || window->isMinimized(); }));
    QTest::qWait(1500);
    model->reopenStudio();
    // Whether openbox maps an iconified window again is the tray tests' concern.
    ASSERT_TRUE(eventually([&] { return window->isVisible(); }));
    action = view->findChild<QPushButton *>(QStringLiteral("studio.recordAction"));
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->isEnabled());
    QTest::mouseClick(action, Qt::LeftButton);
    ASSERT_TRUE(eventually([&] { return model->stage() == Stage::Editing; }, 60000))
        << model->notice().value_or(QString()).toStdString();
    ASSERT_TRUE(model->take());
    EXPECT_TRUE(fs::exists(model->take()->url));
    EXPECT_GT(model->take()->duration, 1.0);
    EXPECT_EQ(model->take()->url.parent_path().parent_path(), store->recordingsFolder());
}

TEST_F(SetupRecordingTest, ApplicationIconsAreReadOncePerCatalog)
{
    const qint64 shell = startXterm(QStringLiteral("kestio-icon-shell"));
    ASSERT_GT(shell, 0);
    model->newRecording();
    ASSERT_TRUE(eventually([&] {
        wait(model->refreshSources());
        return model->catalog()
               && std::any_of(model->catalog()->applications.begin(),
                              model->catalog()->applications.end(),
                              [&](const CaptureApplication &a) { return a.processID == shell; });
    }));
    // The window manager gives every window an icon, so the window's is what is read.
    const QIcon icon = icons->icon(static_cast<std::int32_t>(shell));
    EXPECT_FALSE(icon.isNull());
    EXPECT_FALSE(icon.availableSizes().isEmpty());
    EXPECT_EQ(icons->cachedCount(), 1u);
    // A process without windows gets the studio's "app" symbol.
    EXPECT_FALSE(icons->icon(::getpid()).isNull());
    EXPECT_EQ(icons->cachedCount(), 2u);
    wait(model->refreshSources());
    EXPECT_EQ(icons->cachedCount(), 0u);
}

} // namespace
} // namespace kestio::test
