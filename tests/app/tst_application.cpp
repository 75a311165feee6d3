// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// What the application prepares before the main window shows: the data folder and
// the live catalogue in it.
#include "app/Application.h"
#include "core/catalogue/CatalogueFile.h"
#include "core/catalogue/CatalogueUpgrade.h"
#include "core/catalogue/ResultSet.h"
#include "core/lookup/SearchHistory.h"
#include "gui/windows/LookupWindow.h"
#include "support/Files.h"
#include "support/TestCatalogue.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// File modes do not stop root: as root, a case about them runs again in a copy of this
// test as this user (nobody), on the data folder the variable names.
constexpr uid_t ordinaryUser = 65534;
// Set only in the environment of the child run as the other user; being empty is how a run knows
// it is the parent.
constexpr char childDataHome[] = "VERDALIS_TEST_DATA_HOME";

// Gives the path to the user and the group with the same id; true when chown succeeds.
bool giveTo(const QString& path, uid_t user)
{
    return ::chown(QFile::encodeName(path).constData(), user, user) == 0;
}

} // namespace

// QtTest runs the slots in their declared order, all sharing m_home and the environment that
// initTestCase sets.
class TestApplication final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void prepareWritesCatalogue();
    void prepareRejectsBadCatalogue_data();
    void prepareRejectsBadCatalogue();
    void namedCatalogue_data();
    void namedCatalogue();
    void readOnlyLeftovers_data();
    void readOnlyLeftovers();
    void upgradeRunsBehindTheWindow();

private:
    QTemporaryDir m_home;
};

void TestApplication::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Set before any Application exists, so the data location falls inside m_home, at
    // data/Verdalis/Verdalis, built from the organization and application names.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(u"data"_s)));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(u"config"_s)));
    QCoreApplication::setOrganizationName(u"Verdalis"_s);
    QCoreApplication::setApplicationName(u"Verdalis"_s);
}

void TestApplication::prepareWritesCatalogue()
{
    Application application;
    QString error;
    QVERIFY2(application.prepare(&error), qPrintable(error));

    const QString directory = m_home.filePath(u"data/Verdalis/Verdalis"_s);
    QCOMPARE(application.dataDirectory(), directory);
    // The bundled catalogue, the resource copy and the copy written to the data folder must all be
    // byte-for-byte the same.
    const QByteArray bundled = readAll(QStringLiteral(VERDALIS_BINARY_DIR "/resources/db.dat"));
    QVERIFY(!bundled.isEmpty());
    QVERIFY(readAll(CatalogueFile::resourcePath()) == bundled);
    QVERIFY(readAll(directory + u"/db.dat"_s) == bundled);
    QVERIFY(application.catalogue().isOpen());
    LookupWindow* window = application.mainWindow();
    QVERIFY(window);
    QVERIFY(!window->lookups().isWalking() && window->lookups().listedNames().isEmpty());
    // Nothing to say of a writable catalogue.
    QCOMPARE(window->findChild<QLabel*>(u"lblSta"_s)->text(), QString());
}

void TestApplication::prepareRejectsBadCatalogue_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // One row is text that is not a database, the other an empty file; prepare must reject both.
    QTest::newRow("not a database") << "Verdalis plant list\n1\t2\t3\n"_ba;
    QTest::newRow("empty") << QByteArray();
}

void TestApplication::prepareRejectsBadCatalogue()
{
    QFETCH(QByteArray, bytes);

    // Each row gets its own data folder, and the scope guard restores XDG_DATA_HOME even when a
    // QVERIFY returns early.
    QTemporaryDir dataHome;
    QVERIFY(dataHome.isValid());
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", previous); });

    const QString directory = dataHome.filePath(u"Verdalis/Verdalis"_s);
    QVERIFY(QDir().mkpath(directory));
    const QString path = directory + u"/db.dat"_s;
    QVERIFY(writeFile(path, bytes));

    Application application;
    QString error;
    QVERIFY(!application.prepare(&error));
    QVERIFY2(error.contains(path), qPrintable(error));
    QVERIFY(!application.catalogue().isOpen());
    // The bad file is left as it was, byte for byte, not replaced with the bundled catalogue.
    QVERIFY(QFile::exists(path));
    QCOMPARE(readAll(path), bytes);
}

void TestApplication::namedCatalogue_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");
    QTest::newRow("an existing file") << u"plants.dat"_s << true;
    // The same name as the row above; the rows differ only in whether the file is made first.
    QTest::newRow("a missing file") << u"plants.dat"_s << false;
    QTest::newRow("a file in a missing folder") << u"gone/plants.dat"_s << false;
}

