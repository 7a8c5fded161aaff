#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// The controller's stored settings live in a private folder so no test reads or writes
// the user's; coroutines resume on this application's event loop.
int main(int argc, char **argv)
{
    std::string config = "/tmp/kestio-app-XXXXXX";
    if (mkdtemp(config.data()) != nullptr) {
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    }
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(config, ignored);
    return status;
}
