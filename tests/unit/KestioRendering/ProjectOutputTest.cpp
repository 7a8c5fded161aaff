#include "KestioRendering/ProjectOutput.h"

#include "KestioTestSupport/BindMount.h"
#include "KestioTestSupport/TempDir.h"
#include "KestioTestSupport/TmpfsMount.h"

#include <KestioDomain/ProjectCommandError.h>
#include <KestioFiles/FileOperations.h>
#include <KestioFiles/RenameSeam.h>
#include <KestioFiles/UniqueFd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include <unistd.h>

namespace kestio {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

constexpr const char *kNotAFile = "请指定输出文件的路径。";
constexpr const char *kCannotOpen = "无法打开输出目录。";
constexpr const char *kCannotCheck = "无法检查输出路径。";
constexpr const char *kUnavailable = "输出目录已不可用。";
constexpr const char *kMoved = "输出目录的位置已变化。";
constexpr const char *kCannotRelate = "无法核对输出目录与录制库的位置。";
constexpr const char *kInsideLibrary = "请将文件保存在 Kestio 录制库之外。";
constexpr const char *kExists = "输出路径已存在，请选择新文件。";
constexpr const char *kFailed = "无法发布输出文件。";

std::optional<ProjectCommandError> failureOf(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const ProjectCommandError &e) {
        return e;
    }
    return std::nullopt;
}

void expectFailure(const std::function<void()> &operation, const char *code, const char *message)
{
    const auto failure = failureOf(operation);
    ASSERT_TRUE(failure.has_value()) << "no failure, expected " << message;
    EXPECT_EQ(failure->code(), code);
    EXPECT_EQ(failure->message(), message);
    EXPECT_EQ(failure->description(), message);
}

using test::BindMount;

// A workspace with a library, an output folder and a few traps beside them.
// Temporaries are named, as where the file system refuses unnamed files, unless a test
// asks for unnamed ones: the named fallback is the one whose name can be swapped.
class ProjectOutputTest : public ::testing::Test
{
protected:
    ProjectOutputTest()
    {
        files::detail::setUnnamedFilesRefusedForTesting(true);
        fs::create_directories(m_dir / "Kestio" / "Recordings");
        fs::create_directories(m_dir / "Kestio2");
        fs::create_directories(m_dir / "out");
        writeFile(m_dir / "out" / "existing.mp4", "someone's");
        writeFile(m_dir / "plain", "x");
        fs::create_symlink(m_dir / "nowhere", m_dir / "out" / "dangling.mp4");
        fs::create_directory(m_dir / "out" / "folder.mp4");
        fs::create_directory_symlink(m_dir / "out", m_dir / "link-to-out");
        fs::create_directory_symlink(m_dir / "Kestio", m_dir / "link-to-library");
    }

    ~ProjectOutputTest() override { files::detail::setUnnamedFilesRefusedForTesting(false); }

    fs::path library() const { return m_dir / "Kestio"; }
    fs::path operator/(const std::string &name) const { return m_dir / name; }

    // Writes a finished temporary file through the output, as an exporter does.
    static ProjectOutput::Temporary writeTemporary(const ProjectOutput &output,
                                                   const std::string &bytes)
    {
        ProjectOutput::Temporary temporary = output.createTemporary("mp4");
        files::writeAll(temporary.fd.get(), bytes);
        return temporary;
    }

    // A temporary this output never made: a name, and a descriptor of whatever has it.
    static ProjectOutput::Temporary foreign(const fs::path &path, const fs::path &opened)
    {
        return {path, files::openRegularFile(opened)};
    }

    TempDir m_dir;
};

