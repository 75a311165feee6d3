// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ProgressLine.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

// What a long run of verdalis-photos shows on a terminal as it goes.
class ProgressLineTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void text_data()
    {
        QTest::addColumn<qint64>("done");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing done yet: no rate") << 0LL << 10LL << 900LL << QString() << u"0/10 株"_s;
        QTest::newRow("halfway") << 5LL << 10LL << 5000LL << QString()
                                 << u"5/10 株 · 每秒 1.0 株 · 约剩 5 秒"_s;
        QTest::newRow("with a note") << 30LL << 100LL << 2000LL << u"新照片 12"_s
                                     << u"30/100 株 · 每秒 15 株 · 约剩 5 秒 · 新照片 12"_s;
        QTest::newRow("minutes") << 1LL << 100LL << 2000LL << QString()
                                 << u"1/100 株 · 每秒 0.5 株 · 约剩 3 分 18 秒"_s;
        QTest::newRow("hours") << 1LL << 7200LL << 1000LL << QString()
                               << u"1/7200 株 · 每秒 1.0 株 · 约剩 1 小时 59 分"_s;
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
        QCOMPARE(ProgressLine::text(done, total, elapsedMs, u"株"_s, note), expected);
    }

    // Off a terminal nothing is drawn: the run ends with its summary line alone.
    void silentOffATerminal()
    {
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

QTEST_GUILESS_MAIN(ProgressLineTest)
#include "tst_progressline.moc"
