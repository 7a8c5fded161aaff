#include <KestioCLI/Installer.h>
#include <KestioControl/ControlFailure.h>
#include <KestioFiles/FileOperations.h>
#include <KestioFiles/RenameSeam.h>
#include <KestioTestSupport/CaseNames.h>
#include <KestioTestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestio {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;
using namespace std::chrono_literals;

const char *const kConflictRecovery = "请保留或移走该文件，或者选择其他安装目录。";

// A studio bundle with what the installer links: the tool and the two skill folders.
fs::path makeBundle(const fs::path &app, bool withPromoSkill = true)
{
    fs::create_directories(app / "Contents/Helpers");
    writeFile(app / "Contents/Helpers/KestioCLI", "#!/bin/sh\n");
    fs::permissions(app / "Contents/Helpers/KestioCLI", fs::perms::owner_all);
    for (const char *skill : {"kestio-record", "kestio-promo"}) {
        fs::create_directories(app / "Contents/Resources/Skills" / skill);
        if (withPromoSkill || std::string(skill) != "kestio-promo") {
            writeFile(app / "Contents/Resources/Skills" / skill / "SKILL.md", "# skill\n");
        }
    }
    return app;
}

// The JSON text of one string with every "/" written as "\/".
std::string escaped(const std::string &path)
{
    std::string text;
    for (char c : path) {
        text += c == '/' ? std::string("\\/") : std::string(1, c);
    }
    return "\"" + text + "\"";
}

std::optional<ControlFailure> failureOf(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const ControlFailure &failure) {
        return failure;
    }
    return std::nullopt;
}

std::optional<std::string> destination(const fs::path &link)
{
    std::error_code ec;
    const fs::path target = fs::read_symlink(link, ec);
    if (ec) {
        return std::nullopt;
    }
    return target.string();
}

// What a folder holds, entry by entry: type, link destination or bytes, and inode.
std::map<std::string, std::string> snapshot(const fs::path &folder)
{
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder)) {
        struct stat status
        {};
        ::lstat(entry.path().c_str(), &status);
        std::string description = std::to_string(status.st_ino) + " ";
        if (S_ISLNK(status.st_mode)) {
            description += "link " + *destination(entry.path());
        } else if (S_ISREG(status.st_mode)) {
            description += "file " + readFile(entry.path());
        } else {
            description += "other " + std::to_string(status.st_mode);
        }
        entries[entry.path().filename().string()] = description;
    }
    return entries;
}

class InstallerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
        m_home = m_dir / "home";
        fs::create_directories(m_home);
        ::setenv("HOME", m_home.c_str(), 1);
        m_app = makeBundle(m_dir / "Kestio.app");
        m_other = makeBundle(m_dir / "Other/Kestio.app");
        m_bin = m_dir / "bin";
        m_skills = m_dir / "skills";
    }
    void TearDown() override
    {
        files::detail::setRenameat2ForTesting(nullptr);
        ::setenv("HOME", m_savedHome.c_str(), 1);
    }

    InstallReceipt install(const fs::path &app)
    {
        return Installer::run({"--bin-dir", m_bin.string(), "--skills-dir", m_skills.string()},
                              app);
    }

    std::string cliOf(const fs::path &app) const
    {
        return (app / "Contents/Helpers/KestioCLI").string();
    }
    std::string skillOf(const fs::path &app, const char *name) const
    {
        return (app / "Contents/Resources/Skills" / name).string();
    }

    TempDir m_dir;
    std::string m_savedHome;
    fs::path m_home;
    fs::path m_app;
    fs::path m_other;
    fs::path m_bin;
    fs::path m_skills;
};

