/*
 * Parses the command line and then prints a text, runs the long-lived GUI instance, or hands a
 * single request to the command client. The GUI path first makes sure it is the only instance,
 * then sets up the capture controller, starts listening for commands and enters the event loop.
 * Requests that arrive there are passed to the recording or the capture handler by their kind.
 */
#include "app/singleinstance.h"
#include "capture/capturecommands.h"
#include "capture/capturewidget.h"
#include "command/commandclient.h"
#include "command/commandline.h"
#include "command/commandserver.h"
#include "platform/processmemory.h"
#include "platform/session.h"
#include "platform/termination.h"
#include "platform/testsync.h"
#include "record/recordcommands.h"
#include "settings/uilanguage.h"
#include "shell/autoclosemessage.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFont>

#include <cstdio>

namespace
{
int runInstance(int argc, char *argv[], bool resident)
{
    ProcessMemory::keepBigBuffersSeparate();
    ProcessMemory::skipOpenGl();
    // Has to run before QApplication is constructed, because the constructor loads the platform
    // plugin. The high-DPI scaling attribute below must also be set by then.
    Session::choosePlatformPlugin(argc, argv);
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    Session::adaptToolkit();
    // From here on, relative paths resolve against the program's folder, not the directory it was
    // started from.
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    UiLanguageChoice::install(app);
    TestSync::installIfAsked();

    SingleInstance instance;
    if (instance.anotherRunning()) {
        // Started by a command that lost a race with another start: nothing to tell the user.
        if (resident) return 0;
        showAutoCloseMessage(QCoreApplication::translate("Snipora", "Snipora运行中，请勿重复启动！"), 2000);
        // Refused: a script that starts it must be able to tell (the message alone says nothing there).
        std::fprintf(stderr, "snipora: already running for this user; nothing started\n");
        return 1;
    }
    // Another running instance has been ruled out above, so a failure here means that the runtime
    // folder or the lock could not be set up.
    if (!instance.claim()) {
        std::fprintf(stderr, "snipora: cannot start: %s\n", qPrintable(instance.errorString()));
        showAutoCloseMessage(
            QCoreApplication::translate("Snipora", "Snipora 无法启动：%1").arg(instance.errorString()), 4000);
        return 1;
    }

    // Without this, closing the last visible window would end the process, and with it the command
    // server.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    quitEventLoopOnTerminationRequest();
    QApplication::setFont(QFont(QStringLiteral("Microsoft YaHei"), 10));
    CaptureWidget controller(nullptr, !resident);
    auto *commands = new CaptureCommands(&controller);
    auto *recordings = new RecordCommands(&controller);
    CommandServer server([commands, recordings](const CaptureRequest &request, const CommandReplierPtr &replier) {
        if (request.kind == CommandKind::Record)
            recordings->handle(request, replier);
        else
            commands->handle(request, replier);
    });
    QString error;
    // Failing to listen is not fatal: the instance keeps running, only without accepting commands.
    if (!server.listen(commandSocketPath(instance.runtimeDirectory()), &error))
        std::fprintf(stderr, "snipora: commands are not available: %s\n", qPrintable(error));
    return app.exec();
}
} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const ParsedCommandLine command = parseCommandLine(arguments, QStringLiteral(SNIPORA_VERSION));
    switch (command.outcome) {
    case ParsedCommandLine::Print:
        std::fputs(qPrintable(command.text), stdout);
        // Output is buffered, so a write error such as a full disk may show only at the flush; it
        // then becomes exit code 1.
        return std::fflush(stdout) == 0 ? 0 : 1;
    case ParsedCommandLine::UsageError:
        std::fprintf(stderr, "snipora: %s\n", qPrintable(command.text));
        return 2;
    case ParsedCommandLine::Run:
        break;
    }
    const CommandKind kind = command.request.kind;
    if (kind == CommandKind::Start || kind == CommandKind::Resident)
        return runInstance(argc, argv, kind == CommandKind::Resident);
    // The client shows no windows, so the core application is enough and no display is needed.
    QCoreApplication app(argc, argv);
    return runCommandClient(command.request);
}
