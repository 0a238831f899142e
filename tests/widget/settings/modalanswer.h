#pragma once

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <functional>

// Answers the next modal widget (other than `except`) once it is up, from the event loop.
// Stops looking when it goes out of scope, so a box that never came cannot be answered late.
class ModalAnswer
{
public:
    explicit ModalAnswer(std::function<void(QWidget *)> answer, QWidget *except = nullptr)
    {
        clock.start();
        QObject::connect(&timer, &QTimer::timeout, [this, answer, except] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && modal != except && modal->isVisible()) {
                timer.stop();
                answered = true;
                answer(modal);
            } else if (clock.elapsed() > 5000) {
                timer.stop();
            }
        });
        timer.start(20);
    }
    ModalAnswer(const ModalAnswer &) = delete;
    ModalAnswer &operator=(const ModalAnswer &) = delete;

    bool answered = false;

private:
    QTimer timer;
    QElapsedTimer clock;
};

// Runs the test object with the settings store and autostart entry under a private directory.
#define SNIPORA_TEST_MAIN_PRIVATE_CONFIG(TestObject)                                                         \
    int main(int argc, char **argv)                                                                          \
    {                                                                                                        \
        QTemporaryDir config;                                                                                \
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));                                        \
        QApplication app(argc, argv);                                                                        \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
