#include "StoreFixture.h"

#include <KestioMedia/FrameSource.h>
#include <KestioMedia/MovieSource.h>

#include <sys/stat.h>
#include <sys/time.h>

namespace kestio::test {
namespace {

namespace fs = std::filesystem;

using ImportTest = StoreTest;

void ffmpeg(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), {"ffmpeg", "-v", "error", "-y"});
    mustRun(arguments);
}

void setModificationTime(const fs::path &path, std::chrono::system_clock::time_point when)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch());
    const timeval times[2] = {{seconds.count(), 0}, {seconds.count(), 0}};
    ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

std::vector<std::string> recordingFolders(const fs::path &recordings)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(recordings)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

TEST_F(ImportTest, AQuickTimeMovieBecomesARecordingByteForByte)
{
    const fs::path chosen = m_temp / "Product tour.mp4";
    ffmpeg({"-f",
            "lavfi",
            "-i",
            "testsrc=size=160x120:rate=30:duration=1.5",
            "-c:v",
            "libx264",
            "-f",
            "mov",
            chosen.string()});
    ASSERT_EQ(probe(chosen, "format", "format_name").at(0).at("format_name"),
              "mov,mp4,m4a,3gp,3g2,mj2");
    const auto modified = std::chrono::system_clock::now() - std::chrono::hours(24 * 400);
    setModificationTime(chosen, modified);
    const std::string bytes = readFile(chosen);
    const RecordingID later = committed();

    const RecordingSummary summary = wait(store().importMovie(chosen));

    EXPECT_EQ(summary.name, "Product tour");
    EXPECT_NEAR(summary.duration, 1.5, 0.05);
    EXPECT_EQ(
        std::chrono::duration_cast<std::chrono::seconds>(summary.recordedAt.time_since_epoch()),
        std::chrono::duration_cast<std::chrono::seconds>(modified.time_since_epoch()));
    EXPECT_EQ(summary.updatedAt, summary.recordedAt);
    EXPECT_EQ(readFile(folder(summary.id) / "source.mp4"), bytes);
    EXPECT_EQ(readFile(chosen), bytes);
    EXPECT_FALSE(fs::exists(folder(summary.id) / ".owner"));

    const Json header = parseJson(readFile(folder(summary.id) / "recording.json"));
    EXPECT_EQ(header["wasInterrupted"], false);
    EXPECT_EQ(header.count("sessionSelection"), 0u);
    const Json evidence = parseJson(readFile(folder(summary.id) / "evidence.json"));
    EXPECT_EQ(takeEvidenceFromJson(evidence["evidence"]), TakeEvidence{});

    const auto list = wait(store().recordings());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, later);
    EXPECT_EQ(list[1], summary);
    const EditProject project = wait(store().project(summary.id));
    EXPECT_EQ(project.edits(), EditDecisions::standard());
    EXPECT_EQ(project.summary().name, "Product tour");
}

// What import accepts, the renderer's frame reader must read.
TEST_F(ImportTest, MatroskaAndWebMAreFootageTheRendererReads)
{
    struct Case
    {
        const char *file;
        std::vector<std::string> codec;
    };
    for (const Case &c : {Case{"clip.mkv", {"-c:v", "libx264"}},
                          Case{"clip.webm", {"-c:v", "libvpx", "-b:v", "200k"}}}) {
        SCOPED_TRACE(c.file);
        const fs::path chosen = m_temp / c.file;
        std::vector<std::string> arguments = {"-f",
                                              "lavfi",
                                              "-i",
                                              "testsrc=size=160x120:rate=30:duration=1"};
        arguments.insert(arguments.end(), c.codec.begin(), c.codec.end());
        arguments.push_back(chosen.string());
        ffmpeg(arguments);
        const RecordingSummary summary = wait(store().importMovie(chosen));
        EXPECT_EQ(summary.name, "clip");
        // The file's date has nanoseconds; the summary equals what the listing reads back.
        bool listed = false;
        for (const RecordingSummary &entry : wait(store().recordings())) {
            listed = listed || entry == summary;
        }
        EXPECT_TRUE(listed);
        const EditProject project = wait(store().project(summary.id));
        const MovieSource source = MovieSource::open(project.take().url);
        ASSERT_EQ(source.videoTracks.size(), 1u);
        FrameSource frames(source, source.videoTracks[0], PixelLayout::Bgra);
        EXPECT_EQ(frames.frameAt(source.videoTracks[0].range.start + kTicksPerSecond / 2).width,
                  160);
    }
}

