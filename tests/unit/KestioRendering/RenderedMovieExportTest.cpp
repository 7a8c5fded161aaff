#include <KestioDomain/ProjectCommandError.h>
#include <KestioFiles/RenameSeam.h>
#include <KestioRendering/MovieAssembly.h>
#include <KestioRendering/MovieError.h>
#include <KestioRendering/ProjectOutput.h>
#include <KestioRendering/RenderedMovie.h>
#include <KestioTestSupport/TempDir.h>
#include <KestioTestSupport/TestMovie.h>
#include <KestioTestSupport/TmpfsMount.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace kestio {
namespace {

const double kToneRms = 0.125 / std::sqrt(2.0);

struct ExportMovies
{
    test::TempDir dir;
    std::filesystem::path voiced = dir / "voiced.mp4"; // 2 s, 440 Hz tone
    std::filesystem::path silent = dir / "silent.mp4"; // 2 s, no audio
    std::filesystem::path odd = dir / "odd.mp4";       // 1 s, 161 × 121
    std::filesystem::path turned = dir / "turned.mp4"; // 1 s, 160 × 120 shown upright as 120 × 160
    std::filesystem::path music = dir / "music.wav";   // 3 s, 300 Hz
    std::filesystem::path sounds = dir / "sounds.wav"; // 1 s, 600 Hz

    ExportMovies()
    {
        test::TestMovieOptions o;
        o.toneHz = 440;
        test::makeTestMovie(voiced, o);
        o = {};
        test::makeTestMovie(silent, o);
        o.seconds = 1;
        o.width = 161;
        o.height = 121;
        o.pixelFormat = "yuv444p";
        test::makeTestMovie(odd, o);
        o = {};
        o.seconds = 1;
        o.rotation = 90;
        test::makeTestMovie(turned, o);
        test::makeTestTone(music, 3, 300);
        test::makeTestTone(sounds, 1, 600);
    }

