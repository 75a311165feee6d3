// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/support/Version.h"
#include "support/Files.h"
#include "support/OtherProcesses.h"
#include "support/TestCatalogue.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <signal.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Where the main window is put at start, as X reports it: 268x261+171+254.
const QRect mainWindowGeometry(171, 254, 268, 261);
const QString catalogueInDataHome = u"/Verdalis/Verdalis/db.dat"_s;

QStringList lines(const QByteArray& output)
{
    return QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts);
}

QStringList errorLines(const QByteArray& output)
{
    return lines(output).filter(QRegularExpression(u"^verdalis: "_s));
}

// The files a running process has open, by their full paths.
QStringList openFiles(qint64 pid)
{
    const QDir descriptors(u"/proc/%1/fd"_s.arg(pid));
    QStringList files;
    for (const QFileInfo& descriptor :
         descriptors.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        files.append(descriptor.symLinkTarget());
    return files;
}

// The sockets programs have made in a runtime folder.
QStringList sockets(const QString& runtime)
{
    return QDir(runtime).entryList({u"verdalis-*"_s}, QDir::System);
}

// Stops a started program when the test leaves, and its photo viewer with it: a viewer
// keeps its windows when the program that started it is killed.
struct ProgramRun
{
    QProcess process;
    ~ProgramRun()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        const QList<qint64> children = OtherProcesses::childrenOf(process.processId()).keys();
        process.kill();
        process.waitForFinished(10000);
        for (const qint64 child : children)
            ::kill(static_cast<pid_t>(child), SIGTERM);
        const bool gone = QTest::qWaitFor(
            [&] {
                return std::none_of(children.cbegin(), children.cend(),
                                    [](qint64 child) { return QFileInfo::exists(u"/proc/%1"_s.arg(child)); });
            },
            10000);
        if (!gone)
            qWarning("a process the program started is still running");
    }
};

// Stops the window manager a test started, whichever way the test leaves.
struct WindowManagerRun
{
    QProcess process;
    ~WindowManagerRun()
    {
        process.terminate();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
};

} // namespace

class TestStartup final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void firstStartWritesCatalogue();
    void secondStartLeavesCatalogue();
    void badCatalogueIsReported();
    void noDisplay_data();
    void noDisplay();
    void informationOptions_data();
    void informationOptions();
    void refusedCommandLine_data();
    void refusedCommandLine();
    void qtOptionsAreLetThrough_data();
    void qtOptionsAreLetThrough();
    void namedCatalogue();
    void missingNamedCatalogue();
    void simultaneousStarts();
    void staleSocket();
    // Last: they run a window manager on the display.
    void browserWindowsOutliveMainWindow();
    void secondStartHandsOver_data();
    void secondStartHandsOver();

private:
    QProcessEnvironment environment(const QString& home, const QString& runtime = {}) const;
    QProcessEnvironment environmentWithoutDisplay(const QString& home) const;
    QList<QRect> programWindows(QString* error);
    bool waitForWindow(QProcess* program, bool mainWindow, QString* error);
    bool waitForMainWindows(qsizetype count, QString* error);
    void start(QProcess* program, const QString& home, const QStringList& arguments = {},
               const QString& runtime = {});
    QString newHome(const QString& name);
    bool onDisplay(const QString& program, const QStringList& arguments, QByteArray* output = nullptr);
    QStringList visibleProgramWindows();
    bool startWindowManager(QProcess* windowManager);
    bool openPhotoPage(const QString& mainWindow);

    QProcess m_xvfb;
    QString m_display;
    QString m_xwininfo;
    QString m_xdotool;
    QTemporaryDir m_root;
    int m_homes = 0;
};

