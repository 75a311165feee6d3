// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The statement dialect of the catalogue: `like` wildcards, `=` and `order by`
// under the Chinese collation, and values that reach SQL only as data.
#include "core/catalogue/ResultSet.h"
#include "support/TestCatalogue.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Fixture for the statement dialect. Every slot queries the one database that initTestCase fills,
// so the nine rows inserted there are the data behind each expected list below.
class TestDialect final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void like_data();
    void like();
    void malformedPattern_data();
    void malformedPattern();
    void longPatternStaysFast();
    void formLike_data();
    void formLike();
    void equality_data();
    void equality();
    void chineseOrder();
    void storedOrderWithoutOrderBy();
    void valuesAreData();
    void rejectedStatements_data();
    void rejectedStatements();

private:
    // Collects column 0 of every row. A rejected statement or a failed step becomes a marker
    // string rather than an abort, so QCOMPARE prints it in its diff.
    QStringList names(const Statement& statement);

    // Declared before m_db, so it is constructed first and destroyed last, and the database file
    // outlives the Database object that uses it.
    QTemporaryDir m_dir;
    Database m_db;
};

// Runs once before all slots. The row order matters: storedOrderWithoutOrderBy needs 大豆 stored
// before 菜豆, and valuesAreData and rejectedStatements count these nine rows.
void TestDialect::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(createTestCatalogue(m_dir.filePath(u"dialect.db"_s),
                                 {{u"菊花"_s, u"菊科"_s, {}, {}},
                                  {u"白兰"_s, u"木兰科"_s, {}, {}},
                                  {u"兰"_s, u"兰科"_s, {}, {}},
                                  {u"阿魏"_s, u"伞形科"_s, {}, {}},
                                  {u"大豆"_s, u"豆科"_s, {}, {}},
                                  {u"Zea"_s, u"禾本科"_s, {}, {}},
                                  {u"菜豆"_s, u"豆科"_s, {}, {}},
                                  {u"apple"_s, u"蔷薇科"_s, {}, {}},
                                  {u"鹅掌楸"_s, u"木兰科"_s, {}, {}}},
                                 &m_db, &error),
             qPrintable(error));
}

// The result set comes back already positioned on its first row, as like() shows by reading
// value(0) without a call to next(). So the loop reads before it steps.
QStringList TestDialect::names(const Statement& statement)
{
    QString error;
    auto rows = m_db.query(statement, &error);
    // A null result means the statement was rejected. A row list can never contain the marker
    // string, so an expected list of names never equals a rejection.
    if (!rows) {
        qWarning() << error;
        return {u"<rejected>"_s};
    }
    QStringList out;
    while (!rows->atEnd()) {
        out << rows->value(0).toString();
        // If a step fails after some rows were read, those rows are kept and the failure text is
        // appended, so a partial read differs from a complete one.
        if (!rows->next(&error))
            return out << u"<failed: "_s + error + u'>';
    }
    return out;
}