TEST_F(InstallerTest, DefaultsCreateFoldersAndReportResolvedPaths)
{
    const InstallReceipt receipt = Installer::run({}, m_app);
    const fs::path bin = fs::canonical(m_home) / ".local/bin";
    const fs::path skills = fs::canonical(m_home) / ".agents/skills";
    EXPECT_EQ(
        receipt,
        (InstallReceipt{(bin / "kestio").string(),
                        {(skills / "kestio-record").string(), (skills / "kestio-promo").string()},
                        bin.string(),
                        "将 " + bin.string()
                            + " 加入 PATH，然后在目标项目中启用 kestio-record 或 "
                              "kestio-promo。"}));
    EXPECT_EQ(destination(bin / "kestio"), cliOf(m_app));
    EXPECT_EQ(destination(skills / "kestio-record"), skillOf(m_app, "kestio-record"));
    EXPECT_EQ(destination(skills / "kestio-promo"), skillOf(m_app, "kestio-promo"));
    EXPECT_EQ(receipt.toJson().dump(),
              R"({"cli":")" + receipt.cli + R"(","skills":[")" + receipt.skills[0] + R"(",")"
                  + receipt.skills[1] + R"("],"binDir":")" + receipt.binDir + R"(","pathHint":")"
                  + receipt.pathHint + "\"}");
}

TEST_F(InstallerTest, ReceiptsAreCompactWithEscapedSlashes)
{
    install(m_app);
    EXPECT_EQ(readFile(m_bin / ".kestio.kestio-install.json"), "[" + escaped(cliOf(m_app)) + "]");
}

TEST_F(InstallerTest, OneFolderForBothFlagsHoldsThreeLinksAndReceipts)
{
    const InstallReceipt receipt =
        Installer::run({"--skills-dir", m_bin.string(), "--bin-dir", m_bin.string()}, m_app);
    EXPECT_EQ(receipt.binDir, m_bin.string());
    const auto entries = snapshot(m_bin);
    std::vector<std::string> names;
    for (const auto &[name, _] : entries) {
        names.push_back(name);
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{".kestio-promo.kestio-install.json",
                                        ".kestio-record.kestio-install.json",
                                        ".kestio.kestio-install.json",
                                        "kestio",
                                        "kestio-promo",
                                        "kestio-record"}));
}

TEST_F(InstallerTest, RerunTouchesNoLinkAndRewritesReceipts)
{
    const InstallReceipt first = install(m_app);
    const auto before = snapshot(m_bin);
    const InstallReceipt second = install(m_app);
    EXPECT_EQ(first, second);
    const auto after = snapshot(m_bin);
    EXPECT_EQ(after.at("kestio"), before.at("kestio"));
    // Same bytes, written anew through a temporary file.
    EXPECT_NE(after.at(".kestio.kestio-install.json"), before.at(".kestio.kestio-install.json"));
    EXPECT_EQ(readFile(m_bin / ".kestio.kestio-install.json"), "[" + escaped(cliOf(m_app)) + "]");
}

TEST_F(InstallerTest, SecondBundleReplacesLinksThatNeverDisappear)
{
    install(m_app);
    std::promise<void> stop;
    std::shared_future<void> stopped = stop.get_future().share();
    auto watcher = std::async(std::launch::async, [&] {
        int missing = 0;
        while (stopped.wait_for(0s) != std::future_status::ready) {
            struct stat status
            {};
            for (const fs::path &link :
                 {m_bin / "kestio", m_skills / "kestio-record", m_skills / "kestio-promo"}) {
                if (::lstat(link.c_str(), &status) != 0) {
                    ++missing;
                }
            }
        }
        return missing;
    });
    for (int i = 0; i < 20; ++i) {
        install(i % 2 == 0 ? m_other : m_app);
    }
    install(m_other);
    stop.set_value();
    EXPECT_EQ(watcher.get(), 0);
    EXPECT_EQ(destination(m_bin / "kestio"), cliOf(m_other));
    EXPECT_EQ(destination(m_skills / "kestio-promo"), skillOf(m_other, "kestio-promo"));
    EXPECT_EQ(readFile(m_skills / ".kestio-promo.kestio-install.json"),
              "[" + escaped(skillOf(m_other, "kestio-promo")) + "]");
    for (const auto &[name, _] : snapshot(m_bin)) {
        EXPECT_FALSE(name.starts_with(".kestio-link-")) << name;
    }
}

struct ConflictCase
{
    const char *name;
    // Damages one entry after a first install; returns the path the conflict must name.
    std::function<fs::path(const fs::path &bin, const fs::path &skills)> damage;
};

void PrintTo(const ConflictCase &c, std::ostream *out)
{
    *out << c.name;
}

class InstallConflict : public InstallerTest, public ::testing::WithParamInterface<ConflictCase>
{};

