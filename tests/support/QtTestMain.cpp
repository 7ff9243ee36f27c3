// Runs the tests with a QApplication on Qt's offscreen platform: real widgets,
// no display needed. Qt's dialogs write to the home folder, so it is a fresh one.
#include "TempDir.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    const TempDir home;
    qputenv("HOME", home.path().c_str());
    qputenv("XDG_RUNTIME_DIR", home.path().c_str());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
