#include "KestioFiles/FolderOperations.h"

#include "KestioFiles/FileOperations.h"
#include "KestioFiles/RenameSeam.h"
#include "KestioTestSupport/TempDir.h"

#include <KestioTestSupport/CaseNames.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestio::files {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

std::errc errorOf(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const std::system_error &e) {
        return static_cast<std::errc>(e.code().value());
    }
    ADD_FAILURE() << "no failure";
    return std::errc{};
}

int refuseNoReplace(int, const char *, int, const char *, unsigned)
{
    errno = EINVAL;
    return -1;
}

// Runs a test once with the kernel's RENAME_NOREPLACE and once on the mkdir fallback.
class FolderMoveTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        if (GetParam()) {
            detail::setRenameat2ForTesting(&refuseNoReplace);
        }
    }
    void TearDown() override { detail::setRenameat2ForTesting(nullptr); }
};

TEST_P(FolderMoveTest, MovesAFolderWithItsContent)
{
    TempDir dir;
    fs::create_directory(dir.path() / "staging");
    writeFile(dir.path() / "staging" / "a.txt", "a");
    const UniqueFd folder = openDirectory(dir.path());
    moveFolderExclusiveAt(folder.get(), "staging", folder.get(), "final");
    EXPECT_FALSE(fs::exists(dir.path() / "staging"));
    EXPECT_EQ(readFile(dir.path() / "final" / "a.txt"), "a");
}

TEST_P(FolderMoveTest, NeverReplacesATakenName)
{
    const struct
    {
        const char *what;
        std::function<void(const fs::path &)> make;
    } cases[] = {
        {"an empty folder",
         [](const fs::path &p) {
             fs::create_directory(p);
         }},
        {"a full folder",
         [](const fs::path &p) {
             fs::create_directory(p);
             writeFile(p / "keep", "keep");
         }},
        {"a file",
         [](const fs::path &p) {
             writeFile(p, "keep");
         }},
        {"a dangling link",
         [](const fs::path &p) {
             fs::create_symlink("nowhere", p);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fs::create_directory(dir.path() / "staging");
        writeFile(dir.path() / "staging" / "new", "new");
        c.make(dir.path() / "final");
        const UniqueFd folder = openDirectory(dir.path());
        const std::errc error =
            errorOf([&] { moveFolderExclusiveAt(folder.get(), "staging", folder.get(), "final"); });
        EXPECT_TRUE(error == std::errc::file_exists || error == std::errc::directory_not_empty);
        EXPECT_EQ(readFile(dir.path() / "staging" / "new"), "new");
        EXPECT_FALSE(fs::exists(dir.path() / "final" / "new"));
    }
}

INSTANTIATE_TEST_SUITE_P(Renames,
                         FolderMoveTest,
                         ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &fallback) {
                             return std::string(fallback.param ? "ByFallback" : "ByRenameat2");
                         });

TEST(FolderOperations, PrivateFolderIsExactly0700UnderAnyUmask)
{
    TempDir dir;
    const UniqueFd folder = openDirectory(dir.path());
    const mode_t previous = ::umask(0);
    makePrivateFolderAt(folder.get(), "open");
    ::umask(0077);
    makePrivateFolderAt(folder.get(), "closed");
    ::umask(previous);
    for (const char *name : {"open", "closed"}) {
        struct stat st
        {};
        ASSERT_EQ(::stat((dir.path() / name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u) << name;
    }
    EXPECT_EQ(errorOf([&] { makePrivateFolderAt(folder.get(), "open"); }), std::errc::file_exists);
}

TEST(FolderOperations, NoFollowOpenRefusesALink)
{
    TempDir dir;
    fs::create_directory(dir.path() / "real");
    fs::create_directory_symlink(dir.path() / "real", dir.path() / "link");
    EXPECT_TRUE(openDirectoryNoFollow(dir.path() / "real").valid());
    const UniqueFd folder = openDirectory(dir.path());
    const std::errc error = errorOf([&] { openDirectoryNoFollowAt(folder.get(), "link"); });
    EXPECT_TRUE(error == std::errc::too_many_symbolic_link_levels
                || error == std::errc::not_a_directory);
}

TEST(FolderOperations, ExchangeSwapsTwoNames)
{
    TempDir dir;
    writeFile(dir.path() / "a", "first");
    fs::create_directory(dir.path() / "b");
    const UniqueFd folder = openDirectory(dir.path());
    exchangeAt(folder.get(), "a", folder.get(), "b");
    EXPECT_TRUE(fs::is_directory(dir.path() / "a"));
    EXPECT_EQ(readFile(dir.path() / "b"), "first");
    EXPECT_EQ(errorOf([&] { exchangeAt(folder.get(), "a", folder.get(), "missing"); }),
              std::errc::no_such_file_or_directory);
}

TEST(FolderOperations, CopiesFilesAndPipesFromTheCurrentOffset)
{
    TempDir dir;
    std::string content(300000, 'x');
    content[0] = 'h';
    content.back() = 't';
    writeFile(dir.path() / "source", content);
    {
        const UniqueFd from = openRegularFile(dir.path() / "source");
        const UniqueFd to = createExclusive(dir.path() / "copy");
        EXPECT_EQ(copyFileContents(from.get(), to.get()), content.size());
    }
    EXPECT_EQ(readFile(dir.path() / "copy"), content);

    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const UniqueFd readEnd(pipeFds[0]);
    {
        const UniqueFd writeEnd(pipeFds[1]);
        writeAll(writeEnd.get(), "skip-piped");
    }
    char skipped[5];
    ASSERT_EQ(::read(readEnd.get(), skipped, sizeof skipped), 5);
    const UniqueFd to = createExclusive(dir.path() / "piped");
    EXPECT_EQ(copyFileContents(readEnd.get(), to.get()), 5u);
    EXPECT_EQ(readFile(dir.path() / "piped"), "piped");
}

TEST(FolderOperations, LockIsExclusiveBetweenOpenFiles)
{
    TempDir dir;
    writeFile(dir.path() / "lock", "");
    const UniqueFd first = openRegularFile(dir.path() / "lock");
    const UniqueFd second = openRegularFile(dir.path() / "lock");
    EXPECT_TRUE(lockExclusive(first.get(), false));
    EXPECT_FALSE(lockExclusive(second.get(), false));
}

} // namespace
} // namespace kestio::files
