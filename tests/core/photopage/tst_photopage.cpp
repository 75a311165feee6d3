// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The photo page's text and the family drill-down, on a small real catalogue.
#include "catalogue/ResultSet.h"
#include "photopage/PhotoPage.h"
#include "support/TestCatalogue.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString base = u"http://photos.example/commons/"_s;

// 莲's rows are apart from one another, 睡莲 holds 莲, and stored order is not
// pinyin order (白睡莲 would sort first).
const QList<ListRow> fixtureRows = {
    {u"莲"_s, u"睡莲科"_s, u"花"_s, u"a/lotus.jpg"_s},
    {u"睡莲"_s, u"睡莲科"_s, u"叶"_s, u"b/lily.jpg"_s},
    {u"莲"_s, u"睡莲科"_s, u""_s, u"https://elsewhere.example/lotus-2.jpg"_s},
    {u"白睡莲"_s, u"睡莲科"_s, u""_s, u"c/white.jpg"_s},
    {u"莲"_s, u"睡莲科"_s, u"果"_s, u""_s},
    {u"睡莲"_s, u"睡莲科"_s, u"花"_s, u"b/lily-2.jpg"_s},
    {u"菊花"_s, u"菊科"_s, u"暂无照片"_s, u""_s},
};

} // namespace

class TestPhotoPage final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void block_data();
    void block();
    void attribution_data();
    void attribution();
    void pageOfAPlant();
    void plantWithoutRows_data();
    void plantWithoutRows();
    void failedStatementKeepsTheResultSet();
    void plantsOfFamily_data();
    void plantsOfFamily();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Database> m_db;
};

void TestPhotoPage::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_db = std::make_unique<Database>();
    QString error;
    QVERIFY2(createTestCatalogue(m_dir->filePath(u"db.dat"_s), fixtureRows, m_db.get(), &error),
             qPrintable(error));
    QVERIFY(m_db->execute({u"insert into photo_sources values (?, ?, ?, ?, ?, ?)"_s,
                           {u"a/lotus.jpg"_s, base, u"CC BY-SA 3.0"_s, u"Jane <Doe>"_s,
                            u"Wikimedia Commons"_s, u"Nelumbo nucifera"_s}}));
    // Known licence but neither author nor source: no credit to give.
    QVERIFY(m_db->execute(
        {u"insert into photo_sources values (?, ?, ?, ?, ?, ?)"_s,
         {u"https://elsewhere.example/lotus-2.jpg"_s, QString(), u"PD"_s, QString(), QString(), QString()}}));
}

void TestPhotoPage::cleanup()
{
    m_db.reset();
    m_dir.reset();
}

void TestPhotoPage::block_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain row") << u"花"_s << u"0/04/Acacia.jpg"_s << QString()
                               << u"<p>&lt;花&gt;</p>\r\n"
                                  "<P><img src=\"http://photos.example/commons/0/04/Acacia.jpg\"></P>\r\n"
                                  "<p>&nbsp;</p>\r\n"_s;
    QTest::newRow("empty caption") << QString() << u"x.jpg"_s << QString()
                                   << u"<p>&lt;&gt;</p>\r\n"
                                      "<P><img src=\"http://photos.example/commons/x.jpg\"></P>\r\n"
                                      "<p>&nbsp;</p>\r\n"_s;
    QTest::newRow("empty path: no image") << u"暂无照片"_s << QString() << u"PD · Commons"_s
                                          << u"<p>&lt;暂无照片&gt;</p>\r\n<p>&nbsp;</p>\r\n"_s;
    QTest::newRow("http address as it stands")
        << u"叶"_s << u"http://a.example/1.jpg"_s << QString()
        << u"<p>&lt;叶&gt;</p>\r\n<P><img src=\"http://a.example/1.jpg\"></P>\r\n<p>&nbsp;</p>\r\n"_s;
    QTest::newRow("https address, any letter case")
        << u"叶"_s << u"HTTPS://a.example/1.jpg"_s << QString()
        << u"<p>&lt;叶&gt;</p>\r\n<P><img src=\"HTTPS://a.example/1.jpg\"></P>\r\n<p>&nbsp;</p>\r\n"_s;
    QTest::newRow("file address as it stands")
        << u"叶"_s << u"file:///srv/1.jpg"_s << QString()
        << u"<p>&lt;叶&gt;</p>\r\n<P><img src=\"file:///srv/1.jpg\"></P>\r\n<p>&nbsp;</p>\r\n"_s;
    QTest::newRow("a scheme only inside the path is relative")
        << u"叶"_s << u"x/http://1.jpg"_s << QString()
        << u"<p>&lt;叶&gt;</p>\r\n<P><img src=\"http://photos.example/commons/x/http://1.jpg\"></P>\r\n"
           "<p>&nbsp;</p>\r\n"_s;
    QTest::newRow("markup and quotes show as text")
        << u"<script>alert(\"花\")</script> & 'x'"_s << u"a\" onerror=\"alert(1)&b=<c>.jpg"_s << QString()
        << u"<p>&lt;&lt;script&gt;alert(&quot;花&quot;)&lt;/script&gt; &amp; 'x'&gt;</p>\r\n"
           "<P><img src=\"http://photos.example/commons/a&quot; onerror=&quot;alert(1)&amp;b=&lt;c&gt;.jpg\">"
           "</P>\r\n<p>&nbsp;</p>\r\n"_s;
    QTest::newRow("attribution title, escaped")
        << u"花"_s << u"1.jpg"_s << u"CC BY-SA 3.0 · \"Jane\" <Doe> · Wikimedia Commons"_s
        << u"<p>&lt;花&gt;</p>\r\n<P><img src=\"http://photos.example/commons/1.jpg\" "
           "title=\"CC BY-SA 3.0 · &quot;Jane&quot; &lt;Doe&gt; · Wikimedia Commons\"></P>\r\n"
           "<p>&nbsp;</p>\r\n"_s;
}

