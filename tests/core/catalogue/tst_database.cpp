// Result sets over a real catalogue file: walking, finding, adding, editing and
// deleting rows, as the lookups and the search history use them.
#include "catalogue/Recordset.h"
#include "support/Files.h"
#include "support/TestCatalogue.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestDatabase final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void walkAndMoveFirst();
    void emptyResultIsAtEndAtOnce();
    void findAddAndEdit();
    void findWithQuoteIsData();
    void findComparesUnderTheCollation();
    void deleteWhileWalking_data();
    void deleteWhileWalking();
    void readOnlyStatementsCannotChange();
    void sharedOpenSeesTheOtherCopysWrites();
    void openFailures_data();
    void openFailures();

private:
    QStringList keywords();

    std::unique_ptr<QTemporaryDir> m_dir;
    Database m_db;
};

void TestDatabase::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QString error;
    QVERIFY2(createTestCatalogue(m_dir->filePath(u"db.dat"_s),
                                 {{u"莲"_s, u"睡莲科"_s, u"花"_s, u"2006/5/10/1.jpg"_s},
                                  {u"油松"_s, u"松科"_s, u"枝叶"_s, u"2006/5/10/2.jpg"_s},
                                  {u"莲"_s, u"睡莲科"_s, u""_s, u"2006/5/10/3.jpg"_s}},
                                 &m_db, &error),
             qPrintable(error));
    const QString time = u"2008-03-28 12:00:%1"_s;
    for (int i = 0; i < 3; ++i)
        QVERIFY(m_db.execute(
            {u"insert into 搜索历史 values (?, ?)"_s, {QString(u"花草树"_s.at(i)), time.arg(10 + i)}}));
}

void TestDatabase::cleanup()
{
    m_db.close();
    m_dir.reset();
}

QStringList TestDatabase::keywords()
{
    QStringList out;
    auto rs = m_db.OpenRecordset({u"select * from 搜索历史 order by 时间 desc"_s, {}});
    for (; rs && !rs->Eof(); rs->MoveNext())
        out << rs->Fields(0).Value().toString();
    return out;
}

void TestDatabase::walkAndMoveFirst()
{
    auto rs = m_db.OpenRecordset({u"select * from list where 中文名 = ?"_s, {u"莲"_s}});
    QVERIFY(rs);
    QCOMPARE(rs->fieldNames(), (QStringList{u"中文名"_s, u"科名"_s, u"照片内容"_s, u"URL"_s}));
    QStringList paths;
    while (!rs->Eof()) {
        QCOMPARE(rs->Fields(1).Value().toString(), u"睡莲科"_s);
        paths << rs->Fields(3).Value().toString();
        QVERIFY(rs->MoveNext());
    }
    QCOMPARE(paths, (QStringList{u"2006/5/10/1.jpg"_s, u"2006/5/10/3.jpg"_s}));
    QVERIFY(!rs->MoveNext()); // past the end is an error, not a wrap-around
    QVERIFY(rs->MoveFirst());
    QCOMPARE(rs->Fields(2).Value().toString(), u"花"_s);
    QVERIFY(!rs->Fields(4).Value().isValid());
}

void TestDatabase::emptyResultIsAtEndAtOnce()
{
    auto rs = m_db.OpenRecordset({u"select * from list where 中文名 = ?"_s, {u""_s}});
    QVERIFY(rs);
    QVERIFY(rs->Eof());
    QVERIFY(!rs->Fields(0).Value().isValid());
}

void TestDatabase::findAddAndEdit()
{
    auto rs = m_db.OpenRecordset(u"搜索历史"_s, RecordsetType::Dynaset);
    QVERIFY(rs);
    QVERIFY(rs->FindFirst({u"关键字 = ?"_s, {u"菊"_s}}));
    QVERIFY(rs->NoMatch());
    const QDateTime now = QDateTime::currentDateTime();
    QVERIFY(rs->AddNew());
    QVERIFY(rs->Fields(0).setValue(u"菊"_s));
    QVERIFY(rs->Fields(1).setValue(now));
    QVERIFY(rs->Update());
    QCOMPARE(keywords(), (QStringList{u"菊"_s, u"树"_s, u"草"_s, u"花"_s}));

    QVERIFY(rs->FindFirst({u"关键字 = ?"_s, {u"草"_s}}));
    QVERIFY(!rs->NoMatch());
    QCOMPARE(rs->Fields(0).Value().toString(), u"草"_s);
    QCOMPARE(rs->Fields(1).Value().toDateTime(), QDateTime(QDate(2008, 3, 28), QTime(12, 0, 11)));
    QVERIFY(rs->Edit());
    QVERIFY(rs->Fields(1).setValue(now.addSecs(60)));
    QVERIFY(rs->Update());
    QCOMPARE(keywords(), (QStringList{u"草"_s, u"菊"_s, u"树"_s, u"花"_s}));
    // The current row reads as stored, and the walk goes on after it in stored order.
    QCOMPARE(rs->Fields(1).Value().toDateTime().toString(u"HH:mm:ss"), now.addSecs(60).toString(u"HH:mm:ss"));
    QVERIFY(rs->MoveNext());
    QCOMPARE(rs->Fields(0).Value().toString(), u"树"_s);

    // A value written outside AddNew/Edit is refused rather than lost silently.
    QVERIFY(!rs->Fields(0).setValue(u"x"_s));
    QVERIFY(!rs->Update());
}

