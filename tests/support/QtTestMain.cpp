// Runs the tests with a QApplication on Qt's offscreen platform: real widgets,
// no display needed. Qt's dialogs write to the home folder, so it is a fresh
// one; the window starts real sessions, so the process has a network of its own.
#include "PrivateNetwork.h"
#include "TempDir.h"

#include <TextProgressAccessible.h>

#include <QApplication>

#include <gtest/gtest.h>

#include <filesystem>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!EnterPrivateNetworkForTests())
        return 1;
    const TempDir home;
    qputenv("HOME", home.Path().c_str());
    // Qt wants its runtime folder private to the user.
    std::filesystem::permissions(home.Path(), std::filesystem::perms::owner_all);
    qputenv("XDG_RUNTIME_DIR", home.Path().c_str());
    // The window's dock progress and notifications stay off the desktop of
    // whoever runs the tests; the tests of those bring a bus of their own.
    qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + home.Path().string() + "/no-bus").c_str());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // As the program's start does.
    TextProgressAccessible::Install();
    return RUN_ALL_TESTS();
}
