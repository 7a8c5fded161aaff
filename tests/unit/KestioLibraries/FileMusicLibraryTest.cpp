#include "MusicTestMedia.h"

#include <KestioApplication/MusicLibraryError.h>
#include <KestioDomain/Uuid.h>
#include <KestioFiles/RenameSeam.h>
#include <KestioLibraries/BackgroundMusicFileSeam.h>
#include <KestioLibraries/FileMusicLibrary.h>
#include <KestioTestSupport/EventLoop.h>
#include <KestioTestSupport/TempDir.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <semaphore>
#include <system_error>

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kestio {
namespace {

namespace fs = std::filesystem;
using test::MusicTestMedia;
using test::TempDir;

const Uuid kFirst = *Uuid::parse("11111111-1111-4111-8111-111111111111");
const Uuid kSecond = *Uuid::parse("22222222-2222-4222-8222-222222222222");
const Uuid kThird = *Uuid::parse("33333333-3333-4333-8333-333333333333");

std::vector<std::string> entries(const fs::path &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

template<typename Body>
void expectLibraryError(MusicLibraryErrorCase expected, Body body)
{
    try {
        body();
        ADD_FAILURE() << "no failure";
    } catch (const MusicLibraryError &error) {
        EXPECT_EQ(error.kind(), expected);
    }
}

class FileMusicLibraryTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        detail::setBackgroundMusicResolvedHookForTesting(nullptr);
        files::detail::setRenameat2ForTesting(nullptr);
    }

    // A track folder made by hand, as the Finder or a user would leave it.
    fs::path addTrack(const std::string &folderName, const std::string &fileName)
    {
        const fs::path folder = library.music() / folderName;
        fs::create_directories(folder);
        test::writeFile(folder / fileName, "audio of " + fileName);
        return folder / fileName;
    }

    std::vector<MusicLibraryTrack> tracks() { return test::wait(library.tracks()); }

    TempDir dir;
    FileMusicLibrary library{dir / "Kestio"};
};

TEST_F(FileMusicLibraryTest, CreatingTouchesNothingAndAListingMakesTheFolder)
{
    EXPECT_EQ(library.music(), dir / "Kestio" / "Music");
    EXPECT_FALSE(fs::exists(dir / "Kestio"));
    EXPECT_TRUE(tracks().empty());
    EXPECT_TRUE(fs::is_directory(library.music()));
    EXPECT_TRUE(tracks().empty());
}

TEST_F(FileMusicLibraryTest, AMusicFolderThatCannotBeMadeFailsTheListingAndImport)
{
    fs::create_directories(dir / "Kestio");
    test::writeFile(library.music(), "not a folder");
    EXPECT_THROW(tracks(), std::system_error);
    EXPECT_THROW(test::wait(library.importTrack(MusicTestMedia::get().wav())), std::system_error);
    EXPECT_EQ(test::readFile(library.music()), "not a folder");
}

struct ListingCase
{
    const char *label;
    std::function<void(const fs::path &music, const fs::path &outside)> arrange;
    bool listed;
};

class MusicListingTest : public ::testing::TestWithParam<ListingCase>
{};

TEST_P(MusicListingTest, ListsOnlyFoldersHoldingOneRegularFile)
{
    const TempDir dir;
    FileMusicLibrary library(dir / "Kestio");
    fs::create_directories(library.music());
    fs::create_directory(dir / "outside");
    GetParam().arrange(library.music(), dir / "outside");
    const std::vector<MusicLibraryTrack> listed = test::wait(library.tracks());
    if (!GetParam().listed) {
        EXPECT_TRUE(listed.empty());
        return;
    }
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id, kFirst);
    EXPECT_EQ(listed[0].url.parent_path().parent_path(), library.music());
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(listed[0].url)));
}

void folderWith(const fs::path &folder, std::initializer_list<const char *> files)
{
    fs::create_directories(folder);
    for (const char *file : files) {
        test::writeFile(folder / file, "audio");
    }
}