void TestStartup::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY(QDir(m_root.path()).mkdir(u"runtime"_s));
    QFile::setPermissions(m_root.filePath(u"runtime"_s),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(QFileInfo(QStringLiteral(VERDALIS_EXECUTABLE)).isExecutable());

    const QString xvfb = QStandardPaths::findExecutable(u"Xvfb"_s);
    QVERIFY2(!xvfb.isEmpty(), "Xvfb is needed (package xvfb)");
    m_xwininfo = QStandardPaths::findExecutable(u"xwininfo"_s);
    QVERIFY2(!m_xwininfo.isEmpty(), "xwininfo is needed (package x11-utils)");
    m_xdotool = QStandardPaths::findExecutable(u"xdotool"_s);
    QVERIFY2(!m_xdotool.isEmpty(), "xdotool is needed (package xdotool)");

    // Xvfb picks a free display itself and writes its number to the descriptor given.
    m_xvfb.setProcessChannelMode(QProcess::SeparateChannels);
    m_xvfb.start(xvfb, {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1024x768x24"_s, u"-dpi"_s, u"96"_s,
                        u"-nolisten"_s, u"tcp"_s, u"-noreset"_s});
    QVERIFY2(m_xvfb.waitForStarted(10000), qPrintable(m_xvfb.errorString()));
    QByteArray number;
    const QDeadlineTimer deadline(30000);
    while (!number.contains('\n') && !deadline.hasExpired() && m_xvfb.state() == QProcess::Running) {
        m_xvfb.waitForReadyRead(500);
        number += m_xvfb.readAllStandardOutput();
    }
    QVERIFY2(number.contains('\n'), m_xvfb.readAllStandardError().constData());
    m_display = u":"_s + QString::fromLatin1(number.trimmed());
}

void TestStartup::cleanupTestCase()
{
    if (m_xvfb.state() != QProcess::NotRunning) {
        m_xvfb.terminate();
        if (!m_xvfb.waitForFinished(10000)) {
            m_xvfb.kill();
            m_xvfb.waitForFinished(10000);
        }
    }
}

QProcessEnvironment TestStartup::environment(const QString& home, const QString& runtime) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // CTest asks for the offscreen platform; the program is to find the X server.
    env.remove(u"QT_QPA_PLATFORM"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    env.remove(u"XDG_SESSION_TYPE"_s);
    env.insert(u"DISPLAY"_s, m_display);
    env.insert(u"XDG_DATA_HOME"_s, home + u"/data"_s);
    env.insert(u"XDG_CONFIG_HOME"_s, home + u"/config"_s);
    env.insert(u"XDG_RUNTIME_DIR"_s, runtime.isEmpty() ? m_root.filePath(u"runtime"_s) : runtime);
    return env;
}

// No display, and the C locale whatever the machine's: the texts Qt adds are then
// the Chinese the program installs for them.
QProcessEnvironment TestStartup::environmentWithoutDisplay(const QString& home) const
{
    QProcessEnvironment env = environment(home);
    env.remove(u"DISPLAY"_s);
    env.remove(u"LANGUAGE"_s);
    env.remove(u"LC_ALL"_s);
    env.remove(u"LC_MESSAGES"_s);
    env.insert(u"LANG"_s, u"C.UTF-8"_s);
    return env;
}

void TestStartup::start(QProcess* program, const QString& home, const QStringList& arguments,
                        const QString& runtime)
{
    program->setProcessEnvironment(environment(home, runtime));
    program->start(QStringLiteral(VERDALIS_EXECUTABLE), arguments);
    QVERIFY2(program->waitForStarted(10000), qPrintable(program->errorString()));
}

QString TestStartup::newHome(const QString& name)
{
    return m_root.filePath(name + QString::number(++m_homes));
}