void TestPhotoPage::block()
{
    QFETCH(QString, caption);
    QFETCH(QString, path);
    QFETCH(QString, title);
    QFETCH(QString, expected);
    QCOMPARE(PhotoPage::block(caption, path, base, title), expected);
}

void TestPhotoPage::attribution_data()
{
    QTest::addColumn<QString>("licence");
    QTest::addColumn<QString>("author");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");
    QTest::newRow("licence and source")
        << u"CC BY 3.0"_s << QString() << u"Wikimedia Commons"_s << u"CC BY 3.0 · Wikimedia Commons"_s;
    QTest::newRow("author between") << u"CC BY-SA 3.0"_s << u"张三"_s << u"Wikimedia Commons"_s
                                    << u"CC BY-SA 3.0 · 张三 · Wikimedia Commons"_s;
    QTest::newRow("licence and author") << u"PD"_s << u"张三"_s << QString() << u"PD · 张三"_s;
    QTest::newRow("licence alone") << u"PD"_s << QString() << QString() << QString();
    QTest::newRow("no licence") << QString() << u"张三"_s << u"Wikimedia Commons"_s << QString();
}

void TestPhotoPage::attribution()
{
    QFETCH(QString, licence);
    QFETCH(QString, author);
    QFETCH(QString, source);
    QFETCH(QString, expected);
    QCOMPARE(PhotoPage::attribution(licence, author, source), expected);
}

void TestPhotoPage::pageOfAPlant()
{
    std::unique_ptr<ResultSet> plantRows;
    QList<PhotoPage::Row> rows;
    QString error;
    QVERIFY2(PhotoPage::readRows(*m_db, u"莲"_s, &plantRows, &rows, &error), qPrintable(error));
    QVERIFY(plantRows);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(PhotoPage::windowTitle(u"莲"_s, rows), u"莲-睡莲科"_s);

    QString text;
    QVERIFY2(PhotoPage::pageText(*m_db, rows, base, &text, &error), qPrintable(error));
    // Stored order; the credit where the catalogue knows one.
    QCOMPARE(text, u"<p>&lt;花&gt;</p>\r\n"
                   "<P><img src=\"http://photos.example/commons/a/lotus.jpg\" "
                   "title=\"CC BY-SA 3.0 · Jane &lt;Doe&gt; · Wikimedia Commons\"></P>\r\n"
                   "<p>&nbsp;</p>\r\n"
                   "<p>&lt;&gt;</p>\r\n"
                   "<P><img src=\"https://elsewhere.example/lotus-2.jpg\"></P>\r\n"
                   "<p>&nbsp;</p>\r\n"
                   "<p>&lt;果&gt;</p>\r\n"
                   "<p>&nbsp;</p>\r\n"_s);
}

void TestPhotoPage::plantWithoutRows_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::newRow("unknown name") << u"名"_s << u"名-"_s;
    QTest::newRow("empty name") << QString() << u"-"_s;
    QTest::newRow("a quote is part of the name") << u"莲'"_s << u"莲'-"_s;
}

void TestPhotoPage::plantWithoutRows()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    std::unique_ptr<ResultSet> plantRows;
    QList<PhotoPage::Row> rows{{u"x"_s, u"x"_s, u"x"_s, u"x"_s}};
    QVERIFY(PhotoPage::readRows(*m_db, name, &plantRows, &rows));
    QVERIFY(rows.isEmpty());
    QVERIFY(plantRows && plantRows->atEnd());
    QCOMPARE(PhotoPage::windowTitle(name, rows), title);
    QString text = u"x"_s;
    QVERIFY(PhotoPage::pageText(*m_db, rows, base, &text));
    QCOMPARE(text, QString());
}

void TestPhotoPage::failedStatementKeepsTheResultSet()
{
    QVERIFY(m_db->execute({u"drop table list"_s, {}}));
    std::unique_ptr<ResultSet> plantRows = m_db->query({u"select * from photo_sources"_s, {}});
    QVERIFY(plantRows);
    const ResultSet* before = plantRows.get();
    QList<PhotoPage::Row> rows;
    QStringList names;
    QString error;
    QVERIFY(!PhotoPage::readRows(*m_db, u"莲"_s, &plantRows, &rows, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!PhotoPage::plantsOfFamily(*m_db, u"睡莲科"_s, &plantRows, &names));
    QCOMPARE(plantRows.get(), before);
    QVERIFY(rows.isEmpty() && names.isEmpty());
}

void TestPhotoPage::plantsOfFamily_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("stored order, each once, names inside names kept")
        << u"睡莲科"_s << QStringList{u"莲"_s, u"睡莲"_s, u"白睡莲"_s};
    QTest::newRow("whole family names only") << u"莲科"_s << QStringList{};
    QTest::newRow("the summary item names no family") << u"==共有2科=="_s << QStringList{};
}

void TestPhotoPage::plantsOfFamily()
{
    QFETCH(QString, family);
    QFETCH(QStringList, names);
    std::unique_ptr<ResultSet> plantRows;
    QStringList listed{u"x"_s};
    QString error;
    QVERIFY2(PhotoPage::plantsOfFamily(*m_db, family, &plantRows, &listed, &error), qPrintable(error));
    QCOMPARE(listed, names);
    QVERIFY(plantRows && plantRows->atEnd());
}

QTEST_GUILESS_MAIN(TestPhotoPage)
#include "tst_photopage.moc"