const std::string kFirstText = kFirst.text();
std::string lowerFirst()
{
    std::string text = kFirst.text();
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return static_cast<char>(std::tolower(c));
    });
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Folders,
    MusicListingTest,
    ::testing::Values(ListingCase{"FinderFileAndOneTrack",
                                  [](const fs::path &music, const fs::path &) {
                                      folderWith(music / kFirstText, {".DS_Store", "Theme.mp3"});
                                  },
                                  true},
                      ListingCase{"HiddenTrackFile",
                                  [](const fs::path &music, const fs::path &) {
                                      folderWith(music / kFirstText, {".hidden"});
                                  },
                                  true},
                      ListingCase{"TwoFiles",
                                  [](const fs::path &music, const fs::path &) {
                                      folderWith(music / kFirstText, {"a.mp3", "b.mp3"});
                                  },
                                  false},
                      ListingCase{"FileAndHiddenFile",
                                  [](const fs::path &music, const fs::path &) {
                                      folderWith(music / kFirstText, {"a.mp3", ".notes"});
                                  },
                                  false},
                      ListingCase{"OnlyFinderFile",
                                  [](const fs::path &music, const fs::path &) {
                                      folderWith(music / kFirstText, {".DS_Store"});
                                  },
                                  false},
                      ListingCase{"OnlySubfolder",
                                  [](const fs::path &music, const fs::path &) {
                                      fs::create_directories(music / kFirstText / "inner");
                                  },
                                  false},
                      ListingCase{"LinkToFile",
                                  [](const fs::path &music, const fs::path &outside) {
                                      test::writeFile(outside / "song.mp3", "audio");
                                      fs::create_directories(music / kFirstText);
                                      fs::create_symlink(outside / "song.mp3",
                                                         music / kFirstText / "song.mp3");
                                  },
                                  false},
                      ListingCase{"LinkedTrackFolder",
                                  [](const fs::path &music, const fs::path &outside) {
                                      folderWith(outside / "track", {"song.mp3"});
                                      fs::create_directory_symlink(outside / "track",
                                                                   music / kFirstText);
                                  },
                                  false},
                      ListingCase{"FileNamedLikeATrack",
                                  [](const fs::path &music, const fs::path &) {
                                      test::writeFile(music / kFirstText, "audio");
                                  },
                                  false},
                      ListingCase{"HiddenFolder",
                                  [](const fs::path &music, const fs::path &) {
                                      folderWith(music / ("." + kFirstText), {"song.mp3"});
                                  },
                                  false},
                      ListingCase{"NotAnIdentifier",
                                  [](const fs::path &music, const fs::path &) {
                                      folderWith(music / "Songs", {"song.mp3"});
                                      folderWith(music / (kFirstText + "x"), {"song.mp3"});
                                  },
                                  false},
                      ListingCase{"LowerCaseIdentifier",
                                  [](const fs::path &music, const fs::path &) {
                                      folderWith(music / lowerFirst(), {"song.mp3"});
                                  },
                                  true}),
    [](const auto &param) { return std::string(param.param.label); });

// Runs in a child process started with the locale under test (see below).
TEST(MusicOrderChild, OrdersByNameAsPeopleDoThenByIdentifier)
{
    const TempDir dir;
    FileMusicLibrary library(dir / "Kestio");
    const std::vector<std::pair<Uuid, std::string>> folders{
        {kFirst, "Track 10.mp3"},
        {kSecond, "track 2.wav"},
        {kThird, "Track 1.m4a"},
        {*Uuid::parse("bbbbbbbb-0000-4000-8000-000000000000"), "Same.mp3"},
        {*Uuid::parse("AAAAAAAA-0000-4000-8000-000000000000"), "same.mp3"},
    };
    for (const auto &[id, file] : folders) {
        folderWith(library.music() / id.text(), {file.c_str()});
    }
    std::vector<std::string> names;
    std::vector<std::string> ids;
    for (const MusicLibraryTrack &track : test::wait(library.tracks())) {
        names.push_back(track.name());
        ids.push_back(track.id.text().substr(0, 8));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"same", "Same", "Track 1", "track 2", "Track 10"}));
    EXPECT_EQ(
        ids,
        (std::vector<std::string>{"AAAAAAAA", "BBBBBBBB", "33333333", "22222222", "11111111"}));
}

