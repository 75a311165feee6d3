// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// What the application prepares before the main window shows: the data folder and
// the live catalogue in it.
#include "app/Application.h"
#include "catalogue/CatalogueFile.h"
#include "catalogue/CatalogueUpgrade.h"
#include "catalogue/ResultSet.h"
#include "support/Files.h"
#include "support/TestCatalogue.h"
#include "windows/LookupWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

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
    void upgradeRunsBehindTheWindow();

private:
    QTemporaryDir m_home;
};

void TestApplication::initTestCase()
{
    QVERIFY(m_home.isValid());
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
    QTest::newRow("not a database") << "Verdalis plant list\n1\t2\t3\n"_ba;
    QTest::newRow("empty") << QByteArray();
}

void TestApplication::prepareRejectsBadCatalogue()
{
    QFETCH(QByteArray, bytes);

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
    QVERIFY(QFile::exists(path));
    QCOMPARE(readAll(path), bytes);
}

void TestApplication::namedCatalogue_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");
    QTest::newRow("an existing file") << u"plants.dat"_s << true;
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
        QVERIFY2(createTestCatalogue(path, {{u"银杏"_s, u"银杏科"_s, u"植株"_s, u"g.jpg"_s}}, &db, &error),
                 qPrintable(error));
    }

    Application application(StartOptions{Database::Check::Full, path});
    QString error;
    QCOMPARE(application.prepare(&error), exists);
    QCOMPARE(application.cataloguePath(), path);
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
        QVERIFY(!application.mainWindow());
    }
}

void TestApplication::upgradeRunsBehindTheWindow()
{
    // A live catalogue of an earlier edition: the window is ready before the upgrade is
    // done, says that it runs, and its lookups find what the upgrade brought in.
    const QString directory = m_home.filePath(u"data/Verdalis/Verdalis"_s);
    QVERIFY(QDir().mkpath(directory));
    const QString path = directory + u"/db.dat"_s;
    QVERIFY(writeFile(path, readAll(CatalogueFile::resourcePath())));
    const int bundled = CatalogueUpgrade::editionOfImage(readAll(CatalogueFile::resourcePath()));
    {
        Database older;
        QVERIFY(older.open(path, false, false, QString()));
        QVERIFY(older.execute({u"PRAGMA user_version = %1"_s.arg(bundled - 1), {}}));
    }
    Application application;
    QString error;
    QVERIFY2(application.prepare(&error), qPrintable(error));
    LookupWindow* window = application.mainWindow();
    auto* status = window->findChild<QLabel*>(u"lblSta"_s);
    QVERIFY(window->lookups().isHeld());
    QCOMPARE(status->text(), LookupWindow::upgradingText());
    QTRY_VERIFY_WITH_TIMEOUT(!window->lookups().isHeld(), 60000);
    QCOMPARE(status->text(), QString());
    QCOMPARE(CatalogueUpgrade::editionOf(application.catalogue()), bundled);
}

QTEST_MAIN(TestApplication)

#include "tst_application.moc"