// Runs a tool on the test's display; false when it fails (as xdotool search does
// when it finds nothing).
bool TestStartup::onDisplay(const QString& program, const QStringList& arguments, QByteArray* output)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DISPLAY"_s, m_display);
    tool.setProcessEnvironment(env);
    tool.start(program, arguments);
    if (!tool.waitForFinished(10000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return false;
    if (output)
        *output = tool.readAllStandardOutput();
    return true;
}

// The program's windows that are shown (not minimised), by X window id.
QStringList TestStartup::visibleProgramWindows()
{
    QByteArray found;
    onDisplay(m_xdotool, {u"search"_s, u"--onlyvisible"_s, u"--class"_s, u"^Verdalis$"_s}, &found);
    return lines(found);
}

// openbox on the test's display, once it has taken over the screen.
bool TestStartup::startWindowManager(QProcess* windowManager)
{
    const QString openbox = QStandardPaths::findExecutable(u"openbox"_s);
    const QString xprop = QStandardPaths::findExecutable(u"xprop"_s);
    if (openbox.isEmpty() || xprop.isEmpty())
        return false;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DISPLAY"_s, m_display);
    windowManager->setProcessEnvironment(env);
    windowManager->start(openbox, {u"--sm-disable"_s});
    if (!windowManager->waitForStarted(10000))
        return false;
    return QTest::qWaitFor(
        [&] {
            QByteArray check;
            return onDisplay(xprop, {u"-root"_s, u"_NET_SUPPORTING_WM_CHECK"_s}, &check) &&
                   check.contains("window id");
        },
        60000);
}

// The geometry of every top-level window on the display whose title is "Verdalis".
QList<QRect> TestStartup::programWindows(QString* error)
{
    QProcess xwininfo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DISPLAY"_s, m_display);
    xwininfo.setProcessEnvironment(env);
    // A window that goes while xwininfo walks the tree makes it fail (Bad Window): the
    // next walk sees the tree without it.
    for (int attempt = 0; attempt < 5; ++attempt) {
        xwininfo.start(m_xwininfo, {u"-root"_s, u"-tree"_s});
        if (xwininfo.waitForFinished(10000) && xwininfo.exitCode() == 0)
            break;
        *error = u"xwininfo failed: "_s + QString::fromLocal8Bit(xwininfo.readAllStandardError());
    }
    if (xwininfo.exitCode() != 0)
        return {};
    error->clear();
    // 0x400007 "Verdalis": ("verdalis" "Verdalis")  268x261+171+254  +171+254
    // Qt's hidden leader window has the title too, but no class: it is left out.
    static const QRegularExpression window(
        uR"("Verdalis": \("[^"]*" "[^"]*"\)\s+(\d+)x(\d+)[+-]\d+[+-]\d+\s+([+-]\d+)([+-]\d+))"_s);
    QList<QRect> found;
    for (const QString& line : lines(xwininfo.readAllStandardOutput())) {
        const QRegularExpressionMatch match = window.match(line);
        if (match.hasMatch())
            found.append(QRect(match.captured(3).toInt(), match.captured(4).toInt(),
                               match.captured(1).toInt(), match.captured(2).toInt()));
    }
    return found;
}

// Waits until the program shows its main window (or, with `mainWindow` false, a
// window of its own that is not the main window).
bool TestStartup::waitForWindow(QProcess* program, bool mainWindow, QString* error)
{
    QList<QRect> found;
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        if (program->state() != QProcess::Running) {
            *error = u"the program ended: "_s + QString::fromUtf8(program->readAllStandardError());
            return false;
        }
        found = programWindows(error);
        if (!error->isEmpty())
            return false;
        const bool shown = found.contains(mainWindowGeometry);
        if (mainWindow ? shown : (!shown && !found.isEmpty()))
            return true;
        QTest::qWait(100);
    }
    QStringList seen;
    for (const QRect& rect : std::as_const(found))
        seen.append(u"%1x%2+%3+%4"_s.arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y()));
    *error = u"no such window; windows named Verdalis: "_s + seen.join(u", "_s);
    return false;
}

// Waits until exactly `count` main windows show (no window manager: each where the
// program puts it).
bool TestStartup::waitForMainWindows(qsizetype count, QString* error)
{
    qsizetype shown = -1;
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        shown = programWindows(error).count(mainWindowGeometry);
        if (!error->isEmpty())
            return false;
        if (shown == count)
            return true;
        QTest::qWait(100);
    }
    *error = u"%1 main windows, not %2"_s.arg(shown).arg(count);
    return false;
}

