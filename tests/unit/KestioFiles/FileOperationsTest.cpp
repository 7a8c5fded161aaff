#include "KestioFiles/FileOperations.h"

#include "KestioFiles/RenameSeam.h"
#include "KestioTestSupport/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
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
        EXPECT_EQ(e.code().category(), std::generic_category());
        return static_cast<std::errc>(e.code().value());
    }
    ADD_FAILURE() << "no failure";
    return std::errc{};
}

unsigned modeOf(const fs::path &path)
{
    struct stat st
    {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

std::vector<std::string> namesIn(const fs::path &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class UmaskGuard
{
public:
    explicit UmaskGuard(mode_t mask)
        : m_old(::umask(mask))
    {}
    ~UmaskGuard() { ::umask(m_old); }

private:
    mode_t m_old;
};

TEST(UniqueFdTest, ClosesOnResetMoveAndDestruction)
{
    const int a = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int b = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    {
        UniqueFd first(a);
        UniqueFd second(b);
        second = std::move(first);
        EXPECT_FALSE(first.valid());
        EXPECT_EQ(second.get(), a);
        EXPECT_EQ(::fcntl(b, F_GETFD), -1) << "the replaced descriptor is closed";
        const int released = second.release();
        EXPECT_EQ(released, a);
        second.reset(released);
    }
    EXPECT_EQ(::fcntl(a, F_GETFD), -1);
}

TEST(CreateExclusiveTest, CreatesWithModeAndRefusesAnyExistingName)
{
    const UmaskGuard mask(022);
    const TempDir dir;
    {
        UniqueFd fd = createExclusive(dir / "new.txt");
        writeAll(fd.get(), "abc");
    }
    EXPECT_EQ(readFile(dir / "new.txt"), "abc");
    EXPECT_EQ(modeOf(dir / "new.txt"), 0644u);

    const UniqueFd folder = openDirectory(dir.path());
    createExclusiveAt(folder.get(), "private", 0600);
    EXPECT_EQ(modeOf(dir / "private"), 0600u);

    fs::create_symlink(dir / "nowhere", dir / "dangling");
    fs::create_symlink(dir / "new.txt", dir / "link");
    for (const char *name : {"new.txt", "dangling", "link"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(errorOf([&] { createExclusiveAt(folder.get(), name); }), std::errc::file_exists);
    }
    EXPECT_FALSE(fs::exists(dir / "nowhere")) << "a dangling link is never followed";
    EXPECT_EQ(readFile(dir / "new.txt"), "abc");
}

TEST(WriteAtomicallyTest, CreatesAndReplacesWithDefaultModeLeavingNoTemporary)
{
    const UmaskGuard mask(022);
    const TempDir dir;
    writeAtomically(dir / "doc.json", "first");
    EXPECT_EQ(readFile(dir / "doc.json"), "first");
    writeAtomically(dir / "doc.json", "second, longer");
    EXPECT_EQ(readFile(dir / "doc.json"), "second, longer");
    EXPECT_EQ(modeOf(dir / "doc.json"), 0644u);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"doc.json"});
}

TEST(WriteAtomicallyTest, FailureRemovesTheTemporaryAndKeepsTheTarget)
{
    const TempDir dir;
    fs::create_directory(dir / "taken");
    writeFile(dir / "taken" / "inside", "kept");
    EXPECT_EQ(errorOf([&] { writeAtomically(dir / "taken", "x"); }), std::errc::is_a_directory);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"taken"});
    EXPECT_EQ(readFile(dir / "taken" / "inside"), "kept");

    EXPECT_EQ(errorOf([&] { writeAtomically(dir / "missing" / "doc", "x"); }),
              std::errc::no_such_file_or_directory);
}

int failWithInvalid(int, const char *, int, const char *, unsigned int)
{
    errno = EINVAL;
    return -1;
}

struct RenameCase
{
    const char *name;
    detail::Renameat2Function renameat2;
};

class RenameExclusiveTest : public ::testing::TestWithParam<RenameCase>
{
protected:
    void SetUp() override { detail::setRenameat2ForTesting(GetParam().renameat2); }
    void TearDown() override { detail::setRenameat2ForTesting(nullptr); }
};