TEST_F(ImportTest, WhatIsNoFootageLeavesNoFolder)
{
    struct Case
    {
        const char *name;
        std::function<fs::path(const fs::path &)> make;
    };
    const std::vector<Case> cases = {
        {"audio only",
         [](const fs::path &d) {
             makeTestTone(d / "tone.m4a", 1, 440);
             return d / "tone.m4a";
         }},
        {"MP3 with cover art",
         [](const fs::path &d) {
             ffmpeg({"-f",
                     "lavfi",
                     "-i",
                     "sine=duration=1",
                     "-f",
                     "lavfi",
                     "-i",
                     "color=c=red:s=64x64:d=1",
                     "-map",
                     "0:a",
                     "-map",
                     "1:v",
                     "-c:v",
                     "png",
                     "-frames:v",
                     "1",
                     "-disposition:v",
                     "attached_pic",
                     "-id3v2_version",
                     "3",
                     (d / "song.mp3").string()});
             return d / "song.mp3";
         }},
        {"PNG",
         [](const fs::path &d) {
             ffmpeg({"-f",
                     "lavfi",
                     "-i",
                     "color=c=red:s=64x64",
                     "-frames:v",
                     "1",
                     (d / "still.png").string()});
             return d / "still.png";
         }},
        {"JPEG named as a movie",
         [](const fs::path &d) {
             ffmpeg({"-f",
                     "lavfi",
                     "-i",
                     "color=c=red:s=64x64",
                     "-frames:v",
                     "1",
                     "-f",
                     "mjpeg",
                     (d / "still.mp4").string()});
             return d / "still.mp4";
         }},
        {"folder",
         [](const fs::path &d) {
             fs::create_directory(d / "folder.mp4");
             return d / "folder.mp4";
         }},
        {"zero length",
         [](const fs::path &d) {
             writeFile(d / "empty.mp4", "");
             return d / "empty.mp4";
         }},
        {"FIFO",
         [](const fs::path &d) {
             ::mkfifo((d / "pipe.mp4").c_str(), 0600);
             return d / "pipe.mp4";
         }},
        {"missing",
         [](const fs::path &d) {
             return d / "missing.mp4";
         }},
    };
    store();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path chosen = c.make(m_temp.path());
        EXPECT_EQ(failureOf([&] { wait(store().importMovie(chosen)); }),
                  libraryFailure(RecordingLibraryErrorCase::UnplayableFootage));
        EXPECT_TRUE(recordingFolders(recordings()).empty());
    }
}

TEST(ImportOnAFullDisk, FailsWithCannotSaveAndLeavesNoFolder)
{
    TempDir temp;
    SmallTmpfs disk(temp / "disk", "1m");
    if (!disk.mounted()) {
        GTEST_SKIP() << "needs root to mount a tmpfs";
    }
    ScopedEnvironment home("HOME", (temp / "disk").string());
    ScopedEnvironment data("XDG_DATA_HOME", (temp / "disk" / "data").string());
    const fs::path chosen = temp / "big.mp4";
    // Noise compresses badly: a few megabytes, more than the disk holds.
    mustRun({"ffmpeg",
             "-v",
             "error",
             "-f",
             "lavfi",
             "-i",
             "nullsrc=s=320x240:d=2,geq=random(1)*255:128:128",
             "-c:v",
             "libx264",
             "-qp",
             "0",
             "-preset",
             "ultrafast",
             chosen.string()});
    ASSERT_GT(fs::file_size(chosen), 2u << 20);
    FileRecordingStore store(temp / "disk" / "library");

    EXPECT_EQ(failureOf([&] { wait(store.importMovie(chosen)); }),
              libraryFailure(RecordingLibraryErrorCase::CannotSave));
    EXPECT_TRUE(recordingFolders(store.recordingsFolder()).empty());
}

} // namespace
} // namespace kestio::test
