// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/QtTranslations.h"
#include "app/ViewerProgram.h"
#include "core/support/Version.h"
#include "gui/browser/WebBrowser.h"
#include "gui/support/ErrorLine.h"

#include <QApplication>
#include <QByteArray>
#include <QList>
#include <QLocale>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

void printDisplayFailure(const QString& what)
{
    printErrorLine(what %
                   u"，程序无法显示窗口。没有图形桌面时请在 Xvfb 下运行，例如：xvfb-run -a verdalis"_s);
}

// While QApplication connects to the display, Qt's platform messages are held back:
// when the connection fails they would only bury the one line that says what to do.
// A message handler is a plain function with no place for state of its own, so what
// it holds back and the handler it passes the rest on to are the file's two mutable
// variables; they are set and read on the main thread only, around QApplication's
// construction.
struct HeldMessage
{
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};

QtMessageHandler previousHandler = nullptr;
QList<HeldMessage> heldMessages;

void startupMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        const QString display = qEnvironmentVariable("DISPLAY");
        const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
        if (!display.isEmpty())
            printDisplayFailure(u"无法连接到显示 DISPLAY=%1"_s.arg(display));
        else if (!wayland.isEmpty())
            printDisplayFailure(u"无法连接到显示 WAYLAND_DISPLAY=%1"_s.arg(wayland));
        else
            printDisplayFailure(u"无法打开显示（图形平台无法启动）"_s);
        // Qt is half set up here: no clean-up can be trusted.
        std::_Exit(1);
    }
    if (context.category && std::strncmp(context.category, "qt.qpa", 6) == 0) {
        heldMessages.append({type, QByteArray(context.file), context.line, QByteArray(context.function),
                             QByteArray(context.category), text});
        return;
    }
    previousHandler(type, context, text);
}

void releaseHeldMessages()
{
    qInstallMessageHandler(previousHandler);
    for (const HeldMessage& held : std::as_const(heldMessages)) {
        const QMessageLogContext context(held.file.isNull() ? nullptr : held.file.constData(), held.line,
                                         held.function.isNull() ? nullptr : held.function.constData(),
                                         held.category.constData());
        previousHandler(held.type, context, held.text);
    }
    heldMessages.clear();
}

// --help and --version print on standard output; returns the exit code.
int printOut(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// Qt's -platform and X11's -display say where to show as well as the environment does.
bool displayGivenOnCommandLine(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        for (const char* option : {"-platform", "--platform", "-display", "--display"}) {
            if (std::strcmp(argv[i], option) == 0)
                return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setOrganizationName(u"Verdalis"_s);
    QCoreApplication::setApplicationName(u"Verdalis"_s);
    QCoreApplication::setApplicationVersion(QString::fromLatin1(Verdalis::version));
    QGuiApplication::setDesktopFileName(u"org.verdalis.Verdalis"_s);
    // Attributes the web engine needs before any application object exists.
    WebBrowser::prepareApplication();

    // The command line is read on an application object of its own, which needs no
    // display: --help and --version work without one.
    CommandLine commandLine;
    {
        QCoreApplication reading(argc, argv);
        // For Qt's parts of the help and the error lines.
        const QtTranslations translations(QLocale::system());
        QString error;
        if (!commandLine.parse(QCoreApplication::arguments(), &error)) {
            printErrorLine(error);
            return 2;
        }
        if (commandLine.helpRequested())
            return printOut(commandLine.helpText());
        if (commandLine.versionRequested())
            return printOut(CommandLine::versionText() + u'\n');
    }

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && !displayGivenOnCommandLine(argc, argv)) {
        printDisplayFailure(u"找不到可用的显示（DISPLAY 和 WAYLAND_DISPLAY 都没有设置）"_s);
        return 1;
    }

    previousHandler = qInstallMessageHandler(startupMessageHandler);
    QApplication app(argc, argv);
    releaseHeldMessages();
    const QtTranslations translations(QLocale::system());

    // The photo pages' process, started by the program itself (PhotoViewer).
    if (commandLine.startOptions().photoViewer) {
        ViewerProgram viewer(commandLine.startOptions());
        return viewer.run();
    }
    Application application(commandLine.startOptions());
    return application.run();
}