    static const ExportMovies &shared()
    {
        static const ExportMovies movies;
        return movies;
    }
};

// While it lives, temporaries are named, as on a file system without unnamed files.
struct NamedTemporaries
{
    NamedTemporaries() { files::detail::setUnnamedFilesRefusedForTesting(true); }
    ~NamedTemporaries() { files::detail::setUnnamedFilesRefusedForTesting(false); }
    NamedTemporaries(const NamedTemporaries &) = delete;
    NamedTemporaries &operator=(const NamedTemporaries &) = delete;
};

// An edited movie whose frames are the source frames themselves.
RenderedMovie movieOf(const std::filesystem::path &source,
                      double seconds,
                      double level = 1,
                      std::optional<std::filesystem::path> music = std::nullopt,
                      std::optional<std::filesystem::path> sounds = std::nullopt)
{
    const MovieAssembly a =
        MovieAssembly::assemble(source, {{0, seconds, 0, seconds, 1}}, level, music, sounds);
    RenderedMovie movie;
    movie.videoWidth = a.asset.video.displayWidth();
    movie.videoHeight = a.asset.video.displayHeight();
    movie.sourceURL = source;
    movie.asset = a.asset;
    movie.audioPlan = a.audioPlan;
    movie.effects = {movie.videoWidth,
                     movie.videoHeight,
                     PixelLayout::Rgba,
                     [](const VideoFrame &frame, Ticks) { return frame; },
                     {},
                     {}};
    return movie;
}

std::vector<std::string> folderNames(const std::filesystem::path &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string firstBytes(const std::filesystem::path &path, std::size_t count)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    return bytes;
}

TEST(RenderedMovieExport, WritesACheckedMp4)
{
    const auto &m = ExportMovies::shared();
    struct Case
    {
        std::string name;
        RenderedMovie movie;
        ExportClarity clarity;
        std::string size;
        bool audio;
        std::int64_t frames;
    };
    const std::vector<Case> cases = {
        {"voiced", movieOf(m.voiced, 2), ExportClarity::Original, "160x120", true, 60},
        {"half", movieOf(m.voiced, 1.5), ExportClarity::Half, "80x60", true, 45},
        {"silent", movieOf(m.silent, 2), ExportClarity::Original, "160x120", false, 60},
        {"odd size padded", movieOf(m.odd, 1), ExportClarity::Original, "162x122", false, 30},
        {"rotated upright", movieOf(m.turned, 1), ExportClarity::Original, "120x160", false, 30},
        {"partial frame", movieOf(m.silent, 1.01), ExportClarity::Original, "160x120", false, 31},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir out;
        const auto path = out / "demo.mp4";
        c.movie.exportMovie(path, c.clarity, GIFPreviewDuration::Five);
        EXPECT_EQ(folderNames(out.path()), std::vector<std::string>{"demo.mp4"});
        const auto streams =
            test::probe(path,
                        "stream",
                        "codec_type,codec_name,codec_tag_string,width,height,r_frame_rate,"
                        "avg_frame_rate,color_space,color_transfer,color_primaries,color_range");
        ASSERT_EQ(streams.size(), c.audio ? 2U : 1U);
        EXPECT_EQ(streams[0].at("codec_tag_string"), "avc1");
        EXPECT_EQ(streams[0].at("width") + "x" + streams[0].at("height"), c.size);
        EXPECT_EQ(streams[0].at("r_frame_rate"), "30/1");
        EXPECT_EQ(streams[0].at("avg_frame_rate"), "30/1");
        EXPECT_EQ(streams[0].at("color_space"), "bt709");
        EXPECT_EQ(streams[0].at("color_transfer"), "bt709");
        EXPECT_EQ(streams[0].at("color_primaries"), "bt709");
        EXPECT_EQ(streams[0].at("color_range"), "tv");
        if (c.audio) {
            EXPECT_EQ(streams[1].at("codec_name"), "aac");
        }
        EXPECT_EQ(test::probeFrameCount(path), c.frames);
        EXPECT_TRUE(test::moovBeforeMdat(path));
    }
}

TEST(RenderedMovieExport, MixesTheAudioPlan)
{
    const auto &m = ExportMovies::shared();
    struct Case
    {
        std::string name;
        RenderedMovie movie;
        double firstSecondRms;
        double secondSecondRms;
    };
    // Unrelated tones add in power.
    const auto both = [](double a, double b) {
        return std::sqrt(a * a + b * b) * kToneRms;
    };
    const std::vector<Case> cases = {
        {"music alone at full level", movieOf(m.silent, 2, 1, m.music), kToneRms, kToneRms},
        {"music at half under sounds",
         movieOf(m.silent, 2, 1, m.music, m.sounds),
         both(0.5, 1),
         0.5 * kToneRms},
        {"source at 0.4", movieOf(m.voiced, 2, 0.4), 0.4 * kToneRms, 0.4 * kToneRms},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir out;
        c.movie.exportMovie(out / "a.mp4", ExportClarity::Original, GIFPreviewDuration::Five);
        const auto samples = test::decodeAudioSamples(out / "a.mp4", 48000);
        EXPECT_NEAR(samples.size(), 96000.0, 2048.0); // the music stops at the movie's end
        EXPECT_NEAR(test::rms(samples, 4800, 43200), c.firstSecondRms, 0.006);
        EXPECT_NEAR(test::rms(samples, 52800, 91200), c.secondSecondRms, 0.006);
    }
}

TEST(RenderedMovieExport, ChoosesTheFormatByTheExtensionAlone)
{
    const auto &m = ExportMovies::shared();
    const RenderedMovie movie = movieOf(m.silent, 1);
    const std::vector<std::pair<std::string, std::string>> cases = {{"a.GIF", "GIF89a"},
                                                                    {"b.gif", "GIF89a"},
                                                                    {"c.mov", "ftyp"},
                                                                    {"d", "ftyp"}};
    test::TempDir out;
    for (const auto &[name, magic] : cases) {
        SCOPED_TRACE(name);
        movie.exportMovie(out / name, ExportClarity::LongEdge640, GIFPreviewDuration::Five);
        const std::string head = firstBytes(out / name, 8);
        EXPECT_NE(head.find(magic), std::string::npos);
    }
    EXPECT_EQ(folderNames(out.path()), (std::vector<std::string>{"a.GIF", "b.gif", "c.mov", "d"}));
}

TEST(RenderedMovieExport, ReplacesAnExistingDestination)
{
    const auto &m = ExportMovies::shared();
    test::TempDir out;
    test::writeFile(out / "demo.mp4", "old");
    movieOf(m.silent, 1)
        .exportMovie(out / "demo.mp4", ExportClarity::Original, GIFPreviewDuration::Five);
    EXPECT_EQ(test::probeFrameCount(out / "demo.mp4"), 30);
    EXPECT_EQ(folderNames(out.path()), std::vector<std::string>{"demo.mp4"});
}

TEST(RenderedMovieExport, RefusesTheSourceUnderAnyOfItsNames)
{
    const auto &m = ExportMovies::shared();
    test::TempDir out;
    std::filesystem::copy_file(m.silent, out / "take.mp4");
    std::filesystem::create_symlink(out / "take.mp4", out / "link.mp4");
    std::filesystem::create_hard_link(out / "take.mp4", out / "hard.mp4");
    std::filesystem::create_directory(out / "sub");
    const RenderedMovie movie = movieOf(out / "take.mp4", 1);
    for (const auto &destination :
         {out / "take.mp4", out / "link.mp4", out / "hard.mp4", out / "sub" / ".." / "take.mp4"}) {
        SCOPED_TRACE(destination);
        try {
            movie.exportMovie(destination, ExportClarity::Original, GIFPreviewDuration::Five);
            FAIL() << "no failure";
        } catch (const MovieError &e) {
            EXPECT_EQ(e.kind(), MovieErrorKind::SourceDestination);
            EXPECT_EQ(e.description(), "请将成片另存为新文件，以保留原始录屏。");
        }
    }
    EXPECT_EQ(folderNames(out.path()),
              (std::vector<std::string>{"hard.mp4", "link.mp4", "sub", "take.mp4"}));
}

TEST(RenderedMovieExport, LeavesNoTemporaryFileAfterAFailureOrACancellation)
{
    const auto &m = ExportMovies::shared();
    for (const std::string name : {"a.mp4", "a.gif", "named.mp4", "named.gif"}) {
        SCOPED_TRACE(name);
        std::optional<NamedTemporaries> named;
        if (name.starts_with("named")) {
            named.emplace();
        }
        test::TempDir out;
        test::writeFile(out / name, "kept");
        RenderedMovie failing = movieOf(m.silent, 2);
        failing.effects.compose = [](const VideoFrame &frame, Ticks t) {
            if (t >= ticksFromSeconds(1)) {
                throw std::runtime_error("drawing failed");
            }
            return frame;
        };
        EXPECT_THROW(
            failing.exportMovie(out / name, ExportClarity::Original, GIFPreviewDuration::Five),
            std::runtime_error);
        int checks = 0;
        EXPECT_THROW(movieOf(m.silent, 2)
                         .exportMovie(out / name,
                                      ExportClarity::Original,
                                      GIFPreviewDuration::Five,
                                      nullptr,
                                      [&] {
                                          if (++checks == 10) {
                                              throw std::runtime_error("cancelled");
                                          }
                                      }),
                     std::runtime_error);
        EXPECT_EQ(folderNames(out.path()), std::vector<std::string>{name});
        EXPECT_EQ(test::readFile(out / name), "kept");
    }
    // A folder that cannot take the temporary file.
    test::TempDir out;
    EXPECT_ANY_THROW(movieOf(m.silent, 1)
                         .exportMovie(out / "missing" / "a.mp4",
                                      ExportClarity::Original,
                                      GIFPreviewDuration::Five));
    EXPECT_TRUE(folderNames(out.path()).empty());
}

TEST(RenderedMovieExport, PublishesThroughAnExclusiveOutputWithoutReplacing)
{
    const auto &m = ExportMovies::shared();
    test::TempDir out;
    std::filesystem::create_directory(out / "library");
    const RenderedMovie movie = movieOf(m.silent, 1);
    {
        const ProjectOutput output(out / "agent.mp4", out / "library");
        movie.exportMovie(out / "agent.mp4",
                          ExportClarity::Original,
                          GIFPreviewDuration::Five,
                          &output);
    }
    EXPECT_EQ(test::probeFrameCount(out / "agent.mp4"), 30);
    {
        // Another file appears under the name after the output was checked.
        const ProjectOutput output(out / "late.gif", out / "library");
        test::writeFile(out / "late.gif", "theirs");
        EXPECT_THROW(movie.exportMovie(out / "late.gif",
                                       ExportClarity::LongEdge320,
                                       GIFPreviewDuration::Five,
                                       &output),
                     ProjectCommandError);
    }
    EXPECT_EQ(test::readFile(out / "late.gif"), "theirs");
    EXPECT_EQ(folderNames(out.path()),
              (std::vector<std::string>{"agent.mp4", "late.gif", "library"}));
}

// The temporary swapped for a link to someone else's file while the encoder writes (the
// real one moved aside): the link is never published and the export fails clearly.
TEST(RenderedMovieExport, NeverPublishesATemporarySwappedDuringTheExport)
{
    const auto &m = ExportMovies::shared();
    // Only a named temporary can be swapped.
    const NamedTemporaries named;
    for (const char *name : {"agent.mp4", "agent.gif"}) {
        SCOPED_TRACE(name);
        test::TempDir out;
        std::filesystem::create_directory(out / "library");
        test::writeFile(out / "victim", "someone's");
        const ProjectOutput output(out / name, out / "library");
        bool swapped = false;
        const auto swapOnce = [&] {
            for (const auto &entry : std::filesystem::directory_iterator(out.path())) {
                const std::string file = entry.path().filename().string();
                if (!swapped && file.starts_with(".kestio-")) {
                    std::filesystem::rename(entry.path(), out / "aside");
                    std::filesystem::create_symlink(out / "victim", entry.path());
                    swapped = true;
                    return;
                }
            }
        };
        try {
            movieOf(m.silent, 1)
                .exportMovie(out / name,
                             ExportClarity::LongEdge320,
                             GIFPreviewDuration::Five,
                             &output,
                             swapOnce);
            ADD_FAILURE() << "published";
        } catch (const ProjectCommandError &e) {
            EXPECT_EQ(e.code(), "output_failed");
        }
        EXPECT_TRUE(swapped);
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(out / name)));
        EXPECT_EQ(test::readFile(out / "victim"), "someone's");
    }
}

