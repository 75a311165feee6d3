// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The CSV reader of the import: RFC 4180's quoting and line ends, what spreadsheet
// programs write that the RFC leaves out, records across the reader's chunks, and
// files that are no CSV.
#include "import/CsvReader.h"

#include <QBuffer>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

using Records = QList<QStringList>;

// Every record of `bytes`, and whether reading failed.
Records readAll(const QByteArray& bytes, bool* failed = nullptr, QString* error = nullptr,
                QList<qint64>* lines = nullptr)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    CsvReader reader(&buffer);
    Records records;
    QStringList fields;
    while (reader.next(&fields)) {
        records.append(fields);
        if (lines)
            lines->append(reader.line());
    }
    if (failed)
        *failed = reader.failed();
    if (error)
        *error = reader.errorString();
    return records;
}

// A device that gives `bytes` and then fails, as a disk or a broken archive does.
class FailingDevice final : public QIODevice
{
public:
    explicit FailingDevice(const QByteArray& bytes) : m_bytes(bytes)
    {
        open(QIODevice::ReadOnly);
        setErrorString(u"input/output error"_s);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (m_bytes.isEmpty())
            return -1;
        const qint64 count = std::min<qint64>(maxSize, m_bytes.size());
        memcpy(data, m_bytes.constData(), size_t(count));
        m_bytes.remove(0, count);
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
};

} // namespace

class TestCsvReader final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void records_data();
    void records();
    void lineNumbers();
    void acrossChunks_data();
    void acrossChunks();
    void unclosedQuote();
    void readError();
};

void TestCsvReader::records_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Records>("expected");

    QTest::newRow("LF") << "a,b\n1,2\n"_ba << Records{{u"a"_s, u"b"_s}, {u"1"_s, u"2"_s}};
    QTest::newRow("CR LF") << "a,b\r\n1,2\r\n"_ba << Records{{u"a"_s, u"b"_s}, {u"1"_s, u"2"_s}};
    QTest::newRow("CR alone") << "a,b\r1,2\r"_ba << Records{{u"a"_s, u"b"_s}, {u"1"_s, u"2"_s}};
    QTest::newRow("no line end at the end") << "a,b\n1,2"_ba << Records{{u"a"_s, u"b"_s}, {u"1"_s, u"2"_s}};
    QTest::newRow("empty file") << ""_ba << Records{};
    QTest::newRow("comma in quotes") << "\"Hangzhou, China\",x\n"_ba
                                     << Records{{u"Hangzhou, China"_s, u"x"_s}};
    QTest::newRow("LF in quotes") << "\"two\nlines\",x\ny,z\n"_ba
                                  << Records{{u"two\nlines"_s, u"x"_s}, {u"y"_s, u"z"_s}};
    QTest::newRow("CR LF in quotes") << "\"two\r\nlines\",x\r\ny,z\r\n"_ba
                                     << Records{{u"two\r\nlines"_s, u"x"_s}, {u"y"_s, u"z"_s}};
    QTest::newRow("doubled quotes") << "\"The \"\"old\"\" tree\",\"\"\"\"\n"_ba
                                    << Records{{u"The \"old\" tree"_s, u"\""_s}};
    QTest::newRow("empty fields") << ",,\n"_ba << Records{{QString(), QString(), QString()}};
    QTest::newRow("empty field at the end") << "a,\n"_ba << Records{{u"a"_s, QString()}};
    QTest::newRow("quoted empty field") << "\"\",a\n"_ba << Records{{QString(), u"a"_s}};
    QTest::newRow("a quoted empty field alone is a record")
        << "a\n\"\"\nb\n"_ba << Records{{u"a"_s}, {QString()}, {u"b"_s}};
    QTest::newRow("blank lines passed over")
        << "a,b\n\n\r\n1,2\n\n"_ba << Records{{u"a"_s, u"b"_s}, {u"1"_s, u"2"_s}};
    QTest::newRow("spaces kept") << " a , b \n"_ba << Records{{u" a "_s, u" b "_s}};
    QTest::newRow("quote inside an unquoted field")
        << "5\" pot,a\"b\n"_ba << Records{{u"5\" pot"_s, u"a\"b"_s}};
    QTest::newRow("text after the closing quote") << "\"ab\"c,d\n"_ba << Records{{u"abc"_s, u"d"_s}};
    QTest::newRow("byte order mark") << "\xEF\xBB\xBFid,name\n1,x\n"_ba
                                     << Records{{u"id"_s, u"name"_s}, {u"1"_s, u"x"_s}};
    QTest::newRow("byte order mark alone") << "\xEF\xBB\xBF"_ba << Records{};
    QTest::newRow("UTF-8") << "月季花,\"银杏，公孙树\"\n"_ba << Records{{u"月季花"_s, u"银杏，公孙树"_s}};
}

