// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// verdalis-photos with Wikimedia Commons, as its users run it: the real program as a
// process, on catalogues built for the test, against a local stand-in for Commons.
#include "CommonsServer.h"
#include "PhotoToolProcess.h"
#include "core/catalogue/Database.h"
#include "support/BuiltCatalogue.h"
#include "support/TestCatalogue.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using PhotoToolProcess::Run;

// Each test builds a catalogue of its own in m_home and runs the real program on it against
// m_commons. m_commons listens once for the whole case and keeps counting requests across runs, so
// a second run in one test is judged by counts taken before it.
class CommonsCommandsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // Set by build() and used by run() and rows(), so each test calls build() first.
    QString m_catalogue;
    CommonsServer m_commons;

    // Three plants; 银杏 with a photo the program carries from Commons, its author
    // unknown.
    void build()
    {
        // Named after the test function, e.g. fetchFromCommons.dat, so the tests sharing m_home
        // keep apart.
        m_catalogue = m_home.filePath(QString::fromLatin1(QTest::currentTestFunction()) + u".dat"_s);
        QString error;
        // 银杏's bundled photo is the path 0/04/Ginkgo_leaf_%28autumn%29.jpg under the Commons
        // upload base, with an empty author. creditsFromCommons expects it asked as File:Ginkgo
        // leaf (autumn).jpg: underscores become spaces and the escapes are undone.
        QVERIFY2(BuiltCatalogue::build(
                     m_catalogue,
                     {BuiltCatalogue::plant(u"1"_s, u"月季花"_s, u"Rosa chinensis"_s, u"蔷薇科"_s),
                      BuiltCatalogue::plant(u"2"_s, u"银杏"_s, u"Ginkgo biloba"_s, u"银杏科"_s),
                      BuiltCatalogue::plant(u"3"_s, u"桂花"_s, u"Osmanthus fragrans"_s, u"木樨科"_s)},
                     {{u"银杏"_s, u"银杏科"_s, QString(), u"0/04/Ginkgo_leaf_%28autumn%29.jpg"_s,
                       u"https://upload.wikimedia.org/wikipedia/commons/"_s, u"CC BY 3.0"_s, QString(),
                       u"Ginkgo biloba"_s}},
                     &error),
                 qPrintable(error));
    }

    // The catalogue goes after the caller's arguments.
    Run run(const QStringList& arguments)
    {
        return PhotoToolProcess::run(m_home, arguments + QStringList{u"--catalogue"_s, m_catalogue});
    }

    // Each row is one string, its columns joined by '|'. A catalogue that will not open gives the
    // single row "cannot open", so the comparison that follows fails and shows why.
    QStringList rows(const QString& sql, const QVariantList& values = {})
    {
        Database db;
        if (!db.open(m_catalogue, Database::OpenMode::ReadOnly))
            return {u"cannot open"_s};
        return rowsOf(db, sql, values);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Listened once; every test registers its answers on this one server.
        QVERIFY(m_commons.listen());
    }

    // Each row is a command line refused with exit code 2, the offending option named: a source
    // other than commons, an --api that is no http address, and one --api for both sources of
    // --from all.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("says");
        QTest::newRow("credits of another source")
            << QStringList{u"credits"_s, u"--from"_s, u"flickr"_s} << u"--from commons"_s;
        QTest::newRow("credits from an address of no server")
            << QStringList{u"credits"_s, u"--api"_s, u"file:///etc"_s} << u"--api"_s;
        QTest::newRow("one server for both sources")
            << QStringList{u"fetch"_s, u"--from"_s, u"all"_s, u"--api"_s, u"http://127.0.0.1:9/"_s}
            << u"--api"_s;
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, says);
        // Run without --catalogue; the expected refusal needs none.
        const Run done = PhotoToolProcess::run(m_home, arguments);
        QCOMPARE(done.exitCode, 2);
        QVERIFY2(done.err.contains(says), qPrintable(done.err));
    }

    // Photos of a category taken with their credits, Commons' lag waited out; a plant
    // without a category is one Commons lacks, and a failing one is asked again next
    // run, which asks nothing else: the plants asked are noted under Commons.
    void fetchFromCommons()
    {
        build();
        // A maxlag answer first, then the category: the program waits and asks again, so this
        // category is asked twice.
        m_commons.category(u"Rosa chinensis"_s, {CommonsServer::maxlag("0"),
                                                 CommonsServer::fixture(u"category-rosa-chinensis.json"_s)});
        // An answer without the category: counted as a plant Commons lacks.
        m_commons.category(u"Ginkgo biloba"_s, {CommonsServer::fixture(u"no-category.json"_s)});
        // A 500 counts as an error, and the plant is not noted as asked.
        m_commons.category(u"Osmanthus fragrans"_s, {CommonsServer::json("{}", 500)});
        const QString api = m_commons.api().toString();
        Run done = run({u"fetch"_s, u"--from"_s, u"commons"_s, u"--api"_s, api, u"--per-plant"_s, u"2"_s});
        QVERIFY2(done.exitCode == 0, qPrintable(done.out + done.err));
        QVERIFY2(done.out.contains(u"查询了 3 种植物（Wikimedia Commons 没有其中 1 种，1 种出错"_s),
                 qPrintable(done.out));
        QVERIFY2(done.out.contains(u"加入了 2 张照片"_s), qPrintable(done.out));
        QVERIFY2(done.out.contains(u"1 张照片的许可协议不在接受之列"_s), qPrintable(done.out));
        // The stored address keeps its escapes (%26, %28, %29). The file page undoes the
        // parentheses but keeps %26, e.g. File:Rosa_chinensis_%26_Rosa_gigantea_(drawing).png.
        QCOMPARE(
            rows(u"select l.URL, p.author, p.licence, p.source, p.source_page from list l join photo_sources "
                 u"p on p.URL = l.URL where l.中文名 = '月季花' order by l.rowid"_s),
            (QStringList{u"https://upload.wikimedia.org/wikipedia/commons/3/3a/Rosa_chinensis_flower.jpg|Li "
                         u"Wei|CC BY-SA 4.0|Wikimedia Commons|https://commons.wikimedia.org/wiki/"
                         u"File:Rosa_chinensis_flower.jpg"_s,
                         u"https://upload.wikimedia.org/wikipedia/commons/d/d0/"
                         u"Rosa_chinensis_%26_Rosa_gigantea_%28drawing%29.png|Jane & John Doe|PD|Wikimedia "
                         u"Commons|https://commons.wikimedia.org/wiki/"
                         u"File:Rosa_chinensis_%26_Rosa_gigantea_(drawing).png"_s}));
        // The maxlag answer and the retry.
        QCOMPARE(m_commons.categoryRequests(u"Rosa chinensis"_s), 2);
        // Osmanthus fragrans is absent here, which is why the next run asks it again.
        QCOMPARE(rows(u"select source, latin_name from fetch_attempts order by latin_name"_s),
                 (QStringList{u"Wikimedia Commons|Ginkgo biloba"_s, u"Wikimedia Commons|Rosa chinensis"_s}));

        // Taken before the second run, as the server's counts carry over.
        const int osmanthus = m_commons.categoryRequests(u"Osmanthus fragrans"_s);
        done = run({u"fetch"_s, u"--from"_s, u"commons"_s, u"--api"_s, api});
        QVERIFY2(done.exitCode == 0, qPrintable(done.out + done.err));
        QVERIFY2(done.out.contains(u"查询了 1 种植物"_s), qPrintable(done.out));
        // More than before, not exactly one more: its 500 still stands, so retries may add
        // several.
        QVERIFY(m_commons.categoryRequests(u"Osmanthus fragrans"_s) > osmanthus);
        // Still 2: a plant noted as asked is not asked again.
        QCOMPARE(m_commons.categoryRequests(u"Rosa chinensis"_s), 2);
    }

    // The bundled photo's author asked of Commons by its file's title and stored; a
    // second run has nothing left to ask.
    void creditsFromCommons()
    {
        build();
        // The artist comes as HTML, <b>Wang &amp; Li</b>, and must be stored as plain text, Wang &
        // Li.
        m_commons.credits(
            {u"File:Ginkgo leaf (autumn).jpg"_s},
            {CommonsServer::json("{\"batchcomplete\":true,\"query\":{\"pages\":[{\"ns\":6,\"title\":"
                                 "\"File:Ginkgo leaf (autumn).jpg\",\"imageinfo\":[{\"extmetadata\":{"
                                 "\"Artist\":{\"value\":\"<b>Wang &amp; Li</b>\"},\"LicenseShortName\":"
                                 "{\"value\":\"CC BY-SA 3.0\"}}}]}]}}")});
        const QString api = m_commons.api().toString();
        Run done = run({u"credits"_s, u"--from"_s, u"commons"_s, u"--api"_s, api});
        QVERIFY2(done.exitCode == 0, qPrintable(done.out + done.err));
        QVERIFY2(done.out.contains(u"查询了 1 个文件（共 1 个，1 张照片）：1 张照片有了作者。"_s),
                 qPrintable(done.out));
        QCOMPARE(rows(u"select author, licence from photo_sources"_s),
                 QStringList{u"Wang & Li|CC BY-SA 3.0"_s});

        // Without --from, and with the author now stored, nothing is left to ask.
        done = run({u"credits"_s, u"--api"_s, api});
        QCOMPARE(done.exitCode, 0);
        QVERIFY2(done.out.contains(u"目录中没有作者不详的 Wikimedia Commons 照片。"_s), qPrintable(done.out));
    }

    // No network: said once, with the status of its own, and nothing stored.
    void creditsWithoutANetwork()
    {
        build();
        // Listened to for a port, then closed, so its address gets connections refused.
        CommonsServer closed;
        QVERIFY(closed.listen());
        const QString nowhere = closed.api().toString();
        closed.server().close();
        const Run done = run({u"credits"_s, u"--from"_s, u"commons"_s, u"--api"_s, nowhere});
        // 3, a status of its own, apart from 1 and the 2 of a refused command line.
        QCOMPARE(done.exitCode, 3);
        QVERIFY2(done.err.contains(u"没有网络时无法查询作者"_s), qPrintable(done.err));
        // Exactly one line on standard error.
        QCOMPARE(done.err.count(u'\n'), 1);
        QVERIFY2(done.out.isEmpty(), qPrintable(done.out));
        // The single photo row keeps a null author.
        QCOMPARE(rows(u"select author from photo_sources"_s), QStringList{QString()});
    }
};

QTEST_GUILESS_MAIN(CommonsCommandsTest)
#include "tst_commonscommands.moc"
