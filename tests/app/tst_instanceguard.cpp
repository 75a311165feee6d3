// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The one-copy guard: where its socket may be, whose listener counts, and that it
// goes on listening whatever befalls a connection.
#include "app/InstanceGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr QFile::Permissions privateMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions openMode = privateMode | QFile::ReadGroup | QFile::ExeGroup | QFile::WriteGroup |
                                        QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

// Every descriptor the process may open taken, until it goes.
class DescriptorsUsedUp final
{
public:
    DescriptorsUsedUp()
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        int highest = 2;
        for (const QString& entry : QDir(u"/proc/self/fd"_s).entryList(QDir::System | QDir::NoDotAndDotDot))
            highest = std::max(highest, entry.toInt());
        rlimit lowered = m_saved;
        lowered.rlim_cur = std::min<rlim_t>(m_saved.rlim_cur, static_cast<rlim_t>(highest) + 16);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
        for (;;) {
            const int taken = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (taken < 0) {
                m_usedUp = errno == EMFILE;
                break;
            }
            m_taken.append(taken);
        }
    }
    ~DescriptorsUsedUp()
    {
        for (const int taken : std::as_const(m_taken))
            ::close(taken);
        ::setrlimit(RLIMIT_NOFILE, &m_saved);
    }
    DescriptorsUsedUp(const DescriptorsUsedUp&) = delete;
    DescriptorsUsedUp& operator=(const DescriptorsUsedUp&) = delete;

    bool usedUp() const { return m_usedUp; }

private:
    rlimit m_saved{};
    QList<int> m_taken;
    bool m_usedUp = false;
};

// Asks the copy listening on `name` for its window, as a start does.
bool askForWindow(QLocalSocket* socket, const QString& name)
{
    socket->connectToServer(name);
    return socket->waitForConnected(5000) && socket->write("activate\n") > 0 &&
           socket->waitForBytesWritten(5000);
}

} // namespace

class TestInstanceGuard final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void socketFolder_data();
    void socketFolder();
    void foreignListenerCountsForNothing();
    void keepsListeningOutOfDescriptors();

private:
    // The temporary folder before the tests point TMPDIR elsewhere.
    QString m_base;
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_runtime;
    QString m_temp;
    QString m_catalogue;
};

void TestInstanceGuard::initTestCase()
{
    m_base = QDir::tempPath();
}

// Each test on folders of its own: a private runtime folder, an empty temporary folder.
void TestInstanceGuard::init()
{
    m_root.reset();
    m_root = std::make_unique<QTemporaryDir>(m_base + u"/tst_instanceguard-XXXXXX"_s);
    QVERIFY(m_root->isValid());
    m_runtime = m_root->filePath(u"runtime"_s);
    m_temp = m_root->filePath(u"tmp"_s);
    QVERIFY(QDir().mkpath(m_runtime) && QDir().mkpath(m_temp));
    QVERIFY(QFile::setPermissions(m_runtime, privateMode));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime));
    qputenv("TMPDIR", QFile::encodeName(m_temp));
    m_catalogue = m_root->filePath(u"db.dat"_s);
}

void TestInstanceGuard::socketFolder_data()
{
    QTest::addColumn<QString>("runtime");
    QTest::addColumn<QString>("ownFolder");
    // Where the socket goes: "runtime", "own" (the user's folder in the temporary
    // folder) or "none" (the program runs alone).
    QTest::addColumn<QString>("expected");

    QTest::newRow("private runtime folder") << u"private"_s << u"absent"_s << u"runtime"_s;
    QTest::newRow("no runtime folder") << u"unset"_s << u"absent"_s << u"own"_s;
    QTest::newRow("runtime folder open to others") << u"open"_s << u"absent"_s << u"own"_s;
    QTest::newRow("runtime folder is a link") << u"link"_s << u"absent"_s << u"own"_s;
    QTest::newRow("own folder made before") << u"unset"_s << u"private"_s << u"own"_s;
    // What another user can put in a shared temporary folder before the first start.
    QTest::newRow("own folder's name taken by an open folder") << u"unset"_s << u"open"_s << u"none"_s;
    QTest::newRow("own folder's name taken by a link") << u"unset"_s << u"link"_s << u"none"_s;
}

