#include <QCoreApplication>

#include <gtest/gtest.h>

// The main-thread runtime resumes coroutines through the application's event queue.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