TEST_P(RenameExclusiveTest, MovesOnlyToAFreeName)
{
    const TempDir dir;
    const UniqueFd folder = openDirectory(dir.path());
    writeFile(dir / "temp", "new");
    writeFile(dir / "other", "other's");
    fs::create_symlink(dir / "nowhere", dir / "dangling");

    for (const char *taken : {"other", "dangling"}) {
        SCOPED_TRACE(taken);
        EXPECT_EQ(errorOf([&] { renameExclusiveAt(folder.get(), "temp", folder.get(), taken); }),
                  std::errc::file_exists);
    }
    EXPECT_EQ(readFile(dir / "other"), "other's");
    EXPECT_EQ(readFile(dir / "temp"), "new");
    EXPECT_EQ(errorOf([&] { renameExclusiveAt(folder.get(), "absent", folder.get(), "x"); }),
              std::errc::no_such_file_or_directory);

    renameExclusiveAt(folder.get(), "temp", folder.get(), "final");
    EXPECT_EQ(readFile(dir / "final"), "new");
    EXPECT_FALSE(fs::exists(dir / "temp"));
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"dangling", "final", "other"}));
}

INSTANTIATE_TEST_SUITE_P(Paths,
                         RenameExclusiveTest,
                         ::testing::Values(RenameCase{"renameat2", nullptr},
                                           RenameCase{"linkFallback", &failWithInvalid}),
                         [](const auto &param) { return std::string(param.param.name); });

TEST(RemoveAtTest, RemovesAndReportsAbsence)
{
    const TempDir dir;
    const UniqueFd folder = openDirectory(dir.path());
    writeFile(dir / "a", "x");
    removeAt(folder.get(), "a");
    EXPECT_FALSE(fs::exists(dir / "a"));
    EXPECT_EQ(errorOf([&] { removeAt(folder.get(), "a"); }), std::errc::no_such_file_or_directory);
}

TEST(OpenRegularFileTest, OpensOnlyRegularFilesAndNeverBlocks)
{
    const TempDir dir;
    writeFile(dir / "plain", "0123456789");
    fs::create_symlink(dir / "plain", dir / "link");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");

    EXPECT_EQ(readRegularFile(dir / "plain", 10), "0123456789");
    EXPECT_EQ(readRegularFile(dir / "link", 10), "0123456789");

    struct Refusal
    {
        const char *name;
        bool followLinks;
        std::errc error;
    };
    const Refusal refusals[] = {
        {"fifo", true, std::errc::invalid_argument},
        {"folder", true, std::errc::is_a_directory},
        {"link", false, std::errc::too_many_symbolic_link_levels},
        {"absent", true, std::errc::no_such_file_or_directory},
    };
    const UniqueFd folder = openDirectory(dir.path());
    for (const auto &refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        EXPECT_EQ(
            errorOf([&] { openRegularFileAt(folder.get(), refusal.name, refusal.followLinks); }),
            refusal.error);
    }
    EXPECT_EQ(errorOf([&] { readRegularFile(dir / "plain", 9); }), std::errc::file_too_large);
}

TEST(ReadRegularFileTest, RefusesAnOversizeFileBeforeReadingIt)
{
    const TempDir dir;
    // 64 GiB of holes: reading it would take minutes and all memory; its size alone says no.
    {
        const UniqueFd fd = createExclusive(dir / "huge");
        ASSERT_EQ(::ftruncate(fd.get(), off_t{64} << 30), 0);
    }
    const std::size_t limit = std::size_t{256} << 20;
    EXPECT_EQ(errorOf([&] { readRegularFile(dir / "huge", limit); }), std::errc::file_too_large);
    writeFile(dir / "exact", std::string(1000, 'x'));
    EXPECT_EQ(readRegularFile(dir / "exact", 1000).size(), 1000u);
    EXPECT_EQ(errorOf([&] { readRegularFile(dir / "exact", 999); }), std::errc::file_too_large);
}

TEST(CauseTest, NamesTheErrorFirst)
{
    EXPECT_EQ(causeOf(ENOSPC, "write"), "ENOSPC: write: No space left on device");
    EXPECT_EQ(causeOf(std::system_error(EISDIR, std::generic_category(), "rename")),
              "EISDIR: rename: Is a directory");
}

TEST(OpenDirectoryTest, RefusesFilesAndMissingFolders)
{
    const TempDir dir;
    writeFile(dir / "plain", "x");
    EXPECT_EQ(errorOf([&] { openDirectory(dir / "plain"); }), std::errc::not_a_directory);
    EXPECT_EQ(errorOf([&] { openDirectory(dir / "absent"); }),
              std::errc::no_such_file_or_directory);
    const UniqueFd folder = openDirectory(dir.path());
    fs::create_directory(dir / "sub");
    EXPECT_TRUE(openDirectoryAt(folder.get(), "sub").valid());
    EXPECT_NE(::fcntl(folder.get(), F_GETFD) & FD_CLOEXEC, 0);
}

} // namespace
} // namespace kestio::files
