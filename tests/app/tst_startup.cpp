// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "support/Files.h"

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

// Stops a started program when the test leaves early.
struct ProgramRun
{
    QProcess process;
    ~ProgramRun()
    {
        if (process.state() != QProcess::NotRunning) {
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

private:
    QProcessEnvironment environment(const QString& home) const;
    QList<QRect> programWindows(QString* error);
    bool waitForWindow(QProcess* program, bool mainWindow, QString* error);
    void start(QProcess* program, const QString& home);

    QProcess m_xvfb;
    QString m_display;
    QString m_xwininfo;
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

QProcessEnvironment TestStartup::environment(const QString& home) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // CTest asks for the offscreen platform; the program is to find the X server.
    env.remove(u"QT_QPA_PLATFORM"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    env.remove(u"XDG_SESSION_TYPE"_s);
    env.insert(u"DISPLAY"_s, m_display);
    env.insert(u"XDG_DATA_HOME"_s, home + u"/data"_s);
    env.insert(u"XDG_CONFIG_HOME"_s, home + u"/config"_s);
    env.insert(u"XDG_RUNTIME_DIR"_s, m_root.filePath(u"runtime"_s));
    return env;
}

void TestStartup::start(QProcess* program, const QString& home)
{
    program->setProcessEnvironment(environment(home));
    program->start(QStringLiteral(VERDALIS_EXECUTABLE), {});
    QVERIFY2(program->waitForStarted(10000), qPrintable(program->errorString()));
}

// The geometry of every top-level window on the display whose title is "Verdalis".
QList<QRect> TestStartup::programWindows(QString* error)
{
    QProcess xwininfo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DISPLAY"_s, m_display);
    xwininfo.setProcessEnvironment(env);
    xwininfo.start(m_xwininfo, {u"-root"_s, u"-tree"_s});
    if (!xwininfo.waitForFinished(10000) || xwininfo.exitCode() != 0) {
        *error = u"xwininfo failed: "_s + QString::fromLocal8Bit(xwininfo.readAllStandardError());
        return {};
    }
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

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