// The destination's folder renamed away and replaced mid-export, then the export
// cancelled: the temporary is removed from the folder it was made in, and nothing is
// left in the new folder of that name either.
TEST(RenderedMovieExport, AFolderSwappedMidExportKeepsNoTemporaryAnywhere)
{
    const auto &m = ExportMovies::shared();
    test::TempDir root;
    const std::filesystem::path folder = root / "out";
    std::filesystem::create_directory(folder);
    int checks = 0;
    const auto swapThenCancel = [&] {
        ++checks;
        if (checks == 3) {
            std::filesystem::rename(folder, root / "out-moved");
            std::filesystem::create_directory(folder);
        } else if (checks == 10) {
            throw std::runtime_error("cancelled");
        }
    };
    EXPECT_THROW(movieOf(m.silent, 2)
                     .exportMovie(folder / "a.mp4",
                                  ExportClarity::Original,
                                  GIFPreviewDuration::Five,
                                  nullptr,
                                  swapThenCancel),
                 std::runtime_error);
    EXPECT_EQ(checks, 10);
    EXPECT_TRUE(folderNames(root / "out-moved").empty());
    EXPECT_TRUE(folderNames(folder).empty());
}

using test::TmpfsMount;

// Every export failure is the renderer's own, with the system's cause in its detail.
TEST(RenderedMovieExport, FailuresAreMovieErrorsWithTheirCause)
{
    const auto &m = ExportMovies::shared();
    test::TempDir out;
    std::filesystem::create_directories(out / "folder.mp4" / "inside");
    std::filesystem::create_directories(out / "folder.gif" / "inside");
    const TmpfsMount full(out / "full", "size=8k");
    if (!full.mounted()) {
        GTEST_SKIP() << "mounting a tmpfs needs root";
    }
    // Filled up first: a GIF of this small footage would otherwise fit.
    {
        std::ofstream filler(out / "full" / "filler", std::ios::binary);
        const std::string block(512, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))
               && filler.flush()) {
        }
    }
    struct Case
    {
        std::filesystem::path destination;
        MovieError failure;
        const char *cause;
    };
    const Case cases[] = {
        {out / "folder.mp4", MovieError::cannotExport(), "EISDIR"},
        {out / "folder.gif", MovieError::cannotExportGif(), "EISDIR"},
        {out / "missing" / "a.mp4", MovieError::cannotExport(), "ENOENT"},
        {out / "full" / "a.gif", MovieError::cannotExportGif(), "ENOSPC"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.destination.string());
        try {
            movieOf(m.silent, 1)
                .exportMovie(c.destination, ExportClarity::Original, GIFPreviewDuration::Five);
            ADD_FAILURE() << "exported";
        } catch (const MovieError &e) {
            EXPECT_EQ(e, c.failure);
            EXPECT_EQ(e.description(), c.failure.description());
            EXPECT_TRUE(e.detail().starts_with(c.cause)) << e.detail();
        }
    }
    EXPECT_EQ(folderNames(out / "full"), (std::vector<std::string>{"filler"}));
    EXPECT_TRUE(std::filesystem::exists(out / "folder.mp4" / "inside"));
}