class MusicOrderTest : public ::testing::TestWithParam<const char *>
{};

TEST_P(MusicOrderTest, HoldsInTheLocale)
{
    const locale_t available = ::newlocale(LC_ALL_MASK, GetParam(), nullptr);
    if (available == nullptr) {
        GTEST_SKIP() << GetParam() << " is not generated (scripts/install-deps)";
    }
    ::freelocale(available);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LC_ALL"));
    environment.remove(QStringLiteral("LC_COLLATE"));
    environment.remove(QStringLiteral("LANGUAGE"));
    environment.insert(QStringLiteral("LANG"), QString::fromUtf8(GetParam()));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("/proc/self/exe"),
                {QStringLiteral("--gtest_filter=MusicOrderChild.*")});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Locales,
                         MusicOrderTest,
                         ::testing::Values("C.UTF-8", "zh_CN.UTF-8", "C"),
                         [](const auto &param) {
                             std::string name = param.param;
                             std::replace_if(
                                 name.begin(),
                                 name.end(),
                                 [](char c) { return !std::isalnum(c); },
                                 '_');
                             return name;
                         });

// Imports.

TEST_F(FileMusicLibraryTest, ImportsPlayableAudioUnderItsOwnName)
{
    const MusicTestMedia &media = MusicTestMedia::get();
    for (const fs::path &chosen : {media.wav(), media.m4a(), media.mp3(), media.movieWithSound()}) {
        SCOPED_TRACE(chosen);
        const MusicLibraryTrack track = test::wait(library.importTrack(chosen));
        EXPECT_EQ(track.url, library.music() / track.id.text() / chosen.filename());
        EXPECT_EQ(test::readFile(track.url), test::readFile(chosen));
        const std::vector<MusicLibraryTrack> listed = tracks();
        EXPECT_NE(std::find(listed.begin(), listed.end(), track), listed.end());
    }
    EXPECT_EQ(tracks().size(), 4u);
    EXPECT_EQ(entries(library.music()).size(), 4u); // no staging left
}

TEST_F(FileMusicLibraryTest, ALinkIsImportedWithTheTargetsBytesUnderTheLinksName)
{
    fs::create_symlink(MusicTestMedia::get().m4a(), dir / "Favourite.m4a");
    const MusicLibraryTrack track = test::wait(library.importTrack(dir / "Favourite.m4a"));
    EXPECT_EQ(track.url.filename(), "Favourite.m4a");
    EXPECT_EQ(track.name(), "Favourite");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(track.url)));
    EXPECT_EQ(test::readFile(track.url), test::readFile(MusicTestMedia::get().m4a()));
}

struct ImportFailureCase
{
    const char *label;
    std::function<fs::path(const fs::path &dir)> chosen;
    MusicLibraryErrorCase expected;
};

class MusicImportFailureTest : public ::testing::TestWithParam<ImportFailureCase>
{
protected:
    void TearDown() override { detail::setBackgroundMusicResolvedHookForTesting(nullptr); }
};

TEST_P(MusicImportFailureTest, LeavesTheMusicFolderAsItWas)
{
    const TempDir dir;
    FileMusicLibrary library(dir / "Kestio");
    const fs::path chosen = GetParam().chosen(dir.path());
    const bool refusedByName = GetParam().expected == MusicLibraryErrorCase::InvalidName;
    if (!refusedByName) {
        folderWith(library.music() / kFirstText, {"kept.mp3"});
    }
    expectLibraryError(GetParam().expected, [&] { test::wait(library.importTrack(chosen)); });
    if (refusedByName) {
        EXPECT_FALSE(fs::exists(library.music())); // refused before anything was touched
    } else {
        EXPECT_EQ(entries(library.music()), std::vector<std::string>{kFirstText});
        EXPECT_EQ(entries(library.music() / kFirstText), std::vector<std::string>{"kept.mp3"});
    }
}

