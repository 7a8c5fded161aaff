#pragma once

#include <KestioApplication/RecordingLibraryError.h>
#include <KestioApplication/RecordingSessionError.h>
#include <KestioDomain/ReferenceDate.h>
#include <KestioLibraries/FileRecordingStore.h>
#include <KestioTestSupport/EventLoop.h>
#include <KestioTestSupport/TempDir.h>
#include <KestioTestSupport/TestMovie.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <sys/mount.h>

namespace kestio::test {

// Sets an environment variable for the fixture's life.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char *name, const std::string &value)
        : m_name(name)
    {
        if (const char *old = std::getenv(name)) {
            m_old = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment()
    {
        if (m_old) {
            ::setenv(m_name, m_old->c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    const char *m_name;
    std::optional<std::string> m_old;
};

// A small tmpfs (root only), unmounted before its folder is removed.
class SmallTmpfs
{
public:
    SmallTmpfs(const std::filesystem::path &target, const std::string &size)
        : m_target(target)
    {
        std::filesystem::create_directories(target);
        m_mounted = ::mount("tmpfs", target.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    ~SmallTmpfs()
    {
        if (m_mounted) {
            ::umount2(m_target.c_str(), MNT_DETACH);
        }
    }
    SmallTmpfs(const SmallTmpfs &) = delete;
    SmallTmpfs &operator=(const SmallTmpfs &) = delete;
    bool mounted() const { return m_mounted; }

private:
    std::filesystem::path m_target;
    bool m_mounted = false;
};

// A library under a temporary folder, with HOME and XDG_DATA_HOME inside it so that the
// Trash lies on the library's file system.
class StoreTest : public ::testing::Test
{
protected:
    explicit StoreTest(std::filesystem::path base = {})
        : m_base(base.empty() ? m_temp.path() : std::move(base))
        , m_home(m_base / "home")
        , m_homeVariable("HOME", m_home.string())
        , m_dataVariable("XDG_DATA_HOME", (m_home / ".local/share").string())
    {
        std::filesystem::create_directories(m_home / ".local/share");
    }

    std::filesystem::path root() const { return m_base / "library"; }
    std::filesystem::path recordings() const { return root() / "Recordings"; }
    std::filesystem::path folder(const RecordingID &id) const
    {
        return recordings() / id.folderName();
    }
    std::filesystem::path trash() const { return m_home / ".local/share/Trash/files"; }

    FileRecordingStore &store()
    {
        if (!m_store) {
            m_store = std::make_unique<FileRecordingStore>(root());
        }
        return *m_store;
    }
    // A new store on the same root, as the next start of the studio makes it.
    FileRecordingStore &restart()
    {
        m_store.reset();
        return store();
    }

    // A movie of the test suite, made once per fixture.
    std::filesystem::path movie(double seconds = 2)
    {
        const auto path = m_temp / ("movie-" + std::to_string(seconds) + ".mp4");
        if (!std::filesystem::exists(path)) {
            TestMovieOptions options;
            options.seconds = seconds;
            makeTestMovie(path, options);
        }
        return path;
    }

    // A complete recording made through the store.
    RecordingID committed(std::optional<RecordingSelection> selection = std::nullopt,
                          EditDecisions edits = EditDecisions::standard(),
                          double seconds = 2)
    {
        const RecordingDraft draft = store().begin(RecordingID(), selection);
        std::filesystem::copy_file(movie(seconds), draft.source);
        DemoTake take;
        take.url = draft.source;
        take.duration = seconds;
        wait(store().commit(draft, take, edits));
        return draft.id;
    }

    TempDir m_temp;
    std::filesystem::path m_base;
    std::filesystem::path m_home;
    ScopedEnvironment m_homeVariable;
    ScopedEnvironment m_dataVariable;
    std::unique_ptr<FileRecordingStore> m_store;
};

// The failure an operation throws, as "library:<case>", "session:<case>", "system:<errno>",
// "other" or "none".
inline std::string failureOf(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const RecordingLibraryError &e) {
        return "library:" + std::to_string(static_cast<int>(e.kind()));
    } catch (const RecordingSessionError &e) {
        return "session:" + std::to_string(static_cast<int>(e.kind()));
    } catch (const std::system_error &e) {
        return "system:" + std::to_string(e.code().value());
    } catch (...) {
        return "other";
    }
    return "none";
}

inline std::string libraryFailure(RecordingLibraryErrorCase kind)
{
    return "library:" + std::to_string(static_cast<int>(kind));
}

inline std::string sessionFailure(RecordingSessionErrorCase kind)
{
    return "session:" + std::to_string(static_cast<int>(kind));
}

} // namespace kestio::test