void TestStartup::firstStartWritesCatalogue()
{
    const QString home = m_root.filePath(u"first"_s);
    ProgramRun run;
    start(&run.process, home);
    QString error;
    QVERIFY2(waitForWindow(&run.process, true, &error), qPrintable(error));

    const QByteArray bundled = readAll(QStringLiteral(VERDALIS_BINARY_DIR "/resources/db.dat"));
    QVERIFY(!bundled.isEmpty());
    const QByteArray written = readAll(home + u"/data"_s + catalogueInDataHome);
    QCOMPARE(written.size(), bundled.size());
    QVERIFY(written == bundled);
    QVERIFY(errorLines(run.process.readAllStandardError()).isEmpty());
}

void TestStartup::secondStartLeavesCatalogue()
{
    const QString home = m_root.filePath(u"second"_s);
    const QString path = home + u"/data"_s + catalogueInDataHome;
    QString error;
    {
        ProgramRun run;
        start(&run.process, home);
        QVERIFY2(waitForWindow(&run.process, true, &error), qPrintable(error));
    }

    // A time no write could give the file.
    const QDateTime old(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    const QByteArray before = readAll(path);
    QVERIFY(!before.isEmpty());

    ProgramRun run;
    start(&run.process, home);
    QVERIFY2(waitForWindow(&run.process, true, &error), qPrintable(error));
    QCOMPARE(QFileInfo(path).lastModified().toUTC(), old);
    QVERIFY(readAll(path) == before);
}

void TestStartup::badCatalogueIsReported()
{
    const QString home = m_root.filePath(u"bad"_s);
    const QString directory = home + u"/data/Verdalis/Verdalis"_s;
    QVERIFY(QDir().mkpath(directory));
    const QString path = directory + u"/db.dat"_s;
    const QByteArray bytes = "name\tfamily\n兰\t兰科\n"_ba;
    QVERIFY(writeFile(path, bytes));

    ProgramRun run;
    start(&run.process, home);
    QByteArray errors;
    const QDeadlineTimer deadline(60000);
    while (!errors.contains('\n') && !deadline.hasExpired() && run.process.state() == QProcess::Running) {
        run.process.waitForReadyRead(500);
        errors += run.process.readAllStandardError();
    }
    QStringList reported = errorLines(errors);
    QCOMPARE(reported.size(), 1);
    QVERIFY2(reported.first().contains(path), qPrintable(reported.first()));

    // The error window waits for the user; the main window never shows.
    QString error;
    QVERIFY2(waitForWindow(&run.process, false, &error), qPrintable(error));
    run.process.kill();
    QVERIFY(run.process.waitForFinished(10000));
    errors += run.process.readAllStandardError();
    QCOMPARE(errorLines(errors).size(), 1);
    QVERIFY(readAll(path) == bytes);
}

void TestStartup::noDisplay_data()
{
    QTest::addColumn<QString>("display");
    QTest::newRow("nothing set") << QString();

    // A display no server answers on.
    int free = 4000;
    while (QFile::exists(u"/tmp/.X11-unix/X%1"_s.arg(free)) || QFile::exists(u"/tmp/.X%1-lock"_s.arg(free)))
        ++free;
    QTest::newRow("no server") << u":%1"_s.arg(free);
}

void TestStartup::noDisplay()
{
    QFETCH(QString, display);

    const QString home = m_root.filePath(u"nodisplay"_s);
    QProcessEnvironment env = environment(home);
    env.remove(u"DISPLAY"_s);
    if (!display.isEmpty())
        env.insert(u"DISPLAY"_s, display);
    ProgramRun run;
    run.process.setProcessEnvironment(env);
    run.process.start(QStringLiteral(VERDALIS_EXECUTABLE), {});
    QVERIFY(run.process.waitForFinished(60000));
    QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.process.exitCode(), 1);

    const QStringList output = lines(run.process.readAllStandardError());
    QCOMPARE(output.size(), 1);
    QVERIFY2(output.first().startsWith(u"verdalis: "_s), qPrintable(output.first()));
    QVERIFY2(output.first().contains(u"xvfb-run -a verdalis"_s), qPrintable(output.first()));
    if (!display.isEmpty())
        QVERIFY2(output.first().contains(display), qPrintable(output.first()));
    QVERIFY(run.process.readAllStandardOutput().isEmpty());
    QVERIFY(!QFileInfo::exists(home + u"/data"_s + catalogueInDataHome));
}