TEST_P(InstallConflict, ChangesNoLinkOrReceipt)
{
    install(m_app);
    const fs::path named = GetParam().damage(m_bin, m_skills);
    const auto bin = snapshot(m_bin);
    const auto skills = snapshot(m_skills);

    const auto started = std::chrono::steady_clock::now();
    const std::optional<ControlFailure> failure = failureOf([&] { install(m_other); });
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure,
              ControlFailure("install_conflict",
                             "安装位置已有其他内容：" + named.string(),
                             kConflictRecovery));
    EXPECT_EQ(snapshot(m_bin), bin);
    EXPECT_EQ(snapshot(m_skills), skills);
}

fs::path replaceWithFile(const fs::path &path)
{
    fs::remove(path);
    writeFile(path, "mine");
    return path;
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    InstallConflict,
    ::testing::Values(
        ConflictCase{"FileAtLink",
                     [](const fs::path &bin, const fs::path &) {
                         return replaceWithFile(bin / "kestio");
                     }},
        ConflictCase{"FolderAtLink",
                     [](const fs::path &, const fs::path &skills) {
                         fs::remove(skills / "kestio-promo");
                         fs::create_directory(skills / "kestio-promo");
                         return skills / "kestio-promo";
                     }},
        ConflictCase{"ForeignLink",
                     [](const fs::path &, const fs::path &skills) {
                         fs::remove(skills / "kestio-promo");
                         fs::create_symlink("/usr/share", skills / "kestio-promo");
                         return skills / "kestio-promo";
                     }},
        ConflictCase{"LinkWithoutReceipt",
                     [](const fs::path &bin, const fs::path &) {
                         fs::remove(bin / ".kestio.kestio-install.json");
                         return bin / "kestio";
                     }},
        ConflictCase{"ReceiptIsLink",
                     [](const fs::path &, const fs::path &skills) {
                         const fs::path receipt = skills / ".kestio-promo.kestio-install.json";
                         fs::rename(receipt, skills / "real.json");
                         fs::create_symlink(skills / "real.json", receipt);
                         return receipt;
                     }},
        ConflictCase{"ReceiptNotJson",
                     [](const fs::path &, const fs::path &skills) {
                         const fs::path receipt = skills / ".kestio-promo.kestio-install.json";
                         writeFile(receipt, "[\"/x\"");
                         return receipt;
                     }},
        ConflictCase{"ReceiptEmptyArray",
                     [](const fs::path &, const fs::path &skills) {
                         const fs::path receipt = skills / ".kestio-promo.kestio-install.json";
                         writeFile(receipt, "[]");
                         return receipt;
                     }},
        ConflictCase{"ReceiptThreeStrings",
                     [](const fs::path &, const fs::path &skills) {
                         const fs::path receipt = skills / ".kestio-promo.kestio-install.json";
                         writeFile(receipt, R"(["\/a","\/b","\/c"])");
                         return receipt;
                     }},
        ConflictCase{"ReceiptNotStrings",
                     [](const fs::path &, const fs::path &skills) {
                         const fs::path receipt = skills / ".kestio-promo.kestio-install.json";
                         writeFile(receipt, R"([1])");
                         return receipt;
                     }},
        ConflictCase{"ReceiptFifo",
                     [](const fs::path &, const fs::path &skills) {
                         const fs::path receipt = skills / ".kestio-promo.kestio-install.json";
                         fs::remove(receipt);
                         ::mkfifo(receipt.c_str(), 0600);
                         return receipt;
                     }},
        ConflictCase{"ReceiptFolder",
                     [](const fs::path &, const fs::path &skills) {
                         const fs::path receipt = skills / ".kestio-promo.kestio-install.json";
                         fs::remove(receipt);
                         fs::create_directory(receipt);
                         return receipt;
                     }},
        ConflictCase{"ReceiptHuge",
                     [](const fs::path &, const fs::path &skills) {
                         const fs::path receipt = skills / ".kestio-promo.kestio-install.json";
                         writeFile(receipt, "[\"" + std::string(70000, 'a') + "\"]");
                         return receipt;
                     }},
        ConflictCase{"ReceiptWithoutLinkStillChecked",
                     [](const fs::path &, const fs::path &skills) {
                         fs::remove(skills / "kestio-promo");
                         const fs::path receipt = skills / ".kestio-promo.kestio-install.json";
                         writeFile(receipt, "{}");
                         return receipt;
                     }}),
    [](const auto &param) { return std::string(param.param.name); });

