// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

// For tests that need a real X server (web views do): an Xvfb of their own, fresh
// user directories, and a way to read what a page holds.

#include "gui/browser/WebBrowser.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace XvfbTest {

// The screen of a test's Xvfb, as Xvfb's -screen option takes it. VERDALIS_TEST_SCREEN
// asks for another: runOnScreen runs a copy of the test that way.
inline QByteArray screen()
{
    const QByteArray asked = qgetenv("VERDALIS_TEST_SCREEN");
    return asked.isEmpty() ? QByteArrayLiteral("1280x1024x24") : asked;
}

// Xvfb on a display it picks itself, started before the application needs one.
class Xvfb final
{
public:
    ~Xvfb()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    // The display, as ":N"; empty when the server did not start.
    QByteArray start()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return {};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::string fd = std::to_string(fds[1]);
        std::string arguments[] = {"Xvfb", "-displayfd",           fd,          "-screen",
                                   "0",    screen().toStdString(), "-nolisten", "tcp"};
        char* argv[] = {arguments[0].data(), arguments[1].data(), arguments[2].data(),
                        arguments[3].data(), arguments[4].data(), arguments[5].data(),
                        arguments[6].data(), arguments[7].data(), nullptr};
        const int spawned = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        QByteArray number;
        char c;
        // The server writes its display number once it is ready, or ends and closes the pipe.
        while (spawned == 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (spawned != 0) {
            m_pid = -1;
            return {};
        }
        return number.isEmpty() ? QByteArray() : ":" + number;
    }

private:
    pid_t m_pid = -1;
};

// Runs `Test(home)` in an application on an Xvfb of its own, the user's directories
// being fresh ones under `home`.
template <typename Test>
int runUnderXvfb(int argc, char** argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    Xvfb xvfb;
    const QByteArray display = xvfb.start();
    if (display.isEmpty()) {
        std::fprintf(stderr, "Xvfb did not start (package xvfb)\n");
        return 1;
    }
    // CTest asks for the offscreen platform; the web views want a real X server.
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", display);
    qunsetenv("WAYLAND_DISPLAY");
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString path = home.filePath(QString::fromLatin1(variable));
        QDir().mkpath(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(variable, QFile::encodeName(path));
    }
    WebBrowser::prepareApplication();

    QApplication::setOrganizationName(QStringLiteral("Verdalis"));
    QApplication::setApplicationName(QStringLiteral("Verdalis"));
    QApplication app(argc, argv);
    Test test(home.path());
    return QTest::qExec(&test, argc, argv);
}

// Runs the test function and data row now running again, in a copy of this test on an
// Xvfb whose screen is `screenSize` ("640x512x24"). True when the copy passed; `output`
// holds what it printed.
inline bool runOnScreen(const QByteArray& screenSize, QString* output)
{
    QProcess copy;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VERDALIS_TEST_SCREEN"), QString::fromLatin1(screenSize));
    copy.setProcessEnvironment(environment);
    copy.setProcessChannelMode(QProcess::MergedChannels);
    copy.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(QTest::currentTestFunction()) +
                                                         u':' + QString::fromUtf8(QTest::currentDataTag())});
    const bool finished = copy.waitForFinished(300000);
    *output = QString::fromLocal8Bit(copy.readAll());
    return finished && copy.exitStatus() == QProcess::NormalExit && copy.exitCode() == 0;
}

// What a script returns in the page, once it has run.
inline QVariant evaluate(QWebEngineView* view, const QString& script)
{
    auto result = std::make_shared<std::optional<QVariant>>();
    view->page()->runJavaScript(script, [result](const QVariant& value) { *result = value; });
    if (!QTest::qWaitFor([&] { return result->has_value(); }, 20000))
        return QVariant(QStringLiteral("(no answer)"));
    return result->value();
}

} // namespace XvfbTest
