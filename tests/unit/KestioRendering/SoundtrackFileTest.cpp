#include "KestioRendering/SoundtrackFile.h"

#include "KestioRendering/MovieError.h"
#include "KestioTestSupport/TempDir.h"

#include <KestioDomain/Soundtrack.h>
#include <KestioDomain/Uuid.h>

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>

namespace kestio {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

Soundtrack clicks(double duration)
{
    return {duration,
            {SoundCue::click(ClickSound::Crisp, 0.1),
             SoundCue::typing(TypingSound::Soft, std::min(0.9, duration / 2))}};
}

std::vector<fs::path> filesIn(const fs::path &folder)
{
    std::vector<fs::path> files;
    for (const auto &entry : fs::directory_iterator(folder)) {
        files.push_back(entry.path());
    }
    return files;
}

std::string run(const std::string &command)
{
    std::string output;
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) {
        return output;
    }
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe.get()) != nullptr) {
        output += buffer.data();
    }
    return output;
}

struct CancelledForTest
{};

TEST(SoundtrackFileTest, ASilentSoundtrackMakesNoFile)
{
    const TempDir dir;
    EXPECT_EQ(SoundtrackFile::record(Soundtrack{5.0, {}}, {}, dir.path()), nullptr);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(SoundtrackFileTest, WritesAPrivateWaveNamedByUuidAndRemovesItOnRelease)
{
    const TempDir dir;
    std::shared_ptr<SoundtrackFile> file = SoundtrackFile::record(clicks(0.5), {}, dir.path());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->url().parent_path(), dir.path());
    const std::string name = file->url().filename().string();
    ASSERT_TRUE(name.starts_with("kestio-sound-") && name.ends_with(".wav")) << name;
    const std::string uuid = name.substr(13, 36);
    ASSERT_TRUE(Uuid::parse(uuid).has_value()) << uuid;
    EXPECT_EQ(Uuid::parse(uuid)->text(), uuid) << "upper case";
    EXPECT_EQ(fs::file_size(file->url()), 44144u);
    struct stat st
    {};
    ASSERT_EQ(::stat(file->url().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    std::shared_ptr<SoundtrackFile> other = SoundtrackFile::record(clicks(0.5), {}, dir.path());
    EXPECT_NE(other->url(), file->url());

    const fs::path url = file->url();
    std::shared_ptr<SoundtrackFile> holder = file;
    file.reset();
    EXPECT_TRUE(fs::exists(url)) << "still held";
    holder.reset();
    EXPECT_FALSE(fs::exists(url));
    EXPECT_EQ(filesIn(dir.path()), std::vector<fs::path>{other->url()});
}

TEST(SoundtrackFileTest, LiesInTheUsersTemporaryFolder)
{
    const TempDir dir;
    const char *old = std::getenv("TMPDIR");
    const std::string saved = old != nullptr ? old : "";
    ::setenv("TMPDIR", dir.path().c_str(), 1);
    const auto file = SoundtrackFile::record(clicks(1.0));
    old != nullptr ? ::setenv("TMPDIR", saved.c_str(), 1) : ::unsetenv("TMPDIR");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->url().parent_path(), dir.path());
}

TEST(SoundtrackFileTest, ToolsReadTheFile)
{
    const TempDir dir;
    const auto file = SoundtrackFile::record(clicks(2.5), {}, dir.path());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(fs::file_size(file->url()), 44u + 2 * 110250);

    const std::string probe =
        run("ffprobe -v error -show_entries stream=codec_name,sample_rate,channels,duration_ts "
            "-of default=noprint_wrappers=1 '"
            + file->url().string() + "'");
    EXPECT_NE(probe.find("codec_name=pcm_s16le"), std::string::npos) << probe;
    EXPECT_NE(probe.find("sample_rate=44100"), std::string::npos) << probe;
    EXPECT_NE(probe.find("channels=1"), std::string::npos) << probe;
    EXPECT_NE(probe.find("duration_ts=110250"), std::string::npos) << probe;

    if (run("command -v sox").empty()) {
        GTEST_SKIP() << "sox is not installed";
    }
    EXPECT_EQ(run("soxi -s '" + file->url().string() + "'"), "110250\n");
    EXPECT_EQ(run("soxi -r '" + file->url().string() + "'"), "44100\n");
    EXPECT_EQ(run("soxi -c '" + file->url().string() + "'"), "1\n");
    EXPECT_EQ(run("soxi -b '" + file->url().string() + "'"), "16\n");
    // sox decodes every sample and finds the sounds, at most half of full scale.
    const std::string stats = run("sox '" + file->url().string() + "' -n stat 2>&1");
    const auto at = stats.find("Maximum amplitude:");
    ASSERT_NE(at, std::string::npos) << stats;
    const double maximum = std::stod(stats.substr(at + 18));
    EXPECT_GT(maximum, 0.3);
    EXPECT_LE(maximum, 0.5);
}

TEST(SoundtrackFileTest, CancellationPassesThroughAndRemovesThePartialFile)
{
    const TempDir dir;
    int pieces = 0;
    std::uintmax_t written = 0;
    const auto checkpoint = [&] {
        if (pieces == 2) {
            written = fs::file_size(filesIn(dir.path()).at(0));
            throw CancelledForTest{};
        }
        ++pieces;
    };
    EXPECT_THROW(SoundtrackFile::record(clicks(5.0), checkpoint, dir.path()), CancelledForTest);
    EXPECT_EQ(written, 44u + 88200) << "the header and one block were written";
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(SoundtrackFileTest, FailuresBecomeCannotSoundtrackAndLeaveNothing)
{
    const TempDir dir;
    const auto expectCannot = [](const std::function<void()> &operation) {
        try {
            operation();
            ADD_FAILURE() << "no failure";
        } catch (const MovieError &e) {
            EXPECT_EQ(e, MovieError::cannotSoundtrack());
        }
    };
    SCOPED_TRACE("no folder");
    expectCannot([&] { SoundtrackFile::record(clicks(1.0), {}, dir / "missing"); });
    SCOPED_TRACE("too long for a WAV header");
    expectCannot([&] { SoundtrackFile::record(clicks(48960), {}, dir.path()); });
    EXPECT_TRUE(fs::is_empty(dir.path()));

    SCOPED_TRACE("a write fails");
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 100000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::shared_ptr<SoundtrackFile> file;
    expectCannot([&] { file = SoundtrackFile::record(clicks(5.0), {}, dir.path()); });
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(file, nullptr);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(SoundtrackFileTest, RecordsInTheBackground)
{
    const TempDir dir;
    const char *old = std::getenv("TMPDIR");
    const std::string saved = old != nullptr ? old : "";
    ::setenv("TMPDIR", dir.path().c_str(), 1);
    std::thread::id writer;
    auto future = SoundtrackFile::recordInBackground(clicks(1.0), [&writer] {
        writer = std::this_thread::get_id();
    });
    const std::shared_ptr<SoundtrackFile> file = future.result();
    ASSERT_NE(file, nullptr);
    EXPECT_NE(writer, std::this_thread::get_id());
    EXPECT_EQ(fs::file_size(file->url()), 44u + 88200);

    auto cancelled =
        SoundtrackFile::recordInBackground(clicks(3.0), [] { throw CancelledForTest{}; });
    EXPECT_THROW(cancelled.result(), CancelledForTest);
    old != nullptr ? ::setenv("TMPDIR", saved.c_str(), 1) : ::unsetenv("TMPDIR");
    EXPECT_EQ(filesIn(dir.path()), std::vector<fs::path>{file->url()});
}

} // namespace
} // namespace kestio
