// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ProgressLine.h"
#include "TerminalText.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

// What a long run of verdalis-photos shows on a terminal as it goes.
class ProgressLineTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a count, a total and the elapsed time with the exact line expected. The rate
    // is the count over elapsed seconds, and the estimate is what is left at that rate: 5 of 10 in
    // 5000 ms gives 1.0 a second and 5 seconds left.
    void text_data()
    {
        QTest::addColumn<qint64>("done");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("expected");
        // With nothing done there is no rate yet, so even after 900 ms the line stops at the
        // count.
        QTest::newRow("nothing done yet: no rate") << 0LL << 10LL << 900LL << QString() << u"0/10 株"_s;
        QTest::newRow("halfway") << 5LL << 10LL << 5000LL << QString()
                                 << u"5/10 株 · 每秒 1.0 株 · 约剩 5 秒"_s;
        // 30 in 2 s is 15 a second, shown without a decimal while 1.0 and 0.5 keep one. The 70
        // left take about 4.7 seconds, shown as 5, and the note goes last.
        QTest::newRow("with a note") << 30LL << 100LL << 2000LL << u"新照片 12"_s
                                     << u"30/100 株 · 每秒 15 株 · 约剩 5 秒 · 新照片 12"_s;
        // 1 in 2 s is 0.5 a second, so the 99 left take 198 seconds, shown as 3 minutes 18
        // seconds.
        QTest::newRow("minutes") << 1LL << 100LL << 2000LL << QString()
                                 << u"1/100 株 · 每秒 0.5 株 · 约剩 3 分 18 秒"_s;
        // 7199 left at 1 a second is 1 hour 59 minutes 59 seconds; once hours are shown, seconds
        // are dropped.
        QTest::newRow("hours") << 1LL << 7200LL << 1000LL << QString()
                               << u"1/7200 株 · 每秒 1.0 株 · 约剩 1 小时 59 分"_s;
        // A finished run still shows its rate, with 0 seconds left.
        QTest::newRow("done") << 10LL << 10LL << 4000LL << QString()
                              << u"10/10 株 · 每秒 2.5 株 · 约剩 0 秒"_s;
    }
    void text()
    {
        QFETCH(qint64, done);
        QFETCH(qint64, total);
        QFETCH(qint64, elapsedMs);
        QFETCH(QString, note);
        QFETCH(QString, expected);
        // The unit is passed in, so one line format serves plants, photos and files alike.
        QCOMPARE(ProgressLine::text(done, total, elapsedMs, u"株"_s, note), expected);
    }

    // A line of Chinese takes two columns a character: clearing it blanks them all.
    void clearsEveryColumn()
    {
        // A temporary file stands in as the stream, and true makes the line draw even though it is
        // not a terminal.
        std::FILE* stream = std::tmpfile();
        QVERIFY(stream);
        ProgressLine line(stream, true, 3, u"张"_s);
        line.update(0, u"新照片 12"_s);
        line.finish();
        // ftell gives how many bytes were written, so the buffer is sized to read them all back
        // after rewinding.
        QByteArray written(std::ftell(stream), '\0');
        std::rewind(stream);
        QCOMPARE(std::fread(written.data(), 1, std::size_t(written.size()), stream),
                 std::size_t(written.size()));
        std::fclose(stream);
        // The drawn line takes 18 columns: "0/3 " 4, 张 2, " · " 3, 新照片 6 and " 12" 3. finish
        // writes as many spaces between carriage returns.
        QCOMPARE(QString::fromLocal8Bit(written), u"\r0/3 张 · 新照片 12\r"_s + QString(18, u' ') + u'\r');
    }

    // Columns are counted by code point and character width, not by UTF-16 unit.
    void columns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("columns");
        QTest::newRow("latin") << u"iNaturalist"_s << 11;
        QTest::newRow("chinese") << u"自己的照片"_s << 10;
        QTest::newRow("fullwidth brackets") << u"（未注明）"_s << 10;
        // A combining accent and a zero-width space take no column of their own.
        QTest::newRow("a combining accent") << u"e\u0301"_s << 1;
        QTest::newRow("a zero-width space") << u"a\u200Bb"_s << 2;
        // U+20000 is one character in two UTF-16 units and takes two columns; with the a that
        // makes 3.
        QTest::newRow("beyond the basic plane") << QString::fromUcs4(U"\U00020000a") << 3;
    }
    void columns()
    {
        QFETCH(QString, text);
        QFETCH(int, columns);
        QCOMPARE(TerminalText::columns(text), columns);
    }

    // Control characters come out as backslash escapes, so a name can neither start a new line,
    // clear the screen nor reverse the text after it.
    void escapedControls_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << u"月季花 Rosa"_s << u"月季花 Rosa"_s;
        QTest::newRow("line breaks and tabs") << u"a\nb\r\tc"_s << u"a\\nb\\r\\tc"_s;
        QTest::newRow("a terminal's escape") << u"\x1b[2J"_s << u"\\x1b[2J"_s;
        QTest::newRow("a line separator") << u"a\u2028b"_s << u"a\\u2028b"_s;
        QTest::newRow("a right-to-left override") << u"a\u202Eb"_s << u"a\\u202eb"_s;
        // A backslash is doubled, so a real backslash-n in a name stays distinct from an escaped
        // line break.
        QTest::newRow("a backslash") << u"a\\nb"_s << u"a\\\\nb"_s;
    }
    void escapedControls()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(TerminalText::escapedControls(text), escaped);
    }

    // Off a terminal nothing is drawn: the run ends with its summary line alone.
    void silentOffATerminal()
    {
        // With false, nothing reaches the stream, not even from finish, so ftell stays at 0.
        std::FILE* stream = std::tmpfile();
        QVERIFY(stream);
        ProgressLine line(stream, false, 3, u"张"_s);
        line.update(1);
        line.update(3);
        line.finish();
        QCOMPARE(std::ftell(stream), 0L);
        std::fclose(stream);
    }
};

// The tests run under a core application object, with no GUI.
QTEST_GUILESS_MAIN(ProgressLineTest)
#include "tst_progressline.moc"
