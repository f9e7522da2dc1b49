#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>

// Tests that need an event loop get a QCoreApplication; widget tests make their own
// QApplication in their folder's main instead.
int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
