// The file-manager reveal on a session bus of the test's own: a file manager that owns
// org.freedesktop.FileManager1 gets the file's URI; without one the folder is opened.
#include <KestioAppCore/FileManagerReveal.h>
#include <KestioTestSupport/EventLoop.h>
#include <KestioTestSupport/PrivateBus.h>
#include <KestioTestSupport/TempDir.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestio::test {
namespace {

// A file manager serving ShowItems from a thread of its own; records each call.
class FakeFileManager
{
public:
    struct Call
    {
        std::vector<std::string> uris;
        std::string startupID;
    };

    FakeFileManager()
    {
        EXPECT_GE(sd_bus_open_user(&m_bus), 0);
        EXPECT_GE(sd_bus_add_object_vtable(m_bus,
                                           nullptr,
                                           "/org/freedesktop/FileManager1",
                                           "org.freedesktop.FileManager1",
                                           kVtable,
                                           this),
                  0);
        EXPECT_GE(sd_bus_request_name(m_bus, "org.freedesktop.FileManager1", 0), 0);
        m_thread = std::thread([this] {
            while (!m_stop) {
                if (sd_bus_process(m_bus, nullptr) > 0) {
                    continue;
                }
                sd_bus_wait(m_bus, 50'000);
            }
        });
    }

    ~FakeFileManager()
    {
        m_stop = true;
        m_thread.join();
        sd_bus_flush_close_unref(m_bus);
    }

    std::vector<Call> calls()
    {
        const std::lock_guard lock(m_mutex);
        return m_calls;
    }

private:
    static int showItems(sd_bus_message *message, void *userdata, sd_bus_error *) noexcept
    {
        auto *self = static_cast<FakeFileManager *>(userdata);
        char **uris = nullptr;
        const char *startup = nullptr;
        if (sd_bus_message_read_strv(message, &uris) < 0
            || sd_bus_message_read(message, "s", &startup) < 0) {
            return -EINVAL;
        }
        Call call;
        for (char **uri = uris; uri && *uri; ++uri) {
            call.uris.emplace_back(*uri);
            std::free(*uri);
        }
        std::free(static_cast<void *>(uris));
        call.startupID = startup;
        {
            const std::lock_guard lock(self->m_mutex);
            self->m_calls.push_back(std::move(call));
        }
        return sd_bus_reply_method_return(message, "");
    }

    static constexpr sd_bus_vtable kVtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("ShowItems", "ass", "", showItems, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END,
    };

    sd_bus *m_bus = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop = false;
    std::mutex m_mutex;
    std::vector<Call> m_calls;
};

class FileManagerRevealTest : public ::testing::Test
{
protected:
    TempDir dir;
    std::filesystem::path movie = dir / "成片 1.mp4";
    std::vector<QUrl> opened;
};

TEST_F(FileManagerRevealTest, TheFileManagerShowsTheFile)
{
    PrivateBus bus(dir.path());
    FakeFileManager manager;
    FileManagerReveal reveal([this](const QUrl &url) { opened.push_back(url); });
    reveal.reveal(movie);
    ASSERT_TRUE(runUntil([&] { return !manager.calls().empty(); }));
    const FakeFileManager::Call call = manager.calls().front();
    EXPECT_EQ(
        call.uris,
        std::vector<std::string>{
            QUrl::fromLocalFile(QString::fromStdString(movie.string())).toEncoded().toStdString()});
    EXPECT_EQ(call.startupID, "");
    // The reply is no failure: nothing else is opened.
    runUntil([] { return false; }, 200);
    EXPECT_TRUE(opened.empty());
}

TEST_F(FileManagerRevealTest, WithoutAFileManagerTheFolderOpens)
{
    PrivateBus bus(dir.path());
    FileManagerReveal reveal([this](const QUrl &url) { opened.push_back(url); });
    reveal.reveal(movie);
    ASSERT_TRUE(runUntil([&] { return !opened.empty(); }));
    EXPECT_EQ(opened,
              std::vector<QUrl>{QUrl::fromLocalFile(QString::fromStdString(dir.path().string()))});
}

TEST_F(FileManagerRevealTest, WithoutASessionBusTheFolderOpens)
{
    const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir / "no-bus").string()).c_str(), 1);
    {
        FileManagerReveal reveal([this](const QUrl &url) { opened.push_back(url); });
        reveal.reveal(movie);
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
    EXPECT_EQ(opened,
              std::vector<QUrl>{QUrl::fromLocalFile(QString::fromStdString(dir.path().string()))});
}

} // namespace
} // namespace kestio::test

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