TEST_F(InstallerTest, InterruptedReplacementIsFinished)
{
    install(m_app);
    // A run killed between the two-entry receipt and the rename.
    const fs::path receipt = m_bin / ".kestio.kestio-install.json";
    writeFile(receipt, nlohmann::json::array({cliOf(m_app), "/elsewhere/KestioCLI"}).dump());
    install(m_other);
    EXPECT_EQ(destination(m_bin / "kestio"), cliOf(m_other));
    const auto listed = nlohmann::json::parse(readFile(receipt));
    EXPECT_EQ(listed, nlohmann::json::array({cliOf(m_other)}));
}

TEST_F(InstallerTest, DanglingListedLinkIsReplaced)
{
    install(m_app);
    fs::remove_all(m_app);
    ASSERT_FALSE(fs::exists(m_bin / "kestio"));
    install(m_other);
    EXPECT_EQ(destination(m_bin / "kestio"), cliOf(m_other));
}

TEST_F(InstallerTest, FirstInstallInterruptedBeforeTheLinkIsFinished)
{
    fs::create_directories(m_bin);
    writeFile(m_bin / ".kestio.kestio-install.json", nlohmann::json::array({cliOf(m_app)}).dump());
    install(m_app);
    EXPECT_EQ(destination(m_bin / "kestio"), cliOf(m_app));
}

TEST_F(InstallerTest, BinFolderGivenWithTildeRelativeOrThroughLink)
{
    fs::create_directories(m_dir / "real");
    fs::create_directory_symlink(m_dir / "real", m_dir / "via");
    fs::create_directories(m_dir / "work");
    const fs::path savedCwd = fs::current_path();
    fs::current_path(m_dir / "work");
    struct Case
    {
        std::string value;
        fs::path expected;
    };
    const fs::path resolved = fs::canonical(m_dir.path());
    for (const Case &c : {Case{"~", fs::canonical(m_home)},
                          Case{"~/tools/bin/", fs::canonical(m_home) / "tools/bin"},
                          Case{"rel/./x/../bin", resolved / "work/rel/bin"},
                          Case{(m_dir / "via/bin").string(), resolved / "real/bin"}}) {
        SCOPED_TRACE(c.value);
        const InstallReceipt receipt =
            Installer::run({"--bin-dir", c.value, "--skills-dir", m_skills.string()}, m_app);
        EXPECT_EQ(receipt.binDir, c.expected.string());
        EXPECT_EQ(receipt.cli, (c.expected / "kestio").string());
        EXPECT_EQ(destination(c.expected / "kestio"), cliOf(m_app));
    }
    fs::current_path(savedCwd);
}

TEST_F(InstallerTest, TildeOfAnUnknownUserStaysAWord)
{
    fs::create_directories(m_dir / "work");
    const fs::path savedCwd = fs::current_path();
    fs::current_path(m_dir / "work");
    const InstallReceipt receipt =
        Installer::run({"--bin-dir", "~nosuchuser-kestio/bin", "--skills-dir", m_skills.string()},
                       m_app);
    fs::current_path(savedCwd);
    EXPECT_EQ(receipt.binDir,
              (fs::canonical(m_dir.path()) / "work/~nosuchuser-kestio/bin").string());
}

