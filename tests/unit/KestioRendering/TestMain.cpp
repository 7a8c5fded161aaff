#include <QGuiApplication>

#include <gtest/gtest.h>

// Fonts need a QGuiApplication; the offscreen platform is enough and the harness sets
// QT_QPA_PLATFORM=offscreen. Fall back to it when the variable is missing.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
