// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The CSV reader of the import: RFC 4180's quoting and line ends, what spreadsheet
// programs write that the RFC leaves out, records across the reader's chunks, the
// limits on a record and a field, and files that are no CSV.
#include "photos/import/CsvReader.h"

#include <QBuffer>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

using Records = QList<QStringList>;

// Limits the cases below never reach.
constexpr qsizetype unlimited = qsizetype(1) << 40;

// Stands for a record over the limits.
const QStringList tooLong{u"(too long)"_s};

struct Limits
{
    qsizetype record = unlimited;
    qsizetype field = unlimited;
};

// Every record of `bytes`, and whether reading failed.
Records readAll(const QByteArray& bytes, bool* failed = nullptr, QString* error = nullptr,
                QList<qint64>* lines = nullptr, Limits limits = {})
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    CsvReader reader(&buffer, limits.record, limits.field);
    Records records;
    QStringList fields;
    for (CsvReader::Record record; (record = reader.next(&fields)) != CsvReader::Record::End;) {
        records.append(record == CsvReader::Record::TooLong ? tooLong : fields);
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

// `size` bytes made as they are read, never held: `start`, then `repeated` over and
// over, then `end`. Counts what the reader took.
class MadeDevice final : public QIODevice
{
public:
    MadeDevice(const QByteArray& start, const QByteArray& repeated, qint64 size, const QByteArray& end)
        : m_start(start), m_repeated(repeated), m_end(end), m_size(size)
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    qint64 taken() const { return m_taken; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        qint64 count = 0;
        for (; count < maxSize && m_taken < m_size; ++count, ++m_taken) {
            const qint64 endsAt = m_size - m_end.size();
            if (m_taken < m_start.size())
                data[count] = m_start.at(m_taken);
            else if (m_taken >= endsAt)
                data[count] = m_end.at(m_taken - endsAt);
            else
                data[count] = m_repeated.at((m_taken - m_start.size()) % m_repeated.size());
        }
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_start;
    QByteArray m_repeated;
    QByteArray m_end;
    qint64 m_size;
    qint64 m_taken = 0;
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
    void limits_data();
    void limits();
    void endlessLine();
    void endlessQuote();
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

// Records of at most 16 bytes (without their line end), fields of at most 6.
void TestCsvReader::limits_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Records>("expected");
    QTest::addColumn<QList<qint64>>("lines");

    QTest::newRow("field at the limit")
        << "abcdef,x\n"_ba << Records{{u"abcdef"_s, u"x"_s}} << QList<qint64>{1};
    QTest::newRow("field over the limit")
        << "x,abcdefg,y\nb,c\n"_ba << Records{tooLong, {u"b"_s, u"c"_s}} << QList<qint64>{1, 2};
    QTest::newRow("doubled quotes count once in a field")
        << "\"ab\"\"\"\"cd\"\n"_ba << Records{{u"ab\"\"cd"_s}} << QList<qint64>{1};
    QTest::newRow("quoted field over the limit, over lines")
        << "\"ab\ncd\nefg\",x\ny\n"_ba << Records{tooLong, {u"y"_s}} << QList<qint64>{1, 4};
    QTest::newRow("record at the limit, CR LF")
        << "abcde,abcde,abcd\r\nx\r\n"_ba << Records{{u"abcde"_s, u"abcde"_s, u"abcd"_s}, {u"x"_s}}
        << QList<qint64>{1, 2};
    QTest::newRow("record over the limit")
        << "abcde,abcde,abcde\n\nx\n"_ba << Records{tooLong, {u"x"_s}} << QList<qint64>{1, 3};
    QTest::newRow("record over the limit at the end of the file")
        << "x\nabcde,abcde,abcde,"_ba << Records{{u"x"_s}, tooLong} << QList<qint64>{1, 2};
    QTest::newRow("many empty fields")
        << ",,,,,,,,,,,,,,,,,,\nx\n"_ba << Records{tooLong, {u"x"_s}} << QList<qint64>{1, 2};
    QTest::newRow("long records in a row")
        << "abcdefg\nabcdefg\nx"_ba << Records{tooLong, tooLong, {u"x"_s}} << QList<qint64>{1, 2, 3};
}

void TestCsvReader::limits()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Records, expected);
    QFETCH(QList<qint64>, lines);
    bool failed = true;
    QList<qint64> read;
    QCOMPARE(readAll(bytes, &failed, nullptr, &read, {16, 6}), expected);
    QCOMPARE(read, lines);
    QVERIFY(!failed);
}

// A line far longer than the limit is passed over as it comes, and the next one read.
void TestCsvReader::endlessLine()
{
    constexpr qint64 size = 8 * 1024 * 1024;
    MadeDevice device("a,b\n"_ba, "x,y"_ba, size, "\nc,d\n"_ba);
    CsvReader reader(&device, 1024, 64);
    QStringList fields;
    QCOMPARE(reader.next(&fields), CsvReader::Record::Read);
    QCOMPARE(reader.next(&fields), CsvReader::Record::TooLong);
    QVERIFY(fields.isEmpty());
    QCOMPARE(reader.line(), 2);
    QCOMPARE(reader.next(&fields), CsvReader::Record::Read);
    QCOMPARE(fields, (QStringList{u"c"_s, u"d"_s}));
    QCOMPARE(reader.line(), 3);
    QCOMPARE(reader.next(&fields), CsvReader::Record::End);
    QVERIFY(!reader.failed());
}

// A quote that is never closed, or closed only far on, stops the reading once the
// field is over the record's limit: what follows is not read as one field, nor as
// records out of their quoting.
void TestCsvReader::endlessQuote()
{
    constexpr qint64 size = 8 * 1024 * 1024;
    constexpr qsizetype limit = 1024;
    MadeDevice device("a,b\nc,\"d\n"_ba, "e,f\n"_ba, size, "\"\n"_ba);
    CsvReader reader(&device, limit, 64);
    QStringList fields;
    QCOMPARE(reader.next(&fields), CsvReader::Record::Read);
    QCOMPARE(reader.next(&fields), CsvReader::Record::End);
    QVERIFY(reader.failed());
    QVERIFY2(reader.errorString().contains(u"第 2 行"_s), qPrintable(reader.errorString()));
    QVERIFY2(reader.errorString().contains(u"引号"_s), qPrintable(reader.errorString()));
    // Read no further than a chunk past the limit.
    QVERIFY2(device.taken() <= limit + 2 * 64 * 1024, qPrintable(QString::number(device.taken())));
}

void TestCsvReader::readError()
{
    FailingDevice device("a,b\n1,2\n3,"_ba);
    CsvReader reader(&device, unlimited, unlimited);
    QStringList fields;
    QCOMPARE(reader.next(&fields), CsvReader::Record::Read);
    QCOMPARE(reader.next(&fields), CsvReader::Record::Read);
    QCOMPARE(fields, (QStringList{u"1"_s, u"2"_s}));
    QCOMPARE(reader.next(&fields), CsvReader::Record::End);
    QVERIFY(reader.failed());
    QVERIFY2(reader.errorString().contains(u"input/output error"_s), qPrintable(reader.errorString()));
    QCOMPARE(reader.next(&fields), CsvReader::Record::End);
}

QTEST_GUILESS_MAIN(TestCsvReader)
#include "tst_csvreader.moc"