// Both operands are bound as values in `select ? like ?`, so each row is text like pattern. The
// rows pin down the dialect: *, ?, # and [lists] instead of % and _, a match against the whole
// value, and case and width ignored.
void TestDialect::like_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("matches");

    QTest::newRow("star: anywhere") << u"野菊花草"_s << u"*花*"_s << true;
    QTest::newRow("star: at the end") << u"菊花"_s << u"*花"_s << true;
    QTest::newRow("star: not at the end") << u"花草"_s << u"*花"_s << false;
    QTest::newRow("star: at the start") << u"花草"_s << u"花*"_s << true;
    QTest::newRow("star: empty run") << u"花"_s << u"*花*"_s << true;
    QTest::newRow("star: matches empty text") << u""_s << u"*"_s << true;
    QTest::newRow("no wildcard: whole value") << u"花"_s << u"花"_s << true;
    QTest::newRow("no wildcard: not a part") << u"菊花"_s << u"花"_s << false;
    QTest::newRow("question: one character") << u"菊花"_s << u"?花"_s << true;
    QTest::newRow("question: not none") << u"花"_s << u"?花"_s << false;
    QTest::newRow("question: not two") << u"野菊花"_s << u"?花"_s << false;
    // # takes a single digit, and the next row shows it also takes a full-width digit.
    QTest::newRow("hash: digit") << u"a5"_s << u"a#"_s << true;
    QTest::newRow("hash: full-width digit") << u"a５"_s << u"a#"_s << true;
    QTest::newRow("hash: not a letter") << u"ab"_s << u"a#"_s << false;
    QTest::newRow("list: member") << u"兰花"_s << u"[菊兰]花"_s << true;
    QTest::newRow("list: not a member") << u"梅花"_s << u"[菊兰]花"_s << false;
    QTest::newRow("negated list: outside") << u"梅花"_s << u"[!菊兰]花"_s << true;
    QTest::newRow("negated list: member") << u"兰花"_s << u"[!菊兰]花"_s << false;
    QTest::newRow("range: inside") << u"bx"_s << u"[a-c]x"_s << true;
    QTest::newRow("range: outside") << u"dx"_s << u"[a-c]x"_s << false;
    QTest::newRow("range: ignores case") << u"Bx"_s << u"[a-c]x"_s << true;
    QTest::newRow("range with others") << u"9"_s << u"[a-c0-9]"_s << true;
    // A hyphen with nothing after it inside a list is taken as itself, not as the start of a
    // range.
    QTest::newRow("hyphen at the end is itself") << u"-"_s << u"[a-]"_s << true;
    QTest::newRow("bracketed star is a star") << u"*花"_s << u"[*]花"_s << true;
    QTest::newRow("bracketed star is no wildcard") << u"菊花"_s << u"[*]花"_s << false;
    QTest::newRow("bracketed question mark") << u"?"_s << u"[?]"_s << true;
    QTest::newRow("bracketed hash") << u"#"_s << u"[#]"_s << true;
    // `[[]` matches one literal opening bracket, then `山/弄]` must match as plain text, and the
    // final star takes 岗.
    QTest::newRow("bracketed opening bracket") << u"[山/弄]岗"_s << u"[[]山/弄]*"_s << true;
    QTest::newRow("closing bracket alone") << u"a]"_s << u"a]"_s << true;
    QTest::newRow("case ignored") << u"ABC"_s << u"abc"_s << true;
    QTest::newRow("width ignored") << u"ＡＢＣ"_s << u"abc"_s << true;
    QTest::newRow("full-width question mark is plain") << u"菊？"_s << u"*？"_s << true;
    QTest::newRow("percent is plain") << u"abc"_s << u"%"_s << false;
    QTest::newRow("underscore is plain") << u"abc"_s << u"a_c"_s << false;
    QTest::newRow("quote in the pattern") << u"it's"_s << u"*'*"_s << true;
    // 李 and 理 share pinyin but still do not match, so the comparison is not by pinyin.
    QTest::newRow("different characters, same pinyin") << u"李"_s << u"理"_s << false;
    // 𠀋 lies outside the BMP and is stored as a surrogate pair, yet ? consumes it as one
    // character.
    QTest::newRow("characters beyond the BMP") << u"𠀋花"_s << u"?花"_s << true;
}

void TestDialect::like()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(bool, matches);
    QString error;
    auto rows = m_db.query({u"select ? like ?"_s, {text, pattern}}, &error);
    QVERIFY2(rows, qPrintable(error));
    // like yields 1 or 0, so the expected bool is compared as that integer.
    QCOMPARE(rows->value(0).toInt(), matches ? 1 : 0);
}

// Each pattern must make the whole query fail, not just match nothing.
void TestDialect::malformedPattern_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::newRow("unclosed bracket") << u"[花"_s;
    QTest::newRow("unclosed after a star") << u"*花["_s;
    QTest::newRow("range backwards") << u"[z-a]"_s;
}

void TestDialect::malformedPattern()
{
    QFETCH(QString, pattern);
    QString error;
    // There is no blank between ? and order. chineseOrder uses the same form and gets rows, so the
    // rejection here comes from the pattern alone.
    auto rows =
        m_db.query({u"select * from list where 中文名 like ?order by 中文名 asc"_s, {pattern}}, &error);
    QVERIFY(!rows);
    // The error text must name the pattern as malformed, which tells it apart from other
    // rejections.
    QVERIFY(error.contains(u"malformed"_s));
}