// --help and --version answer where no display can be reached, before anything
// starts, and with --help first the rest of the line is not acted on.
void TestStartup::informationOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("help");
    QTest::newRow("--version") << QStringList{u"--version"_s} << false;
    QTest::newRow("-v") << QStringList{u"-v"_s} << false;
    QTest::newRow("--help") << QStringList{u"--help"_s} << true;
    QTest::newRow("-h") << QStringList{u"-h"_s} << true;
    QTest::newRow("--help before other options")
        << QStringList{u"--help"_s, u"--check-catalogue"_s, u"--catalogue"_s, u"no-such.dat"_s} << true;
}

void TestStartup::informationOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, help);

    const QString home = newHome(u"information"_s);
    ProgramRun run;
    run.process.setProcessEnvironment(environmentWithoutDisplay(home));
    run.process.start(QStringLiteral(VERDALIS_EXECUTABLE), arguments);
    QVERIFY(run.process.waitForFinished(60000));
    QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.process.exitCode(), 0);
    QCOMPARE(run.process.readAllStandardError(), QByteArray());

    const QString output = QString::fromUtf8(run.process.readAllStandardOutput());
    if (help) {
        // Qt's headings come in the Chinese the program installs for them.
        QVERIFY2(output.startsWith(u"用法："_s), qPrintable(output));
        QVERIFY2(output.contains(u"选项："_s), qPrintable(output));
        QVERIFY2(output.contains(u"Verdalis"_s), qPrintable(output));
        for (const QString& option :
             {u"-h, --help"_s, u"-v, --version"_s, u"--check-catalogue"_s, u"--catalogue <file>"_s})
            QVERIFY2(output.contains(option), qPrintable(option + u" is not in: "_s + output));
        // Qt's own options are let through, not offered.
        QVERIFY2(!output.contains(u"platform"_s), qPrintable(output));
    } else {
        QCOMPARE(output, u"Verdalis "_s + QString::fromLatin1(Verdalis::version) + u"\n"_s);
    }
    QVERIFY(!QFileInfo::exists(home + u"/data"_s));
}

void TestStartup::refusedCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named");
    QTest::newRow("unknown option") << QStringList{u"--frobnicate"_s} << u"--frobnicate"_s;
    QTest::newRow("unknown short option") << QStringList{u"-x"_s} << u"-x"_s;
    QTest::newRow("misspelt option among good ones")
        << QStringList{u"--check-catalogue"_s, u"--catalog"_s, u"plants.dat"_s} << u"--catalog"_s;
    QTest::newRow("an argument") << QStringList{u"plants.dat"_s} << u"plants.dat"_s;
    QTest::newRow("--catalogue without its file") << QStringList{u"--catalogue"_s} << u"--catalogue"_s;
    QTest::newRow("--catalogue with an empty name") << QStringList{u"--catalogue="_s} << u"--catalogue"_s;
}

// Refused in one line before anything starts: no display is even looked for.
void TestStartup::refusedCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);

    const QString home = newHome(u"refused"_s);
    ProgramRun run;
    run.process.setProcessEnvironment(environmentWithoutDisplay(home));
    run.process.start(QStringLiteral(VERDALIS_EXECUTABLE), arguments);
    QVERIFY(run.process.waitForFinished(60000));
    QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.process.exitCode(), 2);

    const QStringList output = lines(run.process.readAllStandardError());
    QCOMPARE(output.size(), 1);
    const QString& line = output.first();
    QVERIFY2(line.startsWith(u"verdalis: "_s), qPrintable(line));
    QVERIFY2(line.contains(named), qPrintable(line));
    QVERIFY2(line.contains(u"verdalis --help"_s), qPrintable(line));
    // Chinese, not Qt's English.
    QVERIFY2(line.contains(QRegularExpression(u"[\\x{4e00}-\\x{9fff}]"_s)), qPrintable(line));
    QVERIFY(run.process.readAllStandardOutput().isEmpty());
    QVERIFY(!QFileInfo::exists(home + u"/data"_s));
}

