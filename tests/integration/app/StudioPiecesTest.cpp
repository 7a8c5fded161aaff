// The studio program's process-wide pieces: the one-studio-per-user lock across real
// processes, and quit signals reaching the event loop.
#include <KestioAppCore/QuitSignals.h>
#include <KestioAppCore/StudioLock.h>
#include <KestioTestSupport/TempDir.h>

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestio {
namespace {

using namespace std::chrono_literals;

TEST(StudioLockTest, OneHolderAcrossProcessesAndFreeAgainWhenItEnds)
{
    test::TempDir dir;
    const auto root = dir.path() / "data" / "Kestio";
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const auto lock = StudioLock::acquire(root);
        const char byte = lock ? 'y' : 'n';
        [[maybe_unused]] auto w = ::write(ready[1], &byte, 1);
        char wait;
        [[maybe_unused]] auto r = ::read(release[0], &wait, 1);
        ::_exit(0);
    }
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    EXPECT_EQ(held, 'y');
    EXPECT_FALSE(StudioLock::acquire(root).has_value());

    struct stat st
    {};
    ASSERT_EQ(::stat((root / StudioLock::kFileName).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const char go = 'g';
    ASSERT_EQ(::write(release[1], &go, 1), 1);
    int status = 0;
    ::waitpid(holder, &status, 0);
    EXPECT_TRUE(StudioLock::acquire(root).has_value());
    for (const int fd : {ready[0], ready[1], release[0], release[1]}) {
        ::close(fd);
    }
}

TEST(StudioLockTest, ALockFileThatIsALinkIsRefused)
{
    test::TempDir dir;
    const auto root = dir.path() / "Kestio";
    std::filesystem::create_directories(root);
    std::filesystem::create_symlink(dir.path() / "elsewhere", root / StudioLock::kFileName);
    EXPECT_THROW(StudioLock::acquire(root), std::system_error);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "elsewhere"));
}

TEST(QuitSignalsTest, EachSignalReachesTheLoopAsACall)
{
    int argc = 1;
    char name[] = "test";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    std::vector<int> received;
    QuitSignals signals([&](int signal) {
        received.push_back(signal);
        if (received.size() == 3) {
            QCoreApplication::quit();
        }
    });
    QTimer::singleShot(0, [] {
        ::raise(SIGTERM);
        ::raise(SIGINT);
        ::raise(SIGHUP);
    });
    QTimer::singleShot(10s, &app, &QCoreApplication::quit);
    app.exec();
    EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGINT, SIGHUP}));
}

} // namespace
} // namespace kestio