// Nothing here measures time. A matcher that backtracks shows up as this test not finishing.
void TestDialect::longPatternStaysFast()
{
    // Backtracking over every star would take longer than the universe has; the
    // matcher must be done at once.
    const QString text = QString(3000, u'a');
    // Forty "*a" pairs and a final b make an 81-character pattern. The text is 3000 letters a with
    // no b, so a matcher that tries every split of the text among the stars faces an enormous
    // number of cases.
    const QString pattern = QString(u"*a"_s).repeated(40) + u"b"_s;
    // The error argument is left out, so query must accept being called without one.
    auto rows = m_db.query({u"select ? like ?"_s, {text, pattern}});
    QVERIFY(rows);
    QCOMPARE(rows->value(0).toInt(), 0);
}

void TestDialect::formLike_data()
{
    // form_like(pattern, value, ...): the same wildcards on search forms, which are
    // folded beforehand, so characters compare as they are; a value holds one form a line.
    QTest::addColumn<QString>("pattern");
    // Bound as QVariant so that an invalid QVariant (`none`) reaches the function as SQL null.
    QTest::addColumn<QVariant>("first");
    QTest::addColumn<QVariant>("second");
    QTest::addColumn<int>("matches"); // -1: rejected
    const QVariant none;
    QTest::newRow("inside a line") << u"*jh*"_s << QVariant(u"juhua\njh"_s) << none << 1;
    QTest::newRow("a whole line") << u"jh"_s << QVariant(u"juhua\njh"_s) << none << 1;
    // The star stops at a line break, so "juhua" and "jh" on separate lines cannot be joined by
    // one pattern.
    QTest::newRow("never across lines") << u"juhua*jh"_s << QVariant(u"juhua\njh"_s) << none << 0;
    QTest::newRow("a line break is no character of a form")
        << u"*a?j*"_s << QVariant(u"juhua\njh"_s) << none << 0;
    // No single line contains a line break, so a keyword that holds one can match no line.
    QTest::newRow("a line break in the keyword finds nothing")
        << u"*a\nj*"_s << QVariant(u"juhua\njh"_s) << none << 0;
    QTest::newRow("start of a line") << u"chrysanthemum*"_s << QVariant(u"x\nchrysanthemum morifolium"_s)
                                     << none << 1;
    QTest::newRow("end of a line") << u"*morifolium"_s << QVariant(u"chrysanthemum morifolium\nx"_s) << none
                                   << 1;
    QTest::newRow("the second value")
        << u"*alba"_s << QVariant(u"bailan"_s) << QVariant(u"michelia alba"_s) << 1;
    // A null first value is skipped and the second still matches.
    QTest::newRow("a missing value is skipped") << u"jh"_s << none << QVariant(u"jh"_s) << 1;
    QTest::newRow("case is not folded here") << u"jh"_s << QVariant(u"JH"_s) << none << 0;
    QTest::newRow("question: one character beyond ASCII") << u"?花"_s << QVariant(u"菊花"_s) << none << 1;
    QTest::newRow("hash: digit") << u"a#"_s << QVariant(u"a5"_s) << none << 1;
    QTest::newRow("range by code point") << u"[a-c]x"_s << QVariant(u"bx"_s) << none << 1;
    // B is code point 0x42, outside the range a to c, so unlike plain like this yields 0.
    QTest::newRow("range by code point, not by case") << u"[a-c]x"_s << QVariant(u"Bx"_s) << none << 0;
    QTest::newRow("negated list") << u"[!a-c]*"_s << QVariant(u"dx"_s) << none << 1;
    QTest::newRow("bracketed star is a star") << u"*[*]*"_s << QVariant(u"a*b"_s) << none << 1;
    QTest::newRow("bracketed star is no wildcard") << u"*[*]*"_s << QVariant(u"ab"_s) << none << 0;
    QTest::newRow("unclosed bracket") << u"ju[hua"_s << QVariant(u"juhua"_s) << none << -1;
    QTest::newRow("range backwards") << u"[z-a]"_s << QVariant(u"b"_s) << none << -1;
}

// The pattern comes first, then every value. matches < 0 marks a pattern that must be rejected
// with a "malformed" error; any other value is the expected 1 or 0.
void TestDialect::formLike()
{
    QFETCH(QString, pattern);
    QFETCH(QVariant, first);
    QFETCH(QVariant, second);
    QFETCH(int, matches);
    QString error;
    auto rows = m_db.query({u"select form_like(?, ?, ?)"_s, {pattern, first, second}}, &error);
    if (matches < 0) {
        QVERIFY(!rows);
        QVERIFY2(error.contains(u"malformed"_s), qPrintable(error));
        return;
    }
    QVERIFY2(rows, qPrintable(error));
    QCOMPARE(rows->value(0).toInt(), matches);
}

