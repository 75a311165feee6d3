// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The one value the program writes into the user's settings file: the answer on online
// lookups, the rest of the file kept as the user wrote it; and the services' addresses.
#include "core/settings/Settings.h"
#include "support/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestSettings final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesTheAnswer_data();
    void writesTheAnswer();
    void readsTheAnswer_data();
    void readsTheAnswer();
    void unwritableFile();
    void servicesAddresses_data();
    void servicesAddresses();
};

// Each row gives the file's text before (null: no file at all), the answer written, and the file's
// exact text after.
void TestSettings::writesTheAnswer_data()
{
    using Consent = Settings::OnlineLookups;
    QTest::addColumn<QString>("before"); // null: no file
    QTest::addColumn<Consent>("answer");
    QTest::addColumn<QString>("after");

    // The folder is created too: writesTheAnswer makes it only when there is a file before.
    QTest::newRow("no file yet") << QString() << Consent::Allowed << u"[photos]\nonline_lookups=allowed\n"_s;
    // Comment lines and values with ";", ",", "\" are kept byte for byte; a [photos] section is
    // added at the end.
    QTest::newRow("a section of its own at the end")
        << u"; mine\n[about]\nhome_page=http://a.example/;x,y\\z\n"_s << Consent::Refused
        << u"; mine\n[about]\nhome_page=http://a.example/;x,y\\z\n[photos]\nonline_lookups=refused\n"_s;
    // The key goes after the section's last line, before the blank line that ends it.
    QTest::newRow("after the section's last line")
        << u"[photos]\nbase=http://b.example/\n\n[about]\nhome_page=h\n"_s << Consent::Allowed
        << u"[photos]\nbase=http://b.example/\nonline_lookups=allowed\n\n[about]\nhome_page=h\n"_s;
    // Every earlier online_lookups line in a [photos] section is dropped, and the last one is
    // rewritten in place without its spaces; the comment and the repeated header stay.
    QTest::newRow("the last line rewritten, earlier ones gone")
        << u"[photos]\nonline_lookups=allowed\n# note\n[photos]\n  online_lookups = refused\nbase=b\n"_s
        << Consent::Allowed << u"[photos]\n# note\n[photos]\nonline_lookups=allowed\nbase=b\n"_s;
    QTest::newRow("the same key of another section kept")
        << u"[about]\nonline_lookups=refused\n"_s << Consent::Allowed
        << u"[about]\nonline_lookups=refused\n[photos]\nonline_lookups=allowed\n"_s;
    // Unasked is written as an empty value, and the missing final line break is added.
    QTest::newRow("a file without a last line break")
        << u"[photos]\nonline_lookups=refused"_s << Consent::Unasked << u"[photos]\nonline_lookups=\n"_s;
}

void TestSettings::writesTheAnswer()
{
    QFETCH(QString, before);
    QFETCH(Settings::OnlineLookups, answer);
    QFETCH(QString, after);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"config/Verdalis/verdalis.ini"_s);
    if (!before.isNull()) {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        writeFile(path, before.toUtf8());
    }
    // photoBase is read before and after writing, so the answer must leave the file's other values
    // reading the same.
    const Settings settings(path);
    const QString base = settings.photoBase();
    QString error;
    QVERIFY2(settings.setOnlineLookups(answer, &error), qPrintable(error));
    QCOMPARE(QString::fromUtf8(readAll(path)), after);
    QCOMPARE(settings.onlineLookups(), answer);
    QCOMPARE(settings.photoBase(), base);
}

// Spaces around "=" are allowed, any value but allowed or refused reads as Unasked, and the last
// line decides.
void TestSettings::readsTheAnswer_data()
{
    using Consent = Settings::OnlineLookups;
    QTest::addColumn<QString>("text");
    QTest::addColumn<Consent>("expected");
    QTest::newRow("not set") << u"[photos]\nbase=b\n"_s << Consent::Unasked;
    QTest::newRow("allowed") << u"[photos]\nonline_lookups = allowed\n"_s << Consent::Allowed;
    QTest::newRow("refused") << u"[photos]\nonline_lookups=refused\n"_s << Consent::Refused;
    QTest::newRow("anything else is no answer") << u"[photos]\nonline_lookups=yes\n"_s << Consent::Unasked;
    QTest::newRow("the last line decides")
        << u"[photos]\nonline_lookups=allowed\nonline_lookups=refused\n"_s << Consent::Refused;
}

void TestSettings::readsTheAnswer()
{
    QFETCH(QString, text);
    QFETCH(Settings::OnlineLookups, expected);
    QTemporaryDir dir;
    writeFile(dir.filePath(u"verdalis.ini"_s), text.toUtf8());
    QCOMPARE(Settings(dir.filePath(u"verdalis.ini"_s)).onlineLookups(), expected);
}

// The call must fail with the path in native separators in its error, and nothing is read back
// afterwards.
void TestSettings::unwritableFile()
{
    // A file where its folder should be: no user, root included, can write there.
    QTemporaryDir dir;
    writeFile(dir.filePath(u"config"_s), "x");
    const QString path = dir.filePath(u"config/verdalis.ini"_s);
    QString error;
    QVERIFY(!Settings(path).setOnlineLookups(Settings::OnlineLookups::Allowed, &error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
    QCOMPARE(Settings(path).onlineLookups(), Settings::OnlineLookups::Unasked);
}

// An unset iNaturalist address reads as a null string, while an unset Commons address falls back
// to the public Commons API; set addresses are read without their surrounding spaces.
void TestSettings::servicesAddresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("inaturalist");
    QTest::addColumn<QString>("commons");
    QTest::newRow("not set: the services' own")
        << u"[photos]\nbase=b\n"_s << QString() << u"https://commons.wikimedia.org/w/api.php"_s;
    QTest::newRow("stand-ins") << u"[photos]\ninaturalist_api = http://127.0.0.1:1/v1\n"
                                  u"commons_api = http://127.0.0.1:2/w/api.php\n"_s
                               << u"http://127.0.0.1:1/v1"_s << u"http://127.0.0.1:2/w/api.php"_s;
}

void TestSettings::servicesAddresses()
{
    QFETCH(QString, text);
    QFETCH(QString, inaturalist);
    QFETCH(QString, commons);
    QTemporaryDir dir;
    writeFile(dir.filePath(u"verdalis.ini"_s), text.toUtf8());
    const Settings settings(dir.filePath(u"verdalis.ini"_s));
    QCOMPARE(settings.inaturalistApi(), inaturalist);
    QCOMPARE(settings.commonsApi(), commons);
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
