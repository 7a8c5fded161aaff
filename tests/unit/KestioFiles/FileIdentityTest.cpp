#include "KestioFiles/FileIdentity.h"

#include "KestioFiles/FileOperations.h"
#include "KestioTestSupport/BindMount.h"
#include "KestioTestSupport/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include <sys/mount.h>

namespace kestio::files {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::writeFile;

using test::BindMount;

TEST(FileIdentityTest, NamesOneFileWhateverTheRoute)
{
    const TempDir dir;
    writeFile(dir / "a", "x");
    writeFile(dir / "b", "x");
    fs::create_symlink(dir / "a", dir / "to-a");
    fs::create_hard_link(dir / "a", dir / "hard-a");
    const UniqueFd folder = openDirectory(dir.path());

    EXPECT_EQ(identityOf(dir / "to-a"), identityOf(dir / "a"));
    EXPECT_EQ(identityOf(dir / "hard-a"), identityOf(dir / "a"));
    EXPECT_NE(identityOf(dir / "b"), identityOf(dir / "a"));
    EXPECT_EQ(identityOf(folder.get()), identityOf(dir.path()));
    EXPECT_EQ(lookupAt(folder.get(), "a"), identityOf(dir / "a"));
    EXPECT_NE(lookupAt(folder.get(), "to-a"), identityOf(dir / "a")) << "the link itself";
}

TEST(FileIdentityTest, LookupCountsDanglingLinksAndReportsOtherFailures)
{
    const TempDir dir;
    writeFile(dir / "plain", "x");
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    const UniqueFd folder = openDirectory(dir.path());

    EXPECT_TRUE(lookupAt(folder.get(), "dangling").has_value());
    EXPECT_FALSE(lookupAt(folder.get(), "absent").has_value());
    try {
        lookupAt(folder.get(), "plain/inside");
        ADD_FAILURE() << "no failure";
    } catch (const std::system_error &e) {
        EXPECT_EQ(e.code(), std::errc::not_a_directory);
    }
}

TEST(CurrentPathTest, FollowsRenamesAndNoticesRemoval)
{
    const TempDir dir;
    fs::create_directories(dir / "one" / "held");
    const UniqueFd held = openDirectory(dir / "one" / "held");
    EXPECT_EQ(currentPath(held.get()), dir / "one" / "held");

    fs::rename(dir / "one", dir / "two");
    EXPECT_EQ(currentPath(held.get()), dir / "two" / "held");

    fs::remove(dir / "two" / "held");
    EXPECT_EQ(currentPath(held.get()), std::nullopt);
}

TEST(CurrentPathTest, AFolderNamedLikeTheDeletedMarkIsStillThere)
{
    const TempDir dir;
    const fs::path odd = dir / "x (deleted)";
    fs::create_directory(odd);
    const UniqueFd held = openDirectory(odd);
    EXPECT_EQ(currentPath(held.get()), odd);
}

TEST(ContainmentTest, WalksUpByDeviceAndInode)
{
    const TempDir dir;
    fs::create_directories(dir / "Kestio" / "rec" / "deep");
    fs::create_directories(dir / "Kestio2");
    fs::create_directory_symlink(dir / "Kestio" / "rec", dir / "shortcut");
    const FileIdentity root = identityOf(dir / "Kestio");

    struct Case
    {
        fs::path folder;
        Containment expected;
    };
    const Case cases[] = {
        {dir / "Kestio", Containment::Same},
        {dir / "Kestio" / "rec", Containment::Inside},
        {dir / "Kestio" / "rec" / "deep", Containment::Inside},
        {dir / "shortcut" / "deep", Containment::Inside},
        {dir / "Kestio2", Containment::Outside},
        {dir.path(), Containment::Outside},
        {"/", Containment::Outside},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder);
        const UniqueFd held = openDirectory(c.folder);
        EXPECT_EQ(containment(held.get(), root), c.expected);
    }
    const UniqueFd deep = openDirectory(dir / "Kestio" / "rec" / "deep");
    EXPECT_EQ(containment(deep.get(), identityOf(fs::path("/"))), Containment::Inside);
}

TEST(ContainmentTest, SeesThroughABindMount)
{
    const TempDir dir;
    fs::create_directories(dir / "Kestio" / "rec");
    fs::create_directories(dir / "elsewhere");
    const BindMount bind(dir / "Kestio", dir / "elsewhere");
    if (!bind.mounted()) {
        GTEST_SKIP() << "bind mounts need root";
    }
    const FileIdentity root = identityOf(dir / "Kestio");
    const UniqueFd through = openDirectory(dir / "elsewhere" / "rec");
    EXPECT_EQ(containment(through.get(), root), Containment::Inside);
    const UniqueFd top = openDirectory(dir / "elsewhere");
    EXPECT_EQ(containment(top.get(), root), Containment::Same);
}

} // namespace
} // namespace kestio::files