// `=` folds case and width as like does, but it has no wildcards and must match the whole value.
void TestDialect::equality_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("whole value") << u"兰"_s << QStringList{u"兰"_s};
    QTest::newRow("no part of a value") << u"白"_s << QStringList{};
    QTest::newRow("case ignored") << u"APPLE"_s << QStringList{u"apple"_s};
    QTest::newRow("width ignored") << u"ａｐｐｌｅ"_s << QStringList{u"apple"_s};
    // "*兰" is compared as plain text, so it finds neither 兰 nor 白兰.
    QTest::newRow("star is plain") << u"*兰"_s << QStringList{};
}

void TestDialect::equality()
{
    QFETCH(QString, value);
    QFETCH(QStringList, expected);
    QCOMPARE(names({u"select * from list where 中文名 = ?"_s, {value}}), expected);
}

void TestDialect::chineseOrder()
{
    // Pinyin order: a-wei, bai-lan, cai-dou, da-dou, e-zhang-qiu, ju-hua, lan; the
    // Chinese collation puts Chinese characters before Latin letters, whose case it
    // ignores.
    QCOMPARE(names({u"SELECT * FROM list ORDER BY 中文名 ASC"_s, {}}),
             (QStringList{u"阿魏"_s, u"白兰"_s, u"菜豆"_s, u"大豆"_s, u"鹅掌楸"_s, u"菊花"_s, u"兰"_s,
                          u"apple"_s, u"Zea"_s}));
    // Only 白兰 and 鹅掌楸 are in 木兰科. In descending order, e-zhang-qiu comes before bai-lan.
    QCOMPARE(names({u"select * from list where 科名 = ?order by 中文名 desc"_s, {u"木兰科"_s}}),
             (QStringList{u"鹅掌楸"_s, u"白兰"_s}));
}

// Without order by, rows come back in stored order. 大豆 was inserted before 菜豆, so it leads,
// although by pinyin cai-dou would come before da-dou.
void TestDialect::storedOrderWithoutOrderBy()
{
    QCOMPARE(names({u"select * from list where 科名 like ?"_s, {u"*豆*"_s}}),
             (QStringList{u"大豆"_s, u"菜豆"_s}));
}

void TestDialect::valuesAreData()
{
    // The quotes are part of the bound value, so they compare as text against names and match
    // none.
    const QString hostile = u"x' or '1'='1"_s;
    QCOMPARE(names({u"select * from list where 中文名 = ?"_s, {hostile}}), QStringList{});
    // The pattern is only matched against names. The count below shows the table still holds all
    // nine rows, so nothing from the value ran as a statement.
    QCOMPARE(names({u"select * from list where 中文名 like ?"_s, {u"*'; drop table list; --"_s}}),
             QStringList{});
    QCOMPARE(names({u"select * from list"_s, {}}).size(), 9);
}

void TestDialect::rejectedStatements_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("values");
    // An unclosed string literal in the SQL text itself.
    QTest::newRow("syntax") << u"select * from list where 中文名 like '花"_s << QVariantList{};
    // Two blanks where the column should be. The missing space before order is accepted elsewhere,
    // so the missing column is the cause of the rejection.
    QTest::newRow("no column") << u"select * from list where  like ?order by 中文名 asc"_s
                               << QVariantList{u"*"_s};
    // Two statements in one query are rejected together. rejectedStatements then checks that the
    // delete did not run.
    QTest::newRow("two statements") << u"select * from list; delete from list"_s << QVariantList{};
    // A placeholder with no bound value is rejected, not treated as null.
    QTest::newRow("values missing") << u"select * from list where 中文名 = ?"_s << QVariantList{};
    QTest::newRow("no such table") << u"select * from 植物"_s << QVariantList{};
}

void TestDialect::rejectedStatements()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, values);
    QString error;
    // Every rejection must come with a non-empty error message.
    QVERIFY(!m_db.query({sql, values}, &error));
    QVERIFY(!error.isEmpty());
    // Even after a rejected query the table still has its nine rows, and it can still be read.
    QCOMPARE(names({u"select * from list"_s, {}}).size(), 9);
}

QTEST_GUILESS_MAIN(TestDialect)
#include "tst_dialect.moc"