// --catalogue FILE: that file is opened, the data folder's db.dat is neither read
// nor written, and a missing file is never made from the bundled catalogue.
void TestApplication::namedCatalogue()
{
    QFETCH(QString, name);
    QFETCH(bool, exists);

    QTemporaryDir dataHome;
    QTemporaryDir elsewhere;
    QVERIFY(dataHome.isValid() && elsewhere.isValid());
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", previous); });

    const QString path = elsewhere.filePath(name);
    if (exists) {
        Database db;
        QString error;
        // One row goes into the test catalogue, which is why the count further down must be 1.
        QVERIFY2(createTestCatalogue(path, {{u"银杏"_s, u"银杏科"_s, u"植株"_s, u"g.jpg"_s}}, &db, &error),
                 qPrintable(error));
    }

    StartOptions options;
    options.check = Database::Check::Full;
    options.catalogue = path;
    Application application(options);
    QString error;
    QCOMPARE(application.prepare(&error), exists);
    QCOMPARE(application.cataloguePath(), path);
    // In every row the data folder never gets a db.dat.
    QVERIFY(!QFile::exists(dataHome.filePath(u"Verdalis/Verdalis/db.dat"_s)));
    if (exists) {
        QVERIFY(application.catalogue().isOpen());
        QCOMPARE(application.catalogue().path(), path);
        const std::unique_ptr<ResultSet> rows =
            application.catalogue().query({u"select count(*) from list"_s, {}}, &error);
        QVERIFY2(rows, qPrintable(error));
        QCOMPARE(rows->value(0).toInt(), 1);
    } else {
        QVERIFY2(error.contains(path), qPrintable(error));
        QVERIFY2(error.contains(u"不存在"_s), qPrintable(error));
        QVERIFY(!application.catalogue().isOpen());
        QVERIFY(!QFileInfo::exists(path));
        // When prepare fails, no main window is made.
        QVERIFY(!application.mainWindow());
    }
}

void TestApplication::readOnlyLeftovers_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("writable");
    // A run on a catalogue made read-only for a while leaves its -shm and -wal files
    // read-only too, once the catalogue is writable again.
    QTest::newRow("own leftovers of a read-only run") << u"own leftovers"_s << true;
    QTest::newRow("catalogue read-only") << u"read-only catalogue"_s << false;
    // Another user is using the catalogue: its -shm is theirs.
    QTest::newRow("another user's leftovers") << u"foreign leftovers"_s << false;
}

