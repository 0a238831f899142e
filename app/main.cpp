#include "app/singleinstance.h"
#include "capture/capturewidget.h"
#include "platform/termination.h"
#include "shell/autoclosemessage.h"

#include <QApplication>
#include <QDir>
#include <QFont>

int main(int argc, char *argv[])
{
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    QDir::setCurrent(QCoreApplication::applicationDirPath());

    SingleInstance instance(QStringLiteral("vexshot"));
    if (instance.anotherRunning()) {
        showAutoCloseMessage(QStringLiteral("Snipora运行中，请勿重复启动！"), 2000);
        return 0;
    }
    if (!instance.claim()) {
        showAutoCloseMessage(QStringLiteral("无法创建共享内存段：") + instance.errorString(), 2000);
        return -1;
    }

    QGuiApplication::setQuitOnLastWindowClosed(false);
    quitEventLoopOnTerminationRequest();
    QApplication::setFont(QFont(QStringLiteral("Microsoft YaHei"), 10));
    CaptureWidget controller;
    return app.exec();
}