TEST_F(ProjectOutputTest, RefusesLocationsThatAreNoFileNames)
{
    struct Case
    {
        std::string url;
        const char *code;
        const char *message;
    };
    const std::string out = (*this / "out").string();
    const Case cases[] = {
        {out + "/movie.mp4/", "invalid_output", kNotAFile},
        {out + "/", "invalid_output", kNotAFile},
        {"movie.mp4", "invalid_output", kNotAFile},
        {"file://" + out + "/movie.mp4", "invalid_output", kNotAFile},
        {out + "/..", "invalid_output", kNotAFile},
        {out + "/.", "invalid_output", kNotAFile},
        {"/", "invalid_output", kNotAFile},
        {out + std::string("/mo\0vie.mp4", 10), "invalid_output", kNotAFile},
        {out + "/missing/movie.mp4", "invalid_output", kCannotOpen},
        {(*this / "plain").string() + "/movie.mp4", "invalid_output", kCannotOpen},
        {out + "/" + std::string(300, 'n'), "invalid_output", kCannotCheck},
        {out + "/existing.mp4", "output_exists", kExists},
        {out + "/dangling.mp4", "output_exists", kExists},
        {out + "/folder.mp4", "output_exists", kExists},
        {(*this / "Kestio").string() + "/movie.mp4", "invalid_output", kInsideLibrary},
        {(*this / "Kestio").string() + "/Recordings/movie.mp4", "invalid_output", kInsideLibrary},
        {(*this / "link-to-library").string() + "/movie.mp4", "invalid_output", kInsideLibrary},
        {out + "/../Kestio/Recordings/../movie.mp4", "invalid_output", kInsideLibrary},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        expectFailure([&] { ProjectOutput(c.url, library()); }, c.code, c.message);
    }
    EXPECT_EQ(readFile(*this / "out" / "existing.mp4"), "someone's");
}

TEST_F(ProjectOutputTest, TheLibraryIsRecognizedHoweverItIsNamed)
{
    expectFailure(
        [&] { ProjectOutput(library() / "Recordings" / "a.mp4", *this / "link-to-library"); },
        "invalid_output",
        kInsideLibrary);
    expectFailure([&] { ProjectOutput(*this / "out" / "a.mp4", *this / "plain" / "Kestio"); },
                  "invalid_output",
                  kCannotRelate);
    // Beside the library, not inside it, even though the name starts alike.
    EXPECT_EQ(ProjectOutput(*this / "Kestio2" / "a.mp4", library()).url(),
              fs::canonical(*this / "Kestio2") / "a.mp4");
    // A library that does not exist holds nothing.
    EXPECT_NO_THROW(ProjectOutput(*this / "out" / "a.mp4", *this / "no-library"));
}

TEST_F(ProjectOutputTest, RefusesTheLibraryReachedThroughABindMount)
{
    fs::create_directory(*this / "mounted");
    const BindMount bind(library(), *this / "mounted");
    if (!bind.mounted()) {
        GTEST_SKIP() << "bind mounts need root";
    }
    expectFailure([&] { ProjectOutput(*this / "mounted" / "Recordings" / "a.mp4", library()); },
                  "invalid_output",
                  kInsideLibrary);
    expectFailure([&] { ProjectOutput(*this / "mounted" / "a.mp4", library()); },
                  "invalid_output",
                  kInsideLibrary);
}

TEST_F(ProjectOutputTest, PublishesIntoTheResolvedFolderOfALink)
{
    const ProjectOutput output(*this / "link-to-out" / "movie.mp4", library());
    EXPECT_EQ(output.url(), fs::canonical(*this / "out") / "movie.mp4");
    EXPECT_EQ(output.libraryRoot(), fs::canonical(library()));

    const ProjectOutput::Temporary temporary = writeTemporary(output, "movie bytes");
    EXPECT_EQ(temporary.path.parent_path(), fs::canonical(*this / "out"));
    EXPECT_TRUE(temporary.path.filename().string().starts_with(".kestio-"));
    EXPECT_TRUE(temporary.path.filename().string().ends_with(".mp4"));
    output.publish(temporary);

    EXPECT_EQ(readFile(*this / "out" / "movie.mp4"), "movie bytes");
    EXPECT_FALSE(fs::exists(temporary.path));
    EXPECT_TRUE(fs::is_symlink(*this / "link-to-out"));
}

