#include <KestioAppCore/XdgAutostart.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace kestio {
namespace {

namespace fs = std::filesystem;

std::string contentOf(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write(const fs::path &file, const std::string &bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

// The program an Exec value names, read back by the Desktop Entry rules: the string
// value's escapes first, then "%%", then the quoting inside the double quotes.
std::string programOf(const std::string &exec)
{
    std::string value;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        if (exec[i] == '\\' && i + 1 < exec.size()) {
            value += exec[++i];
        } else {
            value += exec[i];
        }
    }
    std::string unpercented;
    for (std::size_t i = 0; i < value.size(); ++i) {
        unpercented += value[i];
        if (value[i] == '%' && i + 1 < value.size() && value[i + 1] == '%') {
            ++i;
        }
    }
    EXPECT_EQ(unpercented.front(), '"');
    EXPECT_EQ(unpercented.back(), '"');
    std::string program;
    for (std::size_t i = 1; i + 1 < unpercented.size(); ++i) {
        if (unpercented[i] == '\\') {
            ++i;
        }
        program += unpercented[i];
    }
    return program;
}

std::string execLineOf(const std::string &entry)
{
    std::istringstream lines(entry);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Exec=", 0) == 0) {
            return line.substr(5);
        }
    }
    return {};
}

class XdgAutostartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string root = (fs::temp_directory_path() / "kestio-autostart-XXXXXX").string();
        ASSERT_NE(mkdtemp(root.data()), nullptr);
        m_root = root;
        folder = m_root / "config" / "autostart";
    }

    void TearDown() override
    {
        std::error_code ignored;
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(m_root, ignored);
    }

    // A program at a path with a space, a quote, a dollar, a backslash and a percent sign.
    fs::path awkwardProgram()
    {
        const fs::path dir = m_root / "Kestio Studio $HOME \"q\" \\b 100%";
        fs::create_directories(dir);
        const fs::path program = dir / "Kestio";
        write(program, "#!/bin/sh\n");
        fs::permissions(program, fs::perms::owner_all);
        return program;
    }

    fs::path m_root;
    fs::path folder;
};

TEST_F(XdgAutostartTest, TheFolderFollowsAnAbsoluteConfigHomeOnly)
{
    const char *saved = std::getenv("XDG_CONFIG_HOME");
    const std::string restore = saved ? saved : "";
    setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
    EXPECT_EQ(XdgAutostart::defaultFolder(), fs::path("/somewhere/config/autostart"));
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(XdgAutostart::defaultFolder(),
              fs::path(std::getenv("HOME")) / ".config" / "autostart");
    setenv("XDG_CONFIG_HOME", restore.c_str(), 1);
    EXPECT_EQ(XdgAutostart::runningProgram(), fs::canonical("/proc/self/exe"));
}

TEST_F(XdgAutostartTest, OnWritesAValidEntryWhoseExecNamesTheProgramAndOffRemovesIt)
{
    const fs::path program = awkwardProgram();
    XdgAutostart item(folder, program);
    EXPECT_EQ(item.status(), LoginItem::Status::NotRegistered);

    ASSERT_TRUE(item.registerItem());
    EXPECT_EQ(item.status(), LoginItem::Status::Enabled);
    EXPECT_EQ(item.file(), folder / "io.kestio.Kestio.desktop");
    const std::string entry = contentOf(item.file());
    EXPECT_NE(entry.find("X-Kestio-Autostart=true\n"), std::string::npos);
    EXPECT_EQ(entry.find("--kestio-cli-host"), std::string::npos);
    EXPECT_EQ(programOf(execLineOf(entry)), program.string());

    const std::string validate =
        "desktop-file-validate '" + item.file().string() + "' > /dev/null 2>&1";
    EXPECT_EQ(std::system(validate.c_str()), 0) << entry;

    // Enabling again rewrites our own file.
    EXPECT_TRUE(item.registerItem());
    ASSERT_TRUE(item.unregisterItem());
    EXPECT_FALSE(fs::exists(item.file()));
    EXPECT_EQ(item.status(), LoginItem::Status::NotRegistered);
    EXPECT_TRUE(item.unregisterItem());
}

