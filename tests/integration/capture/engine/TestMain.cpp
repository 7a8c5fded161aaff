#include <QCoreApplication>

#include <gtest/gtest.h>

// The recorder resumes its coroutines through the application's event queue.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
