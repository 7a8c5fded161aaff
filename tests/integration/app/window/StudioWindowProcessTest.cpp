// The studio's window in the real composition root: a real store and music library on a
// private data folder, a private session bus, and the requests a second studio or an
// agent sends over it.
#include <KestioAppCore/AppDelegate.h>
#include <KestioAppCore/StudioScenes.h>
#include <KestioControl/ControlChannel.h>
#include <KestioControl/ControlConnection.h>
#include <KestioControl/ControlReply.h>
#include <KestioControl/ControlRequest.h>
#include <KestioLibraries/FileRecordingStore.h>
#include <KestioPresentation/StudioModel.h>
#include <KestioTestSupport/EventLoop.h>
#include <KestioTestSupport/PrivateBus.h>
#include <KestioTestSupport/TestMovie.h>
#include <KestioTestSupport/WidgetTesting.h>
#include <KestioViews/StudioApplicationMenu.h>
#include <KestioViews/StudioLanguage.h>
#include <KestioViews/StudioView.h>
#include <KestioViews/StudioWindow.h>

#include <QAction>

#include <chrono>
#include <functional>
#include <thread>

namespace kestio {
namespace {

using namespace std::chrono_literals;

class StudioWindowProcessTest : public test::WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        QApplication::setQuitOnLastWindowClosed(false);
        root = std::filesystem::path(folder().filePath(QStringLiteral("data")).toStdString())
               / "Kestio";
        bus = std::make_unique<test::PrivateBus>(
            std::filesystem::path(folder().path().toStdString()));
    }

    void TearDown() override
    {
        delegate.reset();
        test::settle();
        bus.reset();
        WidgetTest::TearDown();
    }

    void startStudio(bool forCLI)
    {
        delegate = std::make_unique<AppDelegate>(root, forCLI);
        ASSERT_EQ(delegate->start(), AppDelegate::Start::Running);
        test::settle();
    }

    static std::vector<StudioWindow *> studioWindows()
    {
        std::vector<StudioWindow *> found;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *studio = qobject_cast<StudioWindow *>(window);
                studio && studio->isVisible()) {
                found.push_back(studio);
            }
        }
        return found;
    }

    // Runs a blocking bus call on a thread of its own while the studio's loop serves it.
    static void onBus(const std::function<void()> &call)
    {
        bool done = false;
        std::thread caller([&] {
            call();
            QMetaObject::invokeMethod(
                qApp,
                [&] { done = true; },
                Qt::QueuedConnection);
        });
        while (!done) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                            50);
        }
        caller.join();
        test::settle();
    }

    static void activate()
    {
        onBus([] { ControlConnection::session().activate(kStudioBundleIdentifier, 5s); });
    }

    std::filesystem::path root;
    std::unique_ptr<test::PrivateBus> bus;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(StudioWindowProcessTest, ClosingTheWindowKeepsTheStudioAndActivateBringsItBackAtItsStage)
{
    startStudio(false);
    // The window opens once the launch panel has played.
    ASSERT_TRUE(QTest::qWaitFor([this] { return studioWindows().size() == 1; }, 5000));
    StudioWindow *first = studioWindows().front();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(first));
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Kestio"));
    EXPECT_EQ(first->size(), StudioWindow::kDefaultSize);
    EXPECT_EQ(first->minimumSize(), StudioWindow::kMinimumSize);
    StudioModel &model = first->view()->model();
    model.newRecording();
    ASSERT_EQ(model.stage(), StudioModel::Stage::Setup);

    const QPointer<StudioWindow> closed = first;
    QTest::keyClick(first, Qt::Key_W, Qt::ControlModifier);
    test::settle();
    EXPECT_FALSE(closed) << "closing deletes the window and its content";
    EXPECT_TRUE(studioWindows().empty());

    activate();
    ASSERT_EQ(studioWindows().size(), 1u);
    StudioWindow *again = studioWindows().front();
    EXPECT_EQ(again->view()->screen()->objectName(), QStringLiteral("studio.setup"));
    activate();
    ASSERT_EQ(studioWindows().size(), 1u);
    EXPECT_EQ(studioWindows().front(), again);
}

TEST_F(StudioWindowProcessTest, ALanguageChangeInstallsTheReopenActionAgain)
{
    startStudio(false);
    // The window opens once the launch panel has played.
    ASSERT_TRUE(QTest::qWaitFor([this] { return studioWindows().size() == 1; }, 5000));
    StudioModel &model = studioWindows().front()->view()->model();
    studioWindows().front()->close();
    test::settle();
    // The action dropped: reopening does nothing until the scenes install it again.
    model.setReopenStudio({});
    model.reopenStudio();
    EXPECT_TRUE(studioWindows().empty());
    applyInterfaceLanguage();
    test::settle();
    model.reopenStudio();
    EXPECT_EQ(studioWindows().size(), 1u);
}

TEST_F(StudioWindowProcessTest, TheToolsHostShowsNoWindowUntilAskedAndHasNoUpdater)
{
    startStudio(true);
    EXPECT_TRUE(studioWindows().empty());
    activate();
    ASSERT_EQ(studioWindows().size(), 1u);
    for (QAction *action : studioWindows().front()->applicationMenu()->actions()) {
        EXPECT_FALSE(action->objectName().contains(QStringLiteral("Update")))
            << action->objectName().toStdString();
    }
}

TEST_F(StudioWindowProcessTest, AProjectOpenedForAnAgentShowsTheWindowThatHoldsIt)
{
    // A recording in the library, imported before the studio starts.
    const std::filesystem::path movie = root.parent_path() / "take.mp4";
    test::makeTestMovie(movie, {});
    RecordingSummary summary;
    {
        FileRecordingStore store(root);
        summary = test::wait(store.importMovie(movie));
    }
    startStudio(true);
    ASSERT_TRUE(studioWindows().empty());

    std::optional<ControlConnection::Answer> answer;
    onBus([&] {
        answer = ControlConnection::session().send(
            ControlRequest("project.open", {{"id", summary.id.folderName()}}),
            kStudioBundleIdentifier,
            30s);
    });
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->reply.error()) << answer->reply.data();
    ASSERT_EQ(studioWindows().size(), 1u);
    StudioWindow *window = studioWindows().front();
    EXPECT_EQ(window->view()->model().stage(), StudioModel::Stage::Editing);
    EXPECT_EQ(window->view()->screen()->objectName(), QStringLiteral("studio.editor"));
    // The preview the editor renders ends before the studio does.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->view()->model().rendering(); }, 30000));
}

} // namespace
} // namespace kestio