TEST_F(InstallerTest, SkillWithoutSkillFileIsIncompleteBeforeAnyLink)
{
    const fs::path broken = makeBundle(m_dir / "Broken.app", false);
    const std::optional<ControlFailure> failure = failureOf([&] { install(broken); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure,
              ControlFailure("incomplete_bundle",
                             "应用包缺少 kestio-promo/SKILL.md，请从完整的 Kestio.app 安装。"));
    EXPECT_TRUE(fs::is_directory(m_bin));
    EXPECT_TRUE(fs::is_empty(m_bin));
    EXPECT_TRUE(fs::is_empty(m_skills));
}

TEST_F(InstallerTest, MissingToolIsIncomplete)
{
    fs::permissions(m_app / "Contents/Helpers/KestioCLI", fs::perms::owner_read);
    const std::optional<ControlFailure> failure = failureOf([&] { install(m_app); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure,
              ControlFailure("incomplete_bundle", "应用包缺少 CLI，请从完整的 Kestio.app 安装。"));
}

class InstallWords : public InstallerTest,
                     public ::testing::WithParamInterface<std::vector<std::string>>
{};

TEST_P(InstallWords, RefusedBeforeAnyFolderIsMade)
{
    std::vector<std::string> words;
    for (const std::string &word : GetParam()) {
        words.push_back(word == "@" ? (m_dir / "made").string() : word);
    }
    const std::optional<ControlFailure> failure = failureOf([&] { Installer::run(words, m_app); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(
        *failure,
        ControlFailure("invalid_arguments", "install 接受 --bin-dir DIR 和 --skills-dir DIR。"));
    EXPECT_TRUE(fs::is_empty(m_home));
    EXPECT_FALSE(fs::exists(m_dir / "made"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    InstallWords,
    ::testing::Values(std::vector<std::string>{"--bin-dir", "@", "--bin-dir", "@"},
                      std::vector<std::string>{"--bin-dir", "@", "--skills-dir"},
                      std::vector<std::string>{"--bin-dir", ""},
                      std::vector<std::string>{"--bin-dir", "--skills-dir"},
                      std::vector<std::string>{"--bin-dir", "@", "extra"},
                      std::vector<std::string>{"--prefix", "@"},
                      std::vector<std::string>{"@"}),
    [](const ::testing::TestParamInfo<std::vector<std::string>> &words) {
        std::string text;
        for (const std::string &word : words.param) {
            text += (word == "@" ? "folder" : word) + " ";
        }
        return kestio::test::numberedCaseName(words.index, text);
    });

TEST_F(InstallerTest, ReplacesByRenameWhereExchangeIsUnsupported)
{
    install(m_app);
    files::detail::setRenameat2ForTesting(
        [](int from, const char *fromName, int to, const char *toName, unsigned flags) {
            if ((flags & RENAME_EXCHANGE) != 0) {
                errno = EINVAL;
                return -1;
            }
            return ::renameat2(from, fromName, to, toName, flags);
        });
    install(m_other);
    EXPECT_EQ(destination(m_bin / "kestio"), cliOf(m_other));
    EXPECT_EQ(destination(m_skills / "kestio-record"), skillOf(m_other, "kestio-record"));
}

TEST_F(InstallerTest, FileMadeAfterTheCheckIsNeverReplaced)
{
    install(m_app);
    // Another program puts a file at the link path between validation and replacement.
    static fs::path s_link;
    s_link = m_bin / "kestio";
    files::detail::setRenameat2ForTesting(
        [](int from, const char *fromName, int to, const char *toName, unsigned flags) {
            if ((flags & RENAME_EXCHANGE) != 0 && s_link.string() == toName) {
                fs::remove(s_link);
                writeFile(s_link, "precious");
                s_link.clear();
            }
            return ::renameat2(from, fromName, to, toName, flags);
        });
    const std::optional<ControlFailure> failure = failureOf([&] { install(m_other); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), "install_conflict");
    EXPECT_EQ(failure->message(), "安装位置已有其他内容：" + (m_bin / "kestio").string());
    EXPECT_EQ(readFile(m_bin / "kestio"), "precious");
    for (const auto &[name, _] : snapshot(m_bin)) {
        EXPECT_FALSE(name.starts_with(".kestio-link-")) << name;
    }
    // The receipt still lists where a link of ours may point, nothing foreign.
    const auto listed = nlohmann::json::parse(readFile(m_bin / ".kestio.kestio-install.json"));
    EXPECT_EQ(listed, nlohmann::json::array({cliOf(m_app), cliOf(m_other)}));
}

TEST_F(InstallerTest, WaitsForTheFolderLock)
{
    fs::create_directories(m_bin);
    fs::create_directories(m_skills);
    const int held = ::open(fs::canonical(m_bin).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    auto running = std::async(std::launch::async, [&] { return install(m_app); });
    EXPECT_EQ(running.wait_for(300ms), std::future_status::timeout);
    EXPECT_FALSE(fs::exists(m_bin / "kestio"));
    ::close(held);
    ASSERT_EQ(running.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(running.get().cli, (fs::canonical(m_bin) / "kestio").string());
}

} // namespace
} // namespace kestio