// The exporting process of the next test: exports into the folder it is given, through an
// exclusive output and straight to the destination, MP4 and GIF, until it is killed.
// Skipped when run on its own.
TEST(RenderedMovieExportChild, ExportsUntilKilled)
{
    const char *folder = std::getenv("KESTIO_CHILD_FOLDER");
    const char *marker = std::getenv("KESTIO_CHILD_MARKER");
    if (!folder || !marker) {
        GTEST_SKIP() << "only as the exporting process of a kill test";
    }
    const std::filesystem::path out = folder;
    test::TempDir sources;
    test::TestMovieOptions o;
    o.width = 640;
    o.height = 360;
    o.seconds = 3;
    test::makeTestMovie(sources / "long.mp4", o);
    const RenderedMovie movie = movieOf(sources / "long.mp4", 3);
    test::writeFile(marker, "");
    for (int k = 0;; ++k) {
        const std::filesystem::path destination =
            out / ("demo" + std::to_string(k) + (k % 2 == 0 ? ".mp4" : ".gif"));
        if (k % 4 < 2) {
            const ProjectOutput output(destination, sources / "library");
            movie.exportMovie(destination,
                              ExportClarity::Original,
                              GIFPreviewDuration::Five,
                              &output);
        } else {
            movie.exportMovie(destination, ExportClarity::Original, GIFPreviewDuration::Five);
        }
        std::filesystem::remove(destination);
    }
}