void TestStartup::qtOptionsAreLetThrough_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("displayInEnvironment");
    QTest::newRow("-platform, -reverse") << QStringList{u"-platform"_s, u"xcb"_s, u"-reverse"_s} << true;
    QTest::newRow("-display instead of DISPLAY") << QStringList{u"-display"_s, m_display} << false;
}

// Qt's own options reach Qt: the program starts as it would without them.
void TestStartup::qtOptionsAreLetThrough()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, displayInEnvironment);

    ProgramRun run;
    QProcessEnvironment env = environment(newHome(u"qt-options"_s));
    if (!displayInEnvironment)
        env.remove(u"DISPLAY"_s);
    run.process.setProcessEnvironment(env);
    run.process.start(QStringLiteral(VERDALIS_EXECUTABLE), arguments);
    QVERIFY2(run.process.waitForStarted(10000), qPrintable(run.process.errorString()));
    QString error;
    QVERIFY2(waitForWindow(&run.process, true, &error), qPrintable(error));
}

// A copy on a catalogue named with --catalogue (here relative to the folder it is
// started in) is a program of its own beside one on the data folder's db.dat, and
// each has only its own file open.
void TestStartup::namedCatalogue()
{
    const QString home = newHome(u"named"_s);
    const QString usualPath = home + u"/data"_s + catalogueInDataHome;
    const QString namedPath = m_root.filePath(u"named-plants.dat"_s);
    {
        Database db;
        QString error;
        QVERIFY2(
            createTestCatalogue(namedPath, {{u"银杏"_s, u"银杏科"_s, u"植株"_s, u"g.jpg"_s}}, &db, &error),
            qPrintable(error));
    }

    ProgramRun usual;
    start(&usual.process, home);
    QString error;
    QVERIFY2(waitForWindow(&usual.process, true, &error), qPrintable(error));

    ProgramRun named;
    named.process.setWorkingDirectory(m_root.path());
    start(&named.process, home, {u"--catalogue"_s, u"named-plants.dat"_s});
    QVERIFY2(waitForMainWindows(2, &error), qPrintable(error));
    QCOMPARE(usual.process.state(), QProcess::Running);
    QCOMPARE(named.process.state(), QProcess::Running);

    const QStringList usualFiles = openFiles(usual.process.processId());
    QVERIFY2(usualFiles.contains(usualPath), qPrintable(usualFiles.join(u", "_s)));
    QVERIFY(!usualFiles.contains(namedPath));
    const QStringList namedFiles = openFiles(named.process.processId());
    QVERIFY2(namedFiles.contains(namedPath), qPrintable(namedFiles.join(u", "_s)));
    QVERIFY(!namedFiles.contains(usualPath));
}

// A named catalogue that is not there: said in a line and a window, the file is not
// made, and once the window is closed the program ends with status 1.
void TestStartup::missingNamedCatalogue()
{
    const QString home = newHome(u"missing"_s);
    const QString path = m_root.filePath(u"no-such-plants.dat"_s);
    ProgramRun run;
    start(&run.process, home, {u"--catalogue"_s, path});

    QByteArray errors;
    const QDeadlineTimer deadline(60000);
    while (!errors.contains('\n') && !deadline.hasExpired() && run.process.state() == QProcess::Running) {
        run.process.waitForReadyRead(500);
        errors += run.process.readAllStandardError();
    }
    const QStringList reported = errorLines(errors);
    QCOMPARE(reported.size(), 1);
    QVERIFY2(reported.first().contains(path), qPrintable(reported.first()));
    QVERIFY2(reported.first().contains(u"不存在"_s), qPrintable(reported.first()));

    QString error;
    QVERIFY2(waitForWindow(&run.process, false, &error), qPrintable(error));
    // xwininfo lists a window from its making, xdotool once it is mapped.
    QStringList shown;
    QVERIFY(QTest::qWaitFor([&] { return (shown = visibleProgramWindows()).size() == 1; }, 60000));
    // The error window's default button closes it.
    QVERIFY(onDisplay(m_xdotool, {u"windowfocus"_s, u"--sync"_s, shown.first()}));
    QVERIFY(onDisplay(m_xdotool, {u"key"_s, u"Return"_s}));
    QVERIFY(run.process.waitForFinished(60000));
    QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.process.exitCode(), 1);
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(!QFileInfo::exists(home + u"/data"_s + catalogueInDataHome));
}

