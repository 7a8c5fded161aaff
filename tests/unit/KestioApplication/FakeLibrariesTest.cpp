#include <KestioTestSupport/EventLoop.h>
#include <KestioTestSupport/FakeLibraries.h>

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

namespace kestio {
namespace {

// The fakes stand in for the libraries in other modules' tests; these check that the
// interfaces' defaults and the fakes' answers are what those tests rely on.
TEST(FakeLibrariesTest, RecordingLibraryDefaultsAndAnswers)
{
    test::FakeRecordingLibrary library;
    const RecordingSummary summary = library.add(4, "Demo");
    EXPECT_FALSE(test::wait(library.thumbnail(summary)));
    EXPECT_EQ(test::wait(library.snapshot(summary.id)).summary(), summary);
    EXPECT_EQ(library.projectCalls, 1); // the default snapshot is the project
    EXPECT_THROW(test::wait(library.snapshot(RecordingID())), RecordingLibraryError);

    library.rename(summary.id, std::nullopt);
    EXPECT_FALSE(library.entries.at(summary.id).summary.name);
    const RecordingSummary imported = test::wait(library.importMovie("/home/u/Clip.take.mov"));
    EXPECT_EQ(imported.name, "Clip.take");
    EXPECT_EQ(test::wait(library.recordings()).size(), 2u);
    library.deleteRecording(summary.id);
    EXPECT_THROW(library.deleteRecording(summary.id), RecordingLibraryError);
}

TEST(FakeLibrariesTest, MusicLibraryAnswers)
{
    test::FakeMusicLibrary music;
    const MusicLibraryTrack track = test::wait(music.importTrack("/home/u/Theme.mp3"));
    EXPECT_EQ(track.name(), "Theme");
    test::wait(music.rename(track.id, "  Intro \n"));
    EXPECT_EQ(test::wait(music.tracks()).at(0).name(), "Intro");
    try {
        test::wait(music.rename(Uuid::random(), "x"));
        ADD_FAILURE();
    } catch (const MusicLibraryError &error) {
        EXPECT_EQ(error.description(), "没有找到这首曲目。");
    }
    EXPECT_THROW(test::wait(music.importTrack("/tmp/.DS_Store")), MusicLibraryError);
    test::wait(music.remove(track.id));
    EXPECT_TRUE(test::wait(music.tracks()).empty());
}

} // namespace
} // namespace kestio
