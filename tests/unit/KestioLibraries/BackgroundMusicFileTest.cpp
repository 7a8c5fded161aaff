#include "MusicTestMedia.h"

#include <KestioApplication/MusicLibraryError.h>
#include <KestioDomain/Uuid.h>
#include <KestioLibraries/BackgroundMusicFile.h>
#include <KestioLibraries/BackgroundMusicFileSeam.h>
#include <KestioMedia/AudioMixer.h>
#include <KestioMedia/MediaError.h>
#include <KestioTestSupport/EventLoop.h>
#include <KestioTestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace kestio {
namespace {

namespace fs = std::filesystem;
using test::MusicTestMedia;
using test::TempDir;

std::vector<fs::path> entries(const fs::path &folder)
{
    std::vector<fs::path> names;
    for (const auto &entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct PlayableCase
{
    const char *label;
    fs::path (MusicTestMedia::*file)() const;
    AudioPlayability expected;
};

class PlayableAudioTest : public ::testing::TestWithParam<PlayableCase>
{};

TEST_P(PlayableAudioTest, ProvesOneAudioTrackDecodesAndLasts)
{
    const MusicTestMedia &media = MusicTestMedia::get();
    EXPECT_EQ(checkPlayableAudio((media.*GetParam().file)()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files,
    PlayableAudioTest,
    ::testing::Values(
        PlayableCase{"wav", &MusicTestMedia::wav, AudioPlayability::Playable},
        PlayableCase{"m4a", &MusicTestMedia::m4a, AudioPlayability::Playable},
        PlayableCase{"mp3", &MusicTestMedia::mp3, AudioPlayability::Playable},
        PlayableCase{"movieWithSound", &MusicTestMedia::movieWithSound, AudioPlayability::Playable},
        PlayableCase{"silentMovie", &MusicTestMedia::silentMovie, AudioPlayability::NoAudioTrack},
        PlayableCase{"zeroSamples", &MusicTestMedia::zeroSamples, AudioPlayability::Undecodable},
        PlayableCase{"png", &MusicTestMedia::png, AudioPlayability::NoAudioTrack},
        PlayableCase{"text", &MusicTestMedia::text, AudioPlayability::NotMedia}),
    [](const auto &param) { return std::string(param.param.label); });

TEST(PlayableAudioReadFailureTest, AMissingFileIsAFailureNotAnAnswer)
{
    const TempDir dir;
    EXPECT_THROW(checkPlayableAudio(dir / "missing.wav"), MediaError);
}

TEST(PlayableAudioTruncatedTest, AnAudioHeaderWithoutSamplesIsNotPlayable)
{
    const TempDir dir;
    const std::string bytes = test::readFile(MusicTestMedia::get().m4a());
    test::writeFile(dir / "cut.m4a", bytes.substr(0, bytes.size() / 3));
    EXPECT_NE(checkPlayableAudio(dir / "cut.m4a"), AudioPlayability::Playable);
}

class BackgroundMusicFileTest : public ::testing::Test
{
protected:
    void TearDown() override { detail::setBackgroundMusicResolvedHookForTesting(nullptr); }

    TempDir dir;
};

TEST_F(BackgroundMusicFileTest, EveryEditingCopyGetsAFolderOfItsOwn)
{
    const fs::path recording = dir / "recording";
    fs::create_directory(recording);
    const fs::path chosen = MusicTestMedia::get().m4a();
    const fs::path first = test::wait(BackgroundMusicFile::copyForEditing(chosen, recording));
    const fs::path second = test::wait(BackgroundMusicFile::copyForEditing(chosen, recording));

    EXPECT_NE(first.parent_path(), second.parent_path());
    for (const fs::path &copy : {first, second}) {
        EXPECT_EQ(copy.parent_path().parent_path(), recording);
        EXPECT_TRUE(Uuid::parse(copy.parent_path().filename().string()));
        EXPECT_EQ(copy.filename(), "tone.m4a");
        EXPECT_EQ(test::readFile(copy), test::readFile(chosen));
        EXPECT_EQ(entries(copy.parent_path()), std::vector<fs::path>{"tone.m4a"});
    }
    EXPECT_EQ(entries(recording).size(), 2u);
}

TEST_F(BackgroundMusicFileTest, AFailedCheckLeavesNoFolder)
{
    const fs::path recording = dir / "recording";
    fs::create_directory(recording);
    for (const fs::path &chosen : {MusicTestMedia::get().text(),
                                   MusicTestMedia::get().silentMovie(),
                                   fs::path(dir.path())}) {
        SCOPED_TRACE(chosen);
        try {
            test::wait(BackgroundMusicFile::copyForEditing(chosen, recording));
            ADD_FAILURE() << "copied";
        } catch (const MusicLibraryError &error) {
            EXPECT_EQ(error.kind(), MusicLibraryErrorCase::Unplayable);
            EXPECT_EQ(error.description(), "这段音频无法播放或没有声音。");
        }
        EXPECT_TRUE(entries(recording).empty());
    }
}

TEST_F(BackgroundMusicFileTest, TheNewFolderMustBeNewAndItsParentMustExist)
{
    const fs::path taken = dir / "taken";
    fs::create_directory(taken);
    test::writeFile(taken / "keep", "kept");
    const fs::path chosen = MusicTestMedia::get().wav();
    try {
        test::wait(BackgroundMusicFile::copy(chosen, taken));
        ADD_FAILURE() << "copied into an existing folder";
    } catch (const std::system_error &error) {
        EXPECT_EQ(error.code(), std::errc::file_exists);
    }
    EXPECT_EQ(test::readFile(taken / "keep"), "kept");
    try {
        test::wait(BackgroundMusicFile::copy(chosen, dir / "missing" / "new"));
        ADD_FAILURE() << "made missing parents";
    } catch (const std::system_error &error) {
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
    }
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST_F(BackgroundMusicFileTest, AFifoSwappedInAfterTheLinksAreResolvedCannotHangTheCopy)
{
    const fs::path chosen = dir / "song.wav";
    fs::copy_file(MusicTestMedia::get().wav(), chosen);
    detail::setBackgroundMusicResolvedHookForTesting([](const fs::path &resolved) {
        fs::remove(resolved);
        ASSERT_EQ(::mkfifo(resolved.c_str(), 0600), 0);
    });
    try {
        test::wait(BackgroundMusicFile::copy(chosen, dir / "new"));
        ADD_FAILURE() << "copied a FIFO";
    } catch (const MusicLibraryError &error) {
        EXPECT_EQ(error.kind(), MusicLibraryErrorCase::Unplayable);
    }
    EXPECT_FALSE(fs::exists(dir / "new"));
}

} // namespace
} // namespace kestio