// Two starts at the same moment on a catalogue not yet written: one shows the main
// window, the other hands over to it.
void TestStartup::simultaneousStarts()
{
    const QString home = newHome(u"together"_s);
    ProgramRun first;
    ProgramRun second;
    start(&first.process, home);
    start(&second.process, home);

    QVERIFY(QTest::qWaitFor(
        [&] {
            return first.process.state() != QProcess::Running || second.process.state() != QProcess::Running;
        },
        60000));
    QProcess& ended = first.process.state() == QProcess::Running ? second.process : first.process;
    QProcess& running = first.process.state() == QProcess::Running ? first.process : second.process;
    QCOMPARE(ended.exitStatus(), QProcess::NormalExit);
    QCOMPARE(ended.exitCode(), 0);
    QVERIFY(errorLines(ended.readAllStandardError()).isEmpty());

    QString error;
    QVERIFY2(waitForWindow(&running, true, &error), qPrintable(error));
    QVERIFY2(waitForMainWindows(1, &error), qPrintable(error));
    QCOMPARE(running.state(), QProcess::Running);
}

// A copy killed outright leaves its socket; the next start is not put off by it.
void TestStartup::staleSocket()
{
    const QString home = newHome(u"stale"_s);
    const QString runtime = m_root.filePath(u"stale-runtime"_s);
    QVERIFY(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QString error;

    QStringList left;
    {
        ProgramRun crashed;
        start(&crashed.process, home, {}, runtime);
        QVERIFY2(waitForWindow(&crashed.process, true, &error), qPrintable(error));
        left = sockets(runtime);
        QCOMPARE(left.size(), 1);
        crashed.process.kill();
        QVERIFY(crashed.process.waitForFinished(10000));
    }
    QCOMPARE(sockets(runtime), left);

    ProgramRun next;
    start(&next.process, home, {}, runtime);
    QVERIFY2(waitForWindow(&next.process, true, &error), qPrintable(error));
    QCOMPARE(sockets(runtime), left);
}

// A photo page of the program in `mainWindow` (an X window id), as a user opens one:
// a keyword in the name box, 查询 by the Enter key, a click on the first plant listed.
bool TestStartup::openPhotoPage(const QString& mainWindow)
{
    // Window coordinates of the name box and of the result list's first row.
    const QStringList nameBox{u"60"_s, u"14"_s};
    const QStringList firstRow{u"40"_s, u"58"_s};
    if (!onDisplay(m_xdotool, QStringList{u"mousemove"_s, u"--window"_s, mainWindow} + nameBox +
                                  QStringList{u"click"_s, u"1"_s}) ||
        !onDisplay(m_xdotool, {u"key"_s, u"ctrl+a"_s}) ||
        !onDisplay(m_xdotool, {u"type"_s, u"--delay"_s, u"20"_s, u"Ginkgo"_s}) ||
        !onDisplay(m_xdotool, {u"key"_s, u"Return"_s}))
        return false;
    // The list is filled when the search ends: the row is clicked until a page opens.
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (!onDisplay(m_xdotool, QStringList{u"mousemove"_s, u"--window"_s, mainWindow} + firstRow +
                                      QStringList{u"click"_s, u"1"_s}))
            return false;
        if (QTest::qWaitFor([&] { return visibleProgramWindows().size() > 1; }, 5000))
            return true;
    }
    return false;
}