fs::path copyOf(const fs::path &file, const fs::path &dir)
{
    fs::copy_file(file, dir / file.filename());
    return dir / file.filename();
}

INSTANTIATE_TEST_SUITE_P(
    Files,
    MusicImportFailureTest,
    ::testing::Values(
        ImportFailureCase{"Folder",
                          [](const fs::path &dir) {
                              fs::create_directory(dir / "album.mp3");
                              return dir / "album.mp3";
                          },
                          MusicLibraryErrorCase::Unplayable},
        ImportFailureCase{"LinkToFolder",
                          [](const fs::path &dir) {
                              fs::create_directory(dir / "album");
                              fs::create_directory_symlink(dir / "album", dir / "album.mp3");
                              return dir / "album.mp3";
                          },
                          MusicLibraryErrorCase::Unplayable},
        ImportFailureCase{"FinderFile",
                          [](const fs::path &dir) {
                              fs::copy_file(MusicTestMedia::get().wav(), dir / ".DS_Store");
                              return dir / ".DS_Store";
                          },
                          MusicLibraryErrorCase::InvalidName},
        ImportFailureCase{"Fifo",
                          [](const fs::path &dir) {
                              EXPECT_EQ(::mkfifo((dir / "pipe.mp3").c_str(), 0600), 0);
                              return dir / "pipe.mp3";
                          },
                          MusicLibraryErrorCase::Unplayable},
        ImportFailureCase{"FifoSwappedInAfterResolving",
                          [](const fs::path &dir) {
                              detail::setBackgroundMusicResolvedHookForTesting(
                                  [](const fs::path &resolved) {
                                      fs::remove(resolved);
                                      EXPECT_EQ(::mkfifo(resolved.c_str(), 0600), 0);
                                  });
                              return copyOf(MusicTestMedia::get().wav(), dir);
                          },
                          MusicLibraryErrorCase::Unplayable},
        ImportFailureCase{"Device",
                          [](const fs::path &) { return fs::path("/dev/zero"); },
                          MusicLibraryErrorCase::Unplayable},
        ImportFailureCase{
            "MovieWithoutSound",
            [](const fs::path &dir) { return copyOf(MusicTestMedia::get().silentMovie(), dir); },
            MusicLibraryErrorCase::Unplayable},
        ImportFailureCase{
            "ZeroSamples",
            [](const fs::path &dir) { return copyOf(MusicTestMedia::get().zeroSamples(), dir); },
            MusicLibraryErrorCase::Unplayable},
        ImportFailureCase{
            "Picture",
            [](const fs::path &dir) { return copyOf(MusicTestMedia::get().png(), dir); },
            MusicLibraryErrorCase::Unplayable},
        ImportFailureCase{
            "Text",
            [](const fs::path &dir) { return copyOf(MusicTestMedia::get().text(), dir); },
            MusicLibraryErrorCase::Unplayable}),
    [](const auto &param) { return std::string(param.param.label); });

// Renames.

struct RenameCase
{
    const char *label;
    std::string file;
    std::string title;
    std::optional<std::string> renamed; // none: refused as InvalidName
};

class MusicRenameTest : public ::testing::TestWithParam<RenameCase>
{};

TEST_P(MusicRenameTest, RenamesToTheAcceptedTitleKeepingTheExtension)
{
    const TempDir dir;
    FileMusicLibrary library(dir / "Kestio");
    const RenameCase &c = GetParam();
    folderWith(library.music() / kFirstText, {".DS_Store", c.file.c_str()});
    if (!c.renamed) {
        expectLibraryError(MusicLibraryErrorCase::InvalidName,
                           [&] { test::wait(library.rename(kFirst, c.title)); });
        EXPECT_EQ(entries(library.music() / kFirstText),
                  (std::vector<std::string>{".DS_Store", c.file}));
        return;
    }
    test::wait(library.rename(kFirst, c.title));
    const std::vector<MusicLibraryTrack> listed = test::wait(library.tracks());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id, kFirst);
    EXPECT_EQ(listed[0].url.filename(), *c.renamed);
    EXPECT_EQ(test::readFile(listed[0].url), "audio");
}