TEST_F(ProjectOutputTest, PublishesWithoutReplacing)
{
    const ProjectOutput first(*this / "out" / "a.mp4", library());
    const ProjectOutput second(*this / "out" / "a.mp4", library());
    const ProjectOutput::Temporary firstTemporary = writeTemporary(first, "first");
    const ProjectOutput::Temporary secondTemporary = writeTemporary(second, "second");
    first.publish(firstTemporary);
    expectFailure([&] { second.publish(secondTemporary); }, "output_exists", kExists);

    EXPECT_EQ(readFile(*this / "out" / "a.mp4"), "first");
    EXPECT_FALSE(fs::exists(firstTemporary.path));
    EXPECT_EQ(readFile(secondTemporary.path), "second") << "left for its creator to remove";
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

TEST_F(ProjectOutputTest, AnUnnamedTemporaryIsInNoFolderUntilPublished)
{
    files::detail::setUnnamedFilesRefusedForTesting(false);
    const std::vector<std::string> before = namesIn(*this / "out");
    const ProjectOutput first(*this / "out" / "a.mp4", library());
    const ProjectOutput second(*this / "out" / "a.mp4", library());
    const ProjectOutput::Temporary firstTemporary = writeTemporary(first, "first");
    const ProjectOutput::Temporary secondTemporary = writeTemporary(second, "second");
    EXPECT_TRUE(firstTemporary.path.empty());
    EXPECT_EQ(namesIn(*this / "out"), before);

    first.publish(firstTemporary);
    expectFailure([&] { second.publish(secondTemporary); }, "output_exists", kExists);
    EXPECT_EQ(readFile(*this / "out" / "a.mp4"), "first");
    second.removeTemporary(secondTemporary);
    std::vector<std::string> after = before;
    after.push_back("a.mp4");
    std::sort(after.begin(), after.end());
    EXPECT_EQ(namesIn(*this / "out"), after);
}

// Whoever can write the output folder swaps the finished temporary for a link to a file
// of their choice (the real one moved aside, so its inode lives on).
void swapForALink(const fs::path &temporary, const fs::path &victim)
{
    fs::rename(temporary, temporary.string() + ".aside");
    fs::create_symlink(victim, temporary);
}

TEST_F(ProjectOutputTest, NeverPublishesWhatWasSwappedForTheTemporary)
{
    const fs::path victim = *this / "out" / "existing.mp4";
    const ProjectOutput output(*this / "out" / "agent.mp4", library());
    const ProjectOutput::Temporary temporary = writeTemporary(output, "ours");
    swapForALink(temporary.path, victim);
    const auto failure = failureOf([&] { output.publish(temporary); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), "output_failed");
    EXPECT_TRUE(failure->detail().starts_with("ESTALE")) << failure->detail();
    EXPECT_FALSE(fs::exists(fs::symlink_status(*this / "out" / "agent.mp4")));
    EXPECT_EQ(readFile(victim), "someone's");
}

fs::path g_swapTemporary;
fs::path g_swapVictim;

TEST_F(ProjectOutputTest, ASwapAfterTheLastCheckStillPublishesOnlyOurFile)
{
    const ProjectOutput output(*this / "out" / "agent.mp4", library());
    const ProjectOutput::Temporary temporary = writeTemporary(output, "ours");
    g_swapTemporary = temporary.path;
    g_swapVictim = *this / "out" / "existing.mp4";
    files::detail::setBeforePublishLinkForTesting(
        [] { swapForALink(g_swapTemporary, g_swapVictim); });
    output.publish(temporary);
    files::detail::setBeforePublishLinkForTesting(nullptr);

    const fs::path published = *this / "out" / "agent.mp4";
    EXPECT_FALSE(fs::is_symlink(published));
    EXPECT_EQ(readFile(published), "ours");
    EXPECT_TRUE(fs::is_symlink(temporary.path)) << "a name that is not ours is left alone";
    EXPECT_EQ(readFile(g_swapVictim), "someone's");
}

using test::TmpfsMount;

TEST_F(ProjectOutputTest, AFullInodeTableIsAnOutputFailureWithItsCause)
{
    const TmpfsMount full(*this / "full", "size=64k,nr_inodes=1");
    if (!full.mounted()) {
        GTEST_SKIP() << "mounting a tmpfs needs root";
    }
    const ProjectOutput output(*this / "full" / "a.mp4", library());
    const auto failure = failureOf([&] { output.createTemporary("mp4"); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), "output_failed");
    EXPECT_EQ(failure->message(), kFailed);
    EXPECT_TRUE(failure->detail().starts_with("ENOSPC")) << failure->detail();
}

TEST_F(ProjectOutputTest, NeverReplacesAFileThatAppearedMeanwhile)
{
    for (const bool asDanglingLink : {false, true}) {
        SCOPED_TRACE(asDanglingLink);
        const fs::path target = *this / "out" / (asDanglingLink ? "b.mp4" : "c.mp4");
        const ProjectOutput output(target, library());
        const ProjectOutput::Temporary temporary = writeTemporary(output, "ours");
        if (asDanglingLink) {
            fs::create_symlink(*this / "nowhere", target);
        } else {
            writeFile(target, "theirs");
        }
        expectFailure([&] { output.publish(temporary); }, "output_exists", kExists);
        EXPECT_EQ(readFile(temporary.path), "ours");
        if (!asDanglingLink) {
            EXPECT_EQ(readFile(target), "theirs");
        }
        output.removeTemporary(temporary);
        EXPECT_FALSE(fs::exists(temporary.path));
    }
}

TEST_F(ProjectOutputTest, NoticesAFolderMovedReplacedOrRemovedAfterCreation)
{
    struct Case
    {
        const char *name;
        std::function<void(const fs::path &)> change;
        const char *message;
    };
    const Case cases[] = {
        {"renamed",
         [](const fs::path &folder) { fs::rename(folder, folder.string() + "-moved"); },
         kMoved},
        {"replaced",
         [](const fs::path &folder) {
             fs::rename(folder, folder.string() + "-old");
             fs::create_directory(folder);
         },
         kMoved},
        {"replaced by a link",
         [this](const fs::path &folder) {
             fs::rename(folder, folder.string() + "-old2");
             fs::create_directory_symlink(library(), folder);
         },
         kMoved},
        {"removed", [](const fs::path &folder) { fs::remove(folder); }, kUnavailable},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = *this / "target";
        fs::create_directory(folder);
        const ProjectOutput output(folder / "movie.mp4", library());
        c.change(folder);
        expectFailure([&] { output.createTemporary("mp4"); }, "invalid_output", c.message);
        expectFailure(
            [&] {
                output.publish({folder / ".kestio-x.mp4", UniqueFd()});
            },
            "invalid_output",
            c.message);
        fs::remove(folder);
    }
}

TEST_F(ProjectOutputTest, RefusesToPublishATemporaryFileOfAnotherFolder)
{
    const ProjectOutput output(*this / "out" / "d.mp4", library());
    writeFile(*this / "Kestio2" / ".kestio-elsewhere.mp4", "elsewhere");
    writeFile(*this / "out" / ".kestio-elsewhere.mp4", "stranger");
    expectFailure(
        [&] {
            output.publish(foreign(*this / "Kestio2" / ".kestio-elsewhere.mp4",
                                   *this / "Kestio2" / ".kestio-elsewhere.mp4"));
        },
        "output_failed",
        kFailed);
    // A name of the held folder that is not the file written.
    expectFailure(
        [&] {
            output.publish(foreign(*this / "out" / ".kestio-elsewhere.mp4",
                                   *this / "Kestio2" / ".kestio-elsewhere.mp4"));
        },
        "output_failed",
        kFailed);
    expectFailure(
        [&] { output.publish(foreign(*this / "out" / ".kestio-absent.mp4", *this / "plain")); },
        "output_failed",
        kFailed);
    EXPECT_FALSE(fs::exists(*this / "out" / "d.mp4"));
}

TEST_F(ProjectOutputTest, TheTemporaryFileIsCreatedInTheHeldFolderOnly)
{
    const ProjectOutput output(*this / "out" / "e.mp4", library());
    // The folder's path now leads elsewhere, but the write still lands in the held folder
    // or not at all.
    fs::rename(*this / "out", *this / "out-held");
    fs::create_directory_symlink(*this / "Kestio2", *this / "out");
    expectFailure([&] { output.createTemporary("mp4"); }, "invalid_output", kMoved);
    EXPECT_TRUE(fs::is_empty(*this / "Kestio2"));
}

std::size_t openDescriptors()
{
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

TEST_F(ProjectOutputTest, HoldsItsFolderOnlyWhileItLives)
{
    const std::size_t before = openDescriptors();
    const std::string tooLong(300, 'n');
    for (const std::string &name :
         {std::string("existing.mp4"), std::string("dangling.mp4"), tooLong}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(failureOf([&] { ProjectOutput(*this / "out" / name, library()); }));
    }
    EXPECT_TRUE(failureOf([&] { ProjectOutput(library() / "a.mp4", library()); }));
    EXPECT_EQ(openDescriptors(), before);
    {
        const ProjectOutput output(*this / "out" / "f.mp4", library());
        EXPECT_EQ(openDescriptors(), before + 1);
        EXPECT_EQ(fs::read_symlink("/proc/self/fd/" + std::to_string(output.directory())),
                  fs::canonical(*this / "out"));
    }
    EXPECT_EQ(openDescriptors(), before);
}

} // namespace
} // namespace kestio
