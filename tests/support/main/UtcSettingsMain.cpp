#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// Dates are checked at UTC, and the stored interface language lives in a private settings
// folder so no test reads or writes the user's.
int main(int argc, char **argv)
{
    setenv("TZ", "UTC", 1);
    std::string config = "/tmp/kestio-presentation-XXXXXX";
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