INSTANTIATE_TEST_SUITE_P(
    Titles,
    MusicRenameTest,
    ::testing::Values(
        RenameCase{"Trimmed", "a.mp3", "  Song \t", "Song.mp3"},
        RenameCase{"TrimmedUnicodeSpace", "a.mp3", "\u3000Song\u2028\n\u0085", "Song.mp3"},
        RenameCase{"InnerSpacesKept", "a.mp3", "My  Song", "My  Song.mp3"},
        RenameCase{"ExtensionAddedAgain", "a.mp3", "Song.mp3", "Song.mp3.mp3"},
        RenameCase{"NoExtensionStaysNone", "Theme", "Main Theme", "Main Theme"},
        RenameCase{"HiddenNameHasNoExtension", ".hidden", "Shown", "Shown"},
        RenameCase{"OnlyTheLastExtension", "my.song.m4a", "Other", "Other.m4a"},
        RenameCase{"Chinese", "a.mp3", " 片头曲 ", "片头曲.mp3"},
        RenameCase{"Empty", "a.mp3", "", std::nullopt},
        RenameCase{"SpacesOnly", "a.mp3", " \t\n ", std::nullopt},
        RenameCase{"Dot", "a.mp3", ".", std::nullopt},
        RenameCase{"DotDot", "a.mp3", " .. ", std::nullopt},
        RenameCase{"Slash", "a.mp3", "a/b", std::nullopt},
        RenameCase{"Backslash", "a.mp3", "a\\b", std::nullopt},
        RenameCase{"Nul", "a.mp3", std::string("a\0b", 3), std::nullopt},
        RenameCase{"FinderFile", "a.mp3", " .DS_Store ", std::nullopt}),
    [](const auto &param) { return std::string(param.param.label); });

TEST_F(FileMusicLibraryTest, RenamingToTheSameNameTouchesNothing)
{
    const fs::path file = addTrack(kFirstText, "Theme.mp3");
    struct stat before
    {};
    ASSERT_EQ(::stat(file.parent_path().c_str(), &before), 0);
    ::usleep(20000);
    test::wait(library.rename(kFirst, " Theme "));
    struct stat after
    {};
    ASSERT_EQ(::stat(file.parent_path().c_str(), &after), 0);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    EXPECT_EQ(before.st_ctim.tv_nsec, after.st_ctim.tv_nsec);
    EXPECT_TRUE(fs::exists(file));
}

// Lets another name appear between the checks and the rename, as a second writer would.
int renameat2AfterTakingTheName(int from,
                                const char *fromName,
                                int to,
                                const char *toName,
                                unsigned flags)
{
    const int fd = ::openat(to, toName, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0) {
        static_cast<void>(::write(fd, "other", 5));
        ::close(fd);
    }
    return static_cast<int>(::syscall(SYS_renameat2, from, fromName, to, toName, flags));
}

TEST_F(FileMusicLibraryTest, RenamingNeverReplacesAnotherFile)
{
    const fs::path file = addTrack(kFirstText, "a.mp3");
    files::detail::setRenameat2ForTesting(renameat2AfterTakingTheName);
    try {
        test::wait(library.rename(kFirst, "Song"));
        ADD_FAILURE() << "renamed over another file";
    } catch (const std::system_error &error) {
        EXPECT_EQ(error.code(), std::errc::file_exists);
        EXPECT_EQ(error.code().category(), std::generic_category());
    }
    EXPECT_EQ(test::readFile(file), "audio of a.mp3");
    EXPECT_EQ(test::readFile(file.parent_path() / "Song.mp3"), "other");
}

