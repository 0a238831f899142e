#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Runs the test object in a private home: settings, autostart entry, desktop folder and
// everything else a test writes under HOME or XDG_CONFIG_HOME stays in a folder of its own.
#define SNIPORA_PRIVATE_HOME_TEST_MAIN(TestObject)                                                           \
    int main(int argc, char **argv)                                                                          \
    {                                                                                                        \
        QTemporaryDir home;                                                                                  \
        qputenv("HOME", QFile::encodeName(home.path()));                                                     \
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/.config"));                             \
        QDir(home.path()).mkpath(QStringLiteral("Desktop"));                                                 \
        QApplication app(argc, argv);                                                                        \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