TEST_F(XdgAutostartTest, TheExecValueIsTheBuildsOwnQuoting)
{
    const fs::path script = m_root / "exec.cmake";
    const fs::path out = m_root / "exec.txt";
    const std::string path = "/opt/a \"b\" $c \\d `e` 50%/Kestio";
    write(script,
          "include(\"" KESTIO_SOURCE_DIR "/cmake/KestioDesktopEntry.cmake\")\n"
          "kestio_desktop_exec(exec [["
              + path
              + "]])\n"
                "file(WRITE \""
              + out.string() + "\" \"${exec}\")\n");
    const std::string run =
        std::string("'") + KESTIO_CMAKE_COMMAND + "' -P '" + script.string() + "'";
    ASSERT_EQ(std::system(run.c_str()), 0);
    EXPECT_EQ(desktopExecValue(path), contentOf(out));
    EXPECT_EQ(programOf(contentOf(out)), path);

    for (const char *refused : {"/opt/a\nb", "/opt/a\rb", "/opt/a\tb"}) {
        EXPECT_EQ(desktopExecValue(refused), std::nullopt) << refused;
    }
}

TEST_F(XdgAutostartTest, HiddenOrUnmarkedEntriesReadAsOff)
{
    fs::create_directories(folder);
    XdgAutostart item(folder, awkwardProgram());
    const fs::path file = item.file();
    struct Case
    {
        const char *entry;
        LoginItem::Status status;
    };
    const Case cases[] = {
        {"[Desktop Entry]\nType=Application\nExec=x\nX-Kestio-Autostart=true\n",
         LoginItem::Status::Enabled},
        {"[Desktop Entry]\nExec=x\nX-Kestio-Autostart=true\nHidden=true\n",
         LoginItem::Status::NotRegistered},
        {"[Desktop Entry]\nExec=x\nHidden = false\nX-Kestio-Autostart=true\n",
         LoginItem::Status::Enabled},
        {"[Desktop Entry]\nType=Application\nExec=x\n", LoginItem::Status::NotRegistered},
    };
    for (const Case &c : cases) {
        write(file, c.entry);
        EXPECT_EQ(item.status(), c.status) << c.entry;
    }
    fs::remove(file);
    EXPECT_EQ(item.status(), LoginItem::Status::NotRegistered);
}

TEST_F(XdgAutostartTest, AForeignEntryIsNeverReplacedOrRemoved)
{
    fs::create_directories(folder);
    XdgAutostart item(folder, awkwardProgram());
    const std::string foreign = "[Desktop Entry]\nType=Application\nExec=mine\n";
    write(item.file(), foreign);
    EXPECT_FALSE(item.registerItem());
    EXPECT_FALSE(item.unregisterItem());
    EXPECT_EQ(contentOf(item.file()), foreign);
    EXPECT_EQ(item.status(), LoginItem::Status::NotRegistered);
}

TEST_F(XdgAutostartTest, AFolderThatCannotBeWrittenFailsTheChange)
{
    // A regular file where the config folder should be fails even for root.
    write(m_root / "config", "not a folder");
    XdgAutostart blocked(folder, awkwardProgram());
    EXPECT_FALSE(blocked.registerItem());
    EXPECT_EQ(blocked.status(), LoginItem::Status::NotRegistered);
    fs::remove(m_root / "config");

    if (geteuid() == 0) {
        GTEST_SKIP() << "root writes into read-only folders";
    }
    fs::create_directories(folder);
    XdgAutostart item(folder, awkwardProgram());
    ASSERT_TRUE(item.registerItem());
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(item.unregisterItem());
    EXPECT_EQ(item.status(), LoginItem::Status::Enabled);
}

} // namespace
} // namespace kestio
