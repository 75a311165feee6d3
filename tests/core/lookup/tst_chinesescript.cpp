// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Traditional characters in keywords and photo names: converted only where the
// catalogue's names do not use them, checked on the program's own catalogue.
#include "core/catalogue/CatalogueBuilder.h"
#include "core/catalogue/CatalogueSchema.h"
#include "core/catalogue/Database.h"
#include "core/catalogue/ResultSet.h"
#include "core/lookup/ChineseScript.h"
#include "core/lookup/LookupGate.h"
#include "core/lookup/PlantSearch.h"
#include "core/photos/PhotoStore.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestChineseScript final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_bundled;
    // The same catalogue as one written before the builder listed the characters.
    QString m_older;

    // The distinct plants whose name (or family) holds one of `forms` as it is.
    static int plantsHolding(Database& db, const QString& column, const QStringList& forms)
    {
        QSet<QString> plants;
        for (const QString& form : forms) {
            auto rows =
                db.query({u"select 中文名 from list where instr("_s + column + u", ?) > 0"_s, {form}});
            while (rows && !rows->atEnd()) {
                plants.insert(rows->text(0));
                if (!rows->next())
                    return -1;
            }
        }
        return int(plants.size());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Built here from the data the build uses: a build of the core tests alone has
        // no bundled file.
        m_bundled = m_dir.filePath(u"bundled.dat"_s);
        const QString data = QStringLiteral(VERDALIS_SOURCE_DIR) + u"/data/"_s;
        const CatalogueSources sources{data + u"checklist-2023.tsv"_s, data + u"commons-photos.tsv"_s,
                                       data + u"search-history.tsv"_s, data + u"inat-photos.tsv"_s};
        QString error;
        QVERIFY2(buildCatalogue(sources, m_bundled, nullptr, &error), qPrintable(error));
        m_older = m_dir.filePath(u"older.dat"_s);
        QVERIFY(QFile::copy(m_bundled, m_older));
        Database older;
        QVERIFY(older.open(m_older, Database::OpenMode::ReadWrite, &error));
        QVERIFY(older.execute({u"drop table "_s + CatalogueSchema::nameCharactersTable(), {}}, &error));
    }

    void simplifiedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("simplified");
        QTest::newRow("traditional") << u"銀荊"_s << QString() << u"银荆"_s;
        QTest::newRow("simplified stays") << u"银荆"_s << QString() << u"银荆"_s;
        QTest::newRow("wildcards and letters stay")
            << u"[銀]荊*?#juhua"_s << QString() << u"[银]荆*?#juhua"_s;
        QTest::newRow("unpaired surrogate stays")
            << QChar(0xD800) + u"蘭"_s << QString() << QChar(0xD800) + u"兰"_s;
        // What OpenCC makes of a character the catalogue uses, and what is kept of it.
        QTest::newRow("薹 to OpenCC") << u"薹草"_s << QString() << u"苔草"_s;
        QTest::newRow("薹 kept") << u"薹草"_s << u"薹"_s << u"薹草"_s;
        QTest::newRow("kept beside converted") << u"蘋銀蘋"_s << u"蘋"_s << u"蘋银蘋"_s;
        QTest::newRow("kept outside the basic plane") << u"𠀋銀"_s << u"𠀋"_s << u"𠀋银"_s;
    }
    void simplifiedText()
    {
        QFETCH(QString, text);
        QFETCH(QString, kept);
        QFETCH(QString, simplified);
        QVERIFY(ChineseScript::instance().isLoaded());
        const QList<char32_t> keep = ChineseScript::hanCharacters(kept);
        QCOMPARE(ChineseScript::instance().toSimplified(text, [&](char32_t c) { return keep.contains(c); }),
                 simplified);
    }

    // A fuzzy search finds the plants whose name holds the keyword as typed, and as
    // converted only where the catalogue does not use its characters: 薹草 is not 苔草,
    // 蘋 not 苹, 乾 not 干. Alike on a catalogue without the list of characters.
    void searchOnTheBundledCatalogue_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<bool>("familySearch");
        QTest::addColumn<QStringList>("forms");
        const auto row = [](const char* tag, const QString& keyword, bool family, const QStringList& forms) {
            QTest::newRow(tag) << keyword << family << forms;
        };
        row("薹", u"薹"_s, false, {u"薹"_s});
        row("蘋", u"蘋"_s, false, {u"蘋"_s});
        row("乾", u"乾"_s, false, {u"乾"_s});
        row("摺", u"摺"_s, false, {u"摺"_s});
        row("棲", u"棲"_s, false, {u"棲"_s});
        row("苔", u"苔"_s, false, {u"苔"_s});
        row("銀荊 also as 银荆", u"銀荊"_s, false, {u"銀荊"_s, u"银荆"_s});
        row("臺 also as 台", u"臺"_s, false, {u"臺"_s, u"台"_s});
        row("薹 kept, 臺 converted", u"薹臺"_s, false, {u"薹臺"_s, u"薹台"_s});
        row("family 薹", u"薹"_s, true, {u"薹"_s});
        row("family 蘋", u"蘋"_s, true, {u"蘋"_s});
    }
    void searchOnTheBundledCatalogue()
    {
        QFETCH(QString, keyword);
        QFETCH(bool, familySearch);
        QFETCH(QStringList, forms);
        for (const QString& path : {m_bundled, m_older}) {
            Database db;
            QString error;
            QVERIFY2(db.open(path, Database::OpenMode::ReadOnly, &error), qPrintable(error));
            const int expected = plantsHolding(db, familySearch ? u"科名"_s : u"中文名"_s, forms);
            LookupGate gate;
            auto ticket = gate.begin();
            SearchResult result;
            const SearchRequest request{familySearch ? SearchRequest::Field::Family
                                                     : SearchRequest::Field::Name,
                                        keyword, SearchRequest::Mode::Fuzzy};
            QCOMPARE(PlantSearch::search(db, ticket, request, &result, &error), WalkStatus::Done);
            QCOMPARE(result.plantCount, expected);
        }
    }

    // The photo tool matches names the same way: a name in a character the catalogue
    // uses is not taken for another plant's.
    void photoNamesOnTheBundledCatalogue_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("plant");
        QTest::newRow("traditional name") << u"銀荊"_s << u"银荆"_s;
        QTest::newRow("as listed") << u"圆叶唇鳞苔"_s << u"圆叶唇鳞苔"_s;
        QTest::newRow("薹 is no 苔") << u"圆叶唇鳞薹"_s << QString();
        QTest::newRow("蘋 is no 苹") << u"蘋婆"_s << QString();
    }
    void photoNamesOnTheBundledCatalogue()
    {
        QFETCH(QString, name);
        QFETCH(QString, plant);
        Database db;
        QString error;
        QVERIFY2(db.open(m_bundled, Database::OpenMode::ReadOnly, &error), qPrintable(error));
        PhotoStore store(db);
        QVERIFY2(store.open(PhotoStore::Use::Read, &error), qPrintable(error));
        const auto found = store.match({name});
        QCOMPARE(found ? found->name : QString(), plant);
    }
};

QTEST_GUILESS_MAIN(TestChineseScript)
#include "tst_chinesescript.moc"