// Closing the main window while a photo page is open ends the lookup part of the
// program: the page stays, the catalogue is closed, and the next start is a program of
// its own, which writes the catalogue again when it has gone meanwhile.
void TestStartup::browserWindowsOutliveMainWindow()
{
    WindowManagerRun windowManager;
    QVERIFY2(startWindowManager(&windowManager.process),
             "openbox did not start (packages openbox, x11-utils)");

    const QString home = newHome(u"pages"_s);
    const QString runtime = m_root.filePath(u"pages-runtime"_s);
    QVERIFY(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString path = home + u"/data"_s + catalogueInDataHome;

    ProgramRun first;
    start(&first.process, home, {}, runtime);
    QVERIFY(QTest::qWaitFor([&] { return visibleProgramWindows().size() == 1; }, 60000));
    const QString mainWindow = visibleProgramWindows().first();
    QVERIFY(openPhotoPage(mainWindow));
    QStringList pages = visibleProgramWindows();
    pages.removeAll(mainWindow);

    QVERIFY(onDisplay(m_xdotool, {u"windowactivate"_s, u"--sync"_s, mainWindow}));
    QVERIFY(onDisplay(m_xdotool, {u"key"_s, u"alt+F4"_s}));
    QVERIFY(QTest::qWaitFor([&] { return visibleProgramWindows() == pages; }, 60000));
    QCOMPARE(first.process.state(), QProcess::Running);
    // Nothing of the catalogue is held, and no later start is taken in.
    QVERIFY(
        QTest::qWaitFor([&] { return openFiles(first.process.processId()).filter(path).isEmpty(); }, 60000));
    QCOMPARE(sockets(runtime), QStringList());

    QVERIFY(QFile::remove(path));
    ProgramRun second;
    start(&second.process, home, {}, runtime);
    QVERIFY(QTest::qWaitFor([&] { return visibleProgramWindows().size() == pages.size() + 1; }, 60000));
    QCOMPARE(second.process.state(), QProcess::Running);
    QVERIFY(QFileInfo(path).size() > 0);
    const QStringList secondFiles = openFiles(second.process.processId());
    QVERIFY2(secondFiles.contains(path), qPrintable(secondFiles.join(u", "_s)));
    QCOMPARE(first.process.state(), QProcess::Running);
    for (const QString& page : std::as_const(pages))
        QVERIFY(visibleProgramWindows().contains(page));
}

void TestStartup::secondStartHandsOver_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("plain") << QStringList();
    // The check is made by the second start, on the file the first has open.
    QTest::newRow("--check-catalogue") << QStringList{u"--check-catalogue"_s};
    // The same file, named: the same program.
    QTest::newRow("--catalogue naming the same file") << QStringList{u"--catalogue"_s, u"{live}"_s};
}

// A second start on the same catalogue ends with status 0 and brings the first one's
// window forward, out of being minimised, under a window manager as on a desktop.
void TestStartup::secondStartHandsOver()
{
    QFETCH(QStringList, arguments);

    WindowManagerRun windowManager;
    QVERIFY2(startWindowManager(&windowManager.process),
             "openbox did not start (packages openbox, x11-utils)");

    const QString home = newHome(u"handover"_s);
    arguments.replaceInStrings(u"{live}"_s, home + u"/data"_s + catalogueInDataHome);
    ProgramRun first;
    start(&first.process, home);
    QVERIFY(QTest::qWaitFor([&] { return visibleProgramWindows().size() == 1; }, 60000));
    const QString window = visibleProgramWindows().first();

    QVERIFY(onDisplay(m_xdotool, {u"windowminimize"_s, u"--sync"_s, window}));
    QVERIFY(QTest::qWaitFor([&] { return visibleProgramWindows().isEmpty(); }, 60000));

    ProgramRun second;
    start(&second.process, home, arguments);
    QVERIFY(second.process.waitForFinished(60000));
    QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
    const QByteArray errors = second.process.readAllStandardError();
    QVERIFY2(errorLines(errors).isEmpty(), errors.constData());
    QCOMPARE(second.process.exitCode(), 0);

    QVERIFY(QTest::qWaitFor([&] { return visibleProgramWindows() == QStringList{window}; }, 60000));
    QVERIFY(QTest::qWaitFor(
        [&] {
            QByteArray active;
            return onDisplay(m_xdotool, {u"getactivewindow"_s}, &active) &&
                   active.trimmed() == window.toLatin1();
        },
        60000));
    QCOMPARE(first.process.state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