void TestCsvReader::records()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Records, expected);
    bool failed = true;
    QCOMPARE(readAll(bytes, &failed), expected);
    QVERIFY(!failed);
}

// line() is where a record begins: what an error about a record names.
void TestCsvReader::lineNumbers()
{
    QList<qint64> lines;
    const Records records =
        readAll("h1,h2\r\n\"a\r\nb\nc\",d\n\ne,f\rg,\"\n\"\n"_ba, nullptr, nullptr, &lines);
    QCOMPARE(records.size(), 4);
    QCOMPARE(lines, (QList<qint64>{1, 2, 6, 7}));
}

// The reader takes its input 64 KiB at a time: a record, a quoted field or a CR LF
// split between two reads is read as one.
void TestCsvReader::acrossChunks_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Records>("expected");

    const qsizetype chunk = 64 * 1024;
    const QByteArray filler(chunk - 3, 'x');
    // "x…x,1\r" ends the first chunk, "\n" starts the second.
    QTest::newRow("CR LF split") << filler + ",1\r\n2,3\n"
                                 << Records{{QString::fromLatin1(filler), u"1"_s}, {u"2"_s, u"3"_s}};
    // A doubled quote whose halves fall in two chunks.
    const QByteArray before(chunk - 2, 'y');
    QTest::newRow("doubled quote split") << "\"" + before + "\"\"z\",w\n"
                                         << Records{{QString::fromLatin1(before) + u"\"z"_s, u"w"_s}};
    // A UTF-8 character whose bytes fall in two chunks.
    const QByteArray bytes = QByteArray(chunk - 1, 'q') + "花,x\n";
    QTest::newRow("UTF-8 character split")
        << bytes << Records{{QString(QString(chunk - 1, u'q') + u"花"_s), u"x"_s}};
    // A field longer than several chunks, with commas and line ends in it.
    QByteArray big;
    for (int i = 0; i < 20000; ++i)
        big += "a, b\r\n";
    QTest::newRow("field of many chunks")
        << "1,\"" + big + "\",2\n3,4\n"
        << Records{{u"1"_s, QString::fromLatin1(big), u"2"_s}, {u"3"_s, u"4"_s}};
}

void TestCsvReader::acrossChunks()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Records, expected);
    bool failed = true;
    QCOMPARE(readAll(bytes, &failed), expected);
    QVERIFY(!failed);
}

void TestCsvReader::unclosedQuote()
{
    bool failed = false;
    QString error;
    const Records records = readAll("a,b\n1,2\n3,\"never\nends\n"_ba, &failed, &error);
    QCOMPARE(records, (Records{{u"a"_s, u"b"_s}, {u"1"_s, u"2"_s}}));
    QVERIFY(failed);
    QVERIFY2(error.contains(u"第 3 行"_s), qPrintable(error));
    QVERIFY2(error.contains(u"引号"_s), qPrintable(error));
}

void TestCsvReader::readError()
{
    FailingDevice device("a,b\n1,2\n3,"_ba);
    CsvReader reader(&device);
    QStringList fields;
    QVERIFY(reader.next(&fields));
    QVERIFY(reader.next(&fields));
    QCOMPARE(fields, (QStringList{u"1"_s, u"2"_s}));
    QVERIFY(!reader.next(&fields));
    QVERIFY(reader.failed());
    QVERIFY2(reader.errorString().contains(u"input/output error"_s), qPrintable(reader.errorString()));
    QVERIFY(!reader.next(&fields));
}

QTEST_GUILESS_MAIN(TestCsvReader)
#include "tst_csvreader.moc"
