#include <QGuiApplication>

#include <gtest/gtest.h>

// Tests that lay out text (PDFs) need the font database of a GUI application, on the
// offscreen platform; they need no widgets.
int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