TEST_F(FileMusicLibraryTest, RenameAndRemoveNeedATrackFolder)
{
    for (const bool musicExists : {false, true}) {
        SCOPED_TRACE(musicExists);
        if (musicExists) {
            test::writeFile(dir / "Kestio" / "Music" / kSecond.text(), "a file, not a folder");
            fs::create_directory(dir / "outside");
            fs::create_directory_symlink(dir / "outside", library.music() / kThird.text());
        }
        for (const Uuid &id : {kFirst, kSecond, kThird}) {
            expectLibraryError(MusicLibraryErrorCase::Unavailable,
                               [&] { test::wait(library.rename(id, "Song")); });
            expectLibraryError(MusicLibraryErrorCase::Unavailable,
                               [&] { test::wait(library.remove(id)); });
        }
        if (!musicExists) {
            EXPECT_FALSE(fs::exists(dir / "Kestio")); // neither creates the folder
            fs::create_directories(library.music());
        }
    }
}

TEST_F(FileMusicLibraryTest, RenamingAFolderWithoutItsFileIsIrregular)
{
    const fs::path file = addTrack(kFirstText, "a.mp3");
    fs::remove(file);
    expectLibraryError(MusicLibraryErrorCase::IrregularFile,
                       [&] { test::wait(library.rename(kFirst, "Song")); });
    // The title is not looked at before the file is found.
    expectLibraryError(MusicLibraryErrorCase::IrregularFile,
                       [&] { test::wait(library.rename(kFirst, "")); });
}

TEST_F(FileMusicLibraryTest, ALowerCaseFolderIsFoundByItsIdentifier)
{
    addTrack(lowerFirst(), "a.mp3");
    test::wait(library.rename(kFirst, "Song"));
    EXPECT_TRUE(fs::exists(library.music() / lowerFirst() / "Song.mp3"));
}

// Removal.

TEST_F(FileMusicLibraryTest, RemovingPutsTheWholeFolderInTheTrash)
{
    const fs::path data = dir / "data";
    fs::create_directory(data);
    const char *saved = std::getenv("XDG_DATA_HOME");
    const std::string savedValue = saved != nullptr ? saved : "";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    FileMusicLibrary inData(data / "Kestio");
    folderWith(inData.music() / kFirstText, {".DS_Store", "Theme.mp3"});
    folderWith(inData.music() / kSecond.text(), {"Other.mp3"});

    test::wait(inData.remove(kFirst));
    if (saved != nullptr) {
        ::setenv("XDG_DATA_HOME", savedValue.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }

    EXPECT_EQ(entries(inData.music()), std::vector<std::string>{kSecond.text()});
    EXPECT_EQ(entries(data / "Trash" / "files" / kFirstText),
              (std::vector<std::string>{".DS_Store", "Theme.mp3"}));
    const std::string info = test::readFile(data / "Trash" / "info" / (kFirstText + ".trashinfo"));
    EXPECT_NE(info.find("[Trash Info]"), std::string::npos);
    EXPECT_NE(info.find("Path="), std::string::npos);
    EXPECT_NE(info.find(kFirstText), std::string::npos);
}

// Concurrency: the import's copy runs on the pool while the main thread serves others.

TEST_F(FileMusicLibraryTest, OtherOperationsRunWhileAnImportWaitsForItsCopy)
{
    addTrack(kFirstText, "a.mp3");
    std::binary_semaphore entered(0);
    std::binary_semaphore release(0);
    detail::setBackgroundMusicResolvedHookForTesting([&](const fs::path &) {
        entered.release();
        release.acquire();
    });

    QCoro::Task<MusicLibraryTrack> import = library.importTrack(MusicTestMedia::get().wav());
    entered.acquire(); // the copy is held on the pool thread

    const std::vector<MusicLibraryTrack> during = tracks();
    ASSERT_EQ(during.size(), 1u);
    EXPECT_EQ(during[0].id, kFirst);
    test::wait(library.rename(kFirst, "Renamed"));
    const std::vector<std::string> folders = entries(library.music());
    ASSERT_EQ(folders.size(), 2u); // the track and the hidden staging folder
    EXPECT_TRUE(folders[0].starts_with('.'));

    release.release();
    const MusicLibraryTrack imported = test::wait(std::move(import));
    const std::vector<MusicLibraryTrack> after = tracks();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].name(), "Renamed");
    EXPECT_EQ(after[1], imported);
    EXPECT_EQ(entries(library.music()).size(), 2u);
}

} // namespace
} // namespace kestio