// A catalogue that refuses every write says so, as one opened for reading does; what a
// read-only run of the user's left is made writable again, and of files the user cannot
// change the user is told which to remove.
void TestApplication::readOnlyLeftovers()
{
    QFETCH(QString, situation);
    QFETCH(bool, writable);

    const QByteArray bundled = readAll(CatalogueFile::resourcePath());
    QVERIFY(!bundled.isEmpty());
    const auto cataloguePath = [](const QString& dataHome) -> QString {
        return dataHome + u"/Verdalis/Verdalis/db.dat"_s;
    };

    // As root, file modes would not stop anything, so the parent runs this same row again as
    // nobody through setpriv; the child sees childDataHome set and takes the branch further down.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty(childDataHome)) {
        const QString setpriv = QStandardPaths::findExecutable(u"setpriv"_s);
        if (setpriv.isEmpty())
            QSKIP("file modes do not stop root, and setpriv (util-linux) is missing to run this as another "
                  "user");
        // The other user must be able to reach this test program: a checkout in a folder
        // closed to others (root's home, say) keeps it out.
        QProcess reach;
        // Runs "test -x" on this program as nobody, to check that user can execute it before the
        // real child is started.
        reach.start(setpriv,
                    {u"--reuid=%1"_s.arg(ordinaryUser), u"--regid=%1"_s.arg(ordinaryUser),
                     u"--clear-groups"_s, u"test"_s, u"-x"_s, QCoreApplication::applicationFilePath()});
        if (!reach.waitForFinished(30000) || reach.exitStatus() != QProcess::NormalExit ||
            reach.exitCode() != 0)
            QSKIP("file modes do not stop root, and another user cannot run this test program from where it "
                  "is");
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // The folder is opened to others only for passing through, so nobody can reach the data
        // folder inside without being able to list this one.
        QVERIFY(QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                       QFile::ExeGroup | QFile::ExeOther));
        const QString dataHome = root.filePath(u"data"_s);
        const QString path = cataloguePath(dataHome);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        // The three folders on the way to the catalogue become nobody's, so the child can create
        // its -shm and -wal files in them.
        for (const QString& folder : QStringList{dataHome, dataHome + u"/Verdalis"_s, QFileInfo(path).path()})
            QVERIFY(giveTo(folder, ordinaryUser));
        // Root's connection stays open while the other user starts: its -shm is root's.
        Database other;
        if (situation == u"foreign leftovers"_s) {
            QVERIFY(writeFile(path, bundled) && giveTo(path, ordinaryUser));
            QString error;
            QVERIFY2(other.open(path, Database::OpenMode::ReadWrite, &error), qPrintable(error));
            QVERIFY(other.query({u"select count(*) from list"_s, {}}));
            // SQLite run by root gives the file the catalogue's owner: root takes it back.
            QVERIFY(giveTo(path + u"-shm"_s, 0));
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(childDataHome), dataHome);
        // The offscreen platform lets the child make its windows without a display.
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The argument runs only this function, and only this data row, in the child.
        child.start(setpriv, {u"--reuid=%1"_s.arg(ordinaryUser), u"--regid=%1"_s.arg(ordinaryUser),
                              u"--clear-groups"_s, QCoreApplication::applicationFilePath(),
                              u"readOnlyLeftovers:"_s + QString::fromLatin1(QTest::currentDataTag())});
        // Waits up to two minutes; the child's merged output is the failure message when it exits
        // with a non-zero code.
        QVERIFY2(child.waitForFinished(120000), qPrintable(child.errorString()));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
        // The parent's result is the child's exit status.
        return;
    }

    QTemporaryDir ownHome;
    QVERIFY(ownHome.isValid());
    // The child uses the data folder the parent prepared; a run that is not root uses a temporary
    // folder of its own.
    const QString dataHome =
        qEnvironmentVariableIsEmpty(childDataHome) ? ownHome.path() : qEnvironmentVariable(childDataHome);
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", previous); });
    const QString path = cataloguePath(dataHome);
    const QString shm = path + u"-shm"_s;

    if (situation == u"foreign leftovers"_s) {
        // Outside the child, another user's -shm cannot be made, so the row is skipped.
        if (qEnvironmentVariableIsEmpty(childDataHome))
            QSKIP("another user's files: only root can make them for the test");
    } else {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(writeFile(path, bundled));
        // The read-only run.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        {
            Database readOnly;
            QString error;
            QVERIFY2(readOnly.open(path, Database::OpenMode::ReadWrite, &error), qPrintable(error));
            QVERIFY(readOnly.isReadOnly());
            QVERIFY(readOnly.query({u"select count(*) from list"_s, {}}));
        }
        // The catalogue becomes 0644 again only in the row where it is meant to be writable.
        if (writable)
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                    QFile::ReadOther));
    }
    // Every row starts from an -shm the current user cannot write.
    QVERIFY(QFileInfo::exists(shm));
    QVERIFY(!QFileInfo(shm).isWritable());

    Application application;
    QString error;
    QVERIFY2(application.prepare(&error), qPrintable(error));
    Database& catalogue = application.catalogue();
    QCOMPARE(catalogue.isReadOnly(), !writable);
    const QLabel* status = application.mainWindow()->findChild<QLabel*>(u"lblSta"_s);
    QCOMPARE(status->text(), writable ? QString() : LookupWindow::readOnlyText());
    // Recording a search succeeds only when the catalogue is writable.
    QCOMPARE(SearchHistory::record(catalogue, u"银杏"_s, QDateTime::currentDateTime(), &error), writable);
    // Only another user's -shm is reported as blocking; the user's own leftovers are not.
    const QStringList blocking = situation == u"foreign leftovers"_s ? QStringList{shm} : QStringList();
    QCOMPARE(catalogue.blockingLeftovers(), blocking);
    const QMessageBox* warning = nullptr;
    // The warning is found among the top-level widgets by its object name.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == u"LeftoversWarning"_s)
            warning = qobject_cast<QMessageBox*>(window);
    }
    QCOMPARE(warning != nullptr, !blocking.isEmpty());
    if (warning)
        QCOMPARE(warning->text(), Application::leftoversText(path, blocking));
    // prepare made the user's own -shm writable again; in the other rows it stays as it was.
    QCOMPARE(QFileInfo(shm).isWritable(), writable);
}

void TestApplication::upgradeRunsBehindTheWindow()
{
    // A live catalogue of an earlier edition: the window is ready before the upgrade is
    // done, says that it runs, and its lookups find what the upgrade brought in.
    const QString directory = m_home.filePath(u"data/Verdalis/Verdalis"_s);
    QVERIFY(QDir().mkpath(directory));
    const QString path = directory + u"/db.dat"_s;
    QVERIFY(writeFile(path, readAll(CatalogueFile::resourcePath())));
    // The bundled edition is read from the image, and the copy is then marked one edition older
    // through SQLite's user_version.
    const int bundled = CatalogueUpgrade::editionOfImage(readAll(CatalogueFile::resourcePath()));
    {
        Database older;
        QVERIFY(older.open(path, Database::OpenMode::ReadWrite));
        QVERIFY(older.execute({u"PRAGMA user_version = %1"_s.arg(bundled - 1), {}}));
    }
    Application application;
    QString error;
    QVERIFY2(application.prepare(&error), qPrintable(error));
    LookupWindow* window = application.mainWindow();
    auto* status = window->findChild<QLabel*>(u"lblSta"_s);
    // Right after prepare returns, lookups are held and the status line says the upgrade is
    // running; the test then waits up to 60 seconds for the hold to end.
    QVERIFY(window->lookups().isHeld());
    QCOMPARE(status->text(), LookupWindow::upgradingText());
    QTRY_VERIFY_WITH_TIMEOUT(!window->lookups().isHeld(), 60000);
    QCOMPARE(status->text(), QString());
    // Once the hold ends, the live catalogue is at the bundled edition.
    QCOMPARE(CatalogueUpgrade::editionOf(application.catalogue()), bundled);
}

// Builds the application object and runs every slot, or only the function and row named on the
// command line, as the child run does.
QTEST_MAIN(TestApplication)

#include "tst_application.moc"