void TestInstanceGuard::socketFolder()
{
    QFETCH(QString, runtime);
    QFETCH(QString, ownFolder);
    QFETCH(QString, expected);

    const QString elsewhere = m_root->filePath(u"elsewhere"_s);
    QVERIFY(QDir().mkpath(elsewhere));
    QVERIFY(QFile::setPermissions(elsewhere, privateMode));
    const auto prepare = [&](const QString& how, const QString& path) {
        if (how == u"unset"_s)
            qunsetenv("XDG_RUNTIME_DIR");
        else if (how == u"open"_s)
            return QDir().mkpath(path) && QFile::setPermissions(path, openMode);
        else if (how == u"private"_s)
            return QDir().mkpath(path) && QFile::setPermissions(path, privateMode);
        else if (how == u"link"_s)
            return QDir().rmdir(path) || !QFileInfo::exists(path) ? QFile::link(elsewhere, path) : false;
        return true;
    };
    const QString own = m_temp + u"/verdalis-%1"_s.arg(::geteuid());
    QVERIFY(prepare(runtime, m_runtime));
    QVERIFY(prepare(ownFolder, own));

    InstanceGuard guard(m_catalogue);
    const InstanceGuard::Role role = guard.claim();
    const QString folder = QFileInfo(guard.serverName()).path();
    if (expected == u"none"_s) {
        QCOMPARE(role, InstanceGuard::Role::Alone);
        QVERIFY2(guard.serverName().isEmpty(), qPrintable(guard.serverName()));
        // Nothing made where the check failed, nor where a link leads.
        QVERIFY(QDir(own).isEmpty(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot));
        return;
    }
    QCOMPARE(role, InstanceGuard::Role::First);
    QCOMPARE(folder, expected == u"runtime"_s ? m_runtime : own);
    QCOMPARE(QFileInfo(folder).permissions() & openMode, privateMode);
    QVERIFY(!QFileInfo(folder).isSymLink());
    QVERIFY(QDir(elsewhere).isEmpty(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot));

    // The next start finds it there, and once it lets go, listens in its place.
    InstanceGuard next(m_catalogue);
    QCOMPARE(next.claim(), InstanceGuard::Role::Second);
    guard.release();
    InstanceGuard after(m_catalogue);
    QCOMPARE(after.claim(), InstanceGuard::Role::First);
}

// A listener of another user would answer "done" and end the start without a window:
// it is taken for none, and the start listens in its place.
void TestInstanceGuard::foreignListenerCountsForNothing()
{
    InstanceGuard foreign(m_catalogue);
    QCOMPARE(foreign.claim(), InstanceGuard::Role::First);
    QSignalSpy asked(&foreign, &InstanceGuard::activationRequested);

    InstanceGuard start(m_catalogue);
    // The listener runs as this user: the start is told to trust another one only.
    start.setTrustedUser(::geteuid() + 1);
    QCOMPARE(start.claim(), InstanceGuard::Role::First);
    QVERIFY(start.isListening());
    QCoreApplication::processEvents();
    QCOMPARE(asked.count(), 0);

    // A start of the user's own still hands over, to the one now listening.
    InstanceGuard later(m_catalogue);
    QCOMPARE(later.claim(), InstanceGuard::Role::Second);
    QSignalSpy laterAsked(&start, &InstanceGuard::activationRequested);
    QLocalSocket request;
    QVERIFY(askForWindow(&request, start.serverName()));
    QTRY_COMPARE(laterAsked.count(), 1);
}

// Out of descriptors, the running copy cannot take a start's connection: it takes it
// once it can, and goes on listening, so that the next start hands over to it rather
// than opening a second copy.
void TestInstanceGuard::keepsListeningOutOfDescriptors()
{
    InstanceGuard running(m_catalogue);
    QCOMPARE(running.claim(), InstanceGuard::Role::First);
    QSignalSpy asked(&running, &InstanceGuard::activationRequested);

    QLocalSocket waiting;
    QVERIFY(askForWindow(&waiting, running.serverName()));
    {
        const DescriptorsUsedUp usedUp;
        QVERIFY(usedUp.usedUp());
        // The connection is offered to the running copy, which has no descriptor for it.
        for (int i = 0; i < 5; ++i)
            QTest::qWait(20);
        QCOMPARE(asked.count(), 0);
    }
    QTRY_COMPARE(asked.count(), 1);
    QTRY_VERIFY(waiting.canReadLine() || waiting.waitForReadyRead(100));
    QCOMPARE(waiting.readLine(), "done\n"_ba);

    InstanceGuard next(m_catalogue);
    QCOMPARE(next.claim(), InstanceGuard::Role::Second);
}

QTEST_GUILESS_MAIN(TestInstanceGuard)
#include "tst_instanceguard.moc"