TEST(RenderedMovieExportKill, AKilledExportLeavesNoTemporaryInTheFolder)
{
    test::TempDir work;
    std::mt19937 random(std::random_device{}());
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const std::filesystem::path out = work / ("out" + std::to_string(round));
        std::filesystem::create_directory(out);
        const std::filesystem::path marker = work / ("started" + std::to_string(round));
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        const std::string filter = "--gtest_filter=RenderedMovieExportChild.ExportsUntilKilled";
        const std::string folderVariable = "KESTIO_CHILD_FOLDER=" + out.string();
        const std::string markerVariable = "KESTIO_CHILD_MARKER=" + marker.string();
        std::vector<char *> environment;
        for (char **e = environ; *e != nullptr; ++e) {
            environment.push_back(*e);
        }
        environment.push_back(const_cast<char *>(folderVariable.c_str()));
        environment.push_back(const_cast<char *>(markerVariable.c_str()));
        environment.push_back(nullptr);
        char *argv[] = {const_cast<char *>(self.c_str()),
                        const_cast<char *>(filter.c_str()),
                        nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        ASSERT_EQ(posix_spawn(&child, argv[0], &actions, nullptr, argv, environment.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        for (int i = 0; i < 600 && !std::filesystem::exists(marker); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const bool started = std::filesystem::exists(marker);
        if (started) {
            std::this_thread::sleep_for(
                std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 2500)(random)));
        }
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ASSERT_TRUE(started) << "the export did not start";
        for (const std::string &name : folderNames(out)) {
            EXPECT_FALSE(name.starts_with(".")) << name << " was left behind";
        }
    }
}

} // namespace
} // namespace kestio