void TestDatabase::findWithQuoteIsData()
{
    auto rs = m_db.OpenRecordset(u"搜索历史"_s, RecordsetType::Dynaset);
    QVERIFY(rs);
    QVERIFY(rs->FindFirst({u"关键字 = ?"_s, {u"花' or 关键字 = '草"_s}}));
    QVERIFY(rs->NoMatch());
    QVERIFY(rs->AddNew());
    QVERIFY(rs->Fields(0).setValue(u"花' or 关键字 = '草"_s));
    QVERIFY(rs->Update());
    QCOMPARE(keywords().size(), 4);
    QVERIFY(rs->FindFirst({u"关键字 = ?"_s, {u"花' or 关键字 = '草"_s}}));
    QVERIFY(!rs->NoMatch());
}

void TestDatabase::findComparesUnderTheCollation()
{
    QVERIFY(m_db.execute({u"insert into 搜索历史 values ('abc', '2008-03-28 12:30:00')"_s, {}}));
    auto rs = m_db.OpenRecordset(u"搜索历史"_s, RecordsetType::Dynaset);
    QVERIFY(rs->FindFirst({u"关键字 = ?"_s, {u"ＡＢＣ"_s}}));
    QVERIFY(!rs->NoMatch());
    QCOMPARE(rs->Fields(0).Value().toString(), u"abc"_s);
}

void TestDatabase::deleteWhileWalking_data()
{
    QTest::addColumn<bool>("wholeTable");
    QTest::newRow("ordered statement") << false;
    QTest::newRow("whole table") << true;
}

void TestDatabase::deleteWhileWalking()
{
    QFETCH(bool, wholeTable);
    auto rs = wholeTable ? m_db.OpenRecordset(u"搜索历史"_s, RecordsetType::Dynaset)
                         : m_db.OpenRecordset({u"select * from 搜索历史 order by 时间 desc"_s, {}});
    QVERIFY(rs);
    int deleted = 0;
    while (!rs->Eof()) {
        QVERIFY(rs->Delete());
        QVERIFY(!rs->Delete()); // the row is gone already
        ++deleted;
        rs->MoveNext();
    }
    QCOMPARE(deleted, 3);
    QCOMPARE(keywords(), QStringList{});
}

void TestDatabase::readOnlyStatementsCannotChange()
{
    auto rs = m_db.OpenRecordset({u"select 中文名 from list"_s, {}});
    QVERIFY(rs);
    QString error;
    QVERIFY(!rs->Delete(&error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!rs->Edit());
    QVERIFY(!rs->FindFirst({u"中文名 = ?"_s, {u"莲"_s}}));
}

void TestDatabase::sharedOpenSeesTheOtherCopysWrites()
{
    Database second;
    QString error;
    QVERIFY2(second.OpenDatabase(m_dir->filePath(u"db.dat"_s), false, false, u";pwd=x"_s, &error),
             qPrintable(error));
    auto rs = second.OpenRecordset(u"搜索历史"_s, RecordsetType::Dynaset);
    QVERIFY(rs->AddNew());
    QVERIFY(rs->Fields(0).setValue(u"木"_s));
    QVERIFY(rs->Fields(1).setValue(QDateTime::currentDateTime()));
    QVERIFY2(rs->Update(&error), qPrintable(error));
    QCOMPARE(keywords().first(), u"木"_s);
}

void TestDatabase::openFailures_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not a database") << QByteArray("just some text, not a database at all\n").repeated(200)
                                    << true << u"不是数据库"_s;
    QTest::newRow("no tables") << QByteArray() << true << u"缺少数据表“list”"_s;
}

void TestDatabase::openFailures()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, opens);
    QFETCH(QString, reason);
    const QString path = m_dir->filePath(u"other.dat"_s);
    QVERIFY(writeFile(path, content));
    Database db;
    QString error;
    QCOMPARE(db.OpenDatabase(path, false, false, QString(), &error), opens);
    QVERIFY(!db.checkCatalogue(Database::Check::Quick, &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
