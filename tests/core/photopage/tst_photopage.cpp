// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The photo page's text and the family drill-down, on a small real catalogue.
#include "core/catalogue/ResultSet.h"
#include "core/photopage/LocalPhotos.h"
#include "core/photopage/PhotoPage.h"
#include "support/Files.h"
#include "support/TestCatalogue.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString base = u"http://photos.example/commons/"_s;
// The source page stored for a/lotus.jpg. Credit lines link to it.
const QString lotusPage = u"https://commons.wikimedia.org/wiki/File:Lotus.jpg"_s;

// A credit as a table cell: licence, author, source, source page.
PhotoPage::Credit credit(const QStringList& parts)
{
    // QStringList::value gives an empty QString past the end, so shorter lists leave the later
    // fields empty. For example, {"PD"} gives licence PD and an empty author, source and page.
    return {parts.value(0), parts.value(1), parts.value(2), parts.value(3)};
}

// 莲's card as its plant_names row of the page's family gives it.
const QString lotusCard = u"<div class=\"card\">\r\n"
                          "<p class=\"name\"><b>莲</b> <i>Nelumbo nucifera</i> Gaertn.</p>\r\n"
                          "<p>科：睡莲科 Nymphaeaceae</p>\r\n"
                          "<p>属：莲属 <i>Nelumbo</i></p>\r\n"
                          "<p>拼音：lián</p>\r\n"
                          "</div>\r\n"_s;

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

// init and cleanup run around every test function and every data row. Each case therefore starts
// from a fresh catalogue, which matters because some cases drop tables, add rows or close the
// database.
class TestPhotoPage final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void block_data();
    void block();
    void photoVersions_data();
    void photoVersions();
    void attribution_data();
    void attribution();
    void creditLine_data();
    void creditLine();
    void card_data();
    void card();
    void pageOfAPlant();
    void offlineCopies();
    void pageOfAPlantWithoutPhotos();
    void olderCatalogue_data();
    void olderCatalogue();
    void plantWithoutRows_data();
    void plantWithoutRows();
    void failedStatementKeepsTheResultSet();
    void lookupBlock_data();
    void lookupBlock();
    void photoCount();

private:
    // Held by pointer so cleanup can destroy them and init can build new ones for the next case.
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
    // Values match the table's columns by position. The first is the path of 莲's first list row;
    // the licence, author and source follow in third to fifth place, and the source page comes
    // last, as the expected page text shows.
    QVERIFY(m_db->execute({u"insert into photo_sources values (?, ?, ?, ?, ?, ?, ?)"_s,
                           {u"a/lotus.jpg"_s, base, u"CC BY-SA 3.0"_s, u"Jane <Doe>"_s,
                            u"Wikimedia Commons"_s, u"Nelumbo nucifera"_s, lotusPage}}));
    // Known licence but neither author nor source: no title to give, a line all the same.
    QVERIFY(m_db->execute({u"insert into photo_sources values (?, ?, ?, ?, ?, ?, ?)"_s,
                           {u"https://elsewhere.example/lotus-2.jpg"_s, QString(), u"PD"_s, QString(),
                            QString(), QString(), QString()}}));
    // 莲 twice: the page shows the row of its own family, not merely the first.
    const QString plant =
        u"insert into plant_names (中文名, 科名, latin_name, author, family_latin, genus, "
        u"genus_latin, name_pinyin, infraspecies_marker) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s;
    // This 莲 row has family 莲科, while 莲's list rows say 睡莲科. The expected card is the Nymphaeaceae
    // one, so the plant row is matched by family as well as by name.
    QVERIFY(m_db->execute({plant,
                           {u"莲"_s, u"莲科"_s, u"Nelumbo lutea"_s, u"Pers."_s, u"Nelumbonaceae"_s, u"莲属"_s,
                            u"Nelumbo"_s, u"lián"_s, QString()}}));
    QVERIFY(m_db->execute({plant,
                           {u"莲"_s, u"睡莲科"_s, u"Nelumbo nucifera"_s, u"Gaertn."_s, u"Nymphaeaceae"_s,
                            u"莲属"_s, u"Nelumbo"_s, u"lián"_s, QString()}}));
    // 菊花's only list row is the placeholder with no path. pageOfAPlantWithoutPhotos uses this row
    // to show a card with no photo.
    QVERIFY(m_db->execute({plant,
                           {u"菊花"_s, u"菊科"_s, u"Chrysanthemum morifolium"_s, u"Ramat."_s, u"Asteraceae"_s,
                            u"菊属"_s, u"Chrysanthemum"_s, u"jú huā"_s, QString()}}));
}

void TestPhotoPage::cleanup()
{
    // The database goes first so its file is closed before the temporary folder is deleted.
    m_db.reset();
    m_dir.reset();
}

// Expected shape of a block: the caption in angle brackets, an image paragraph only when the path
// is non-empty, an optional credit line, then a spacer paragraph. Every line ends in CRLF.
void TestPhotoPage::block_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("credit"); // licence, author, source, source page
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain row") << u"花"_s << u"0/04/Acacia.jpg"_s << QString() << QStringList()
                               << u"<p>&lt;花&gt;</p>\r\n"
                                  "<P><img src=\"http://photos.example/commons/0/04/Acacia.jpg\"></P>\r\n"
                                  "<p>&nbsp;</p>\r\n"_s;
    QTest::newRow("empty caption") << QString() << u"x.jpg"_s << QString() << QStringList()
                                   << u"<p>&lt;&gt;</p>\r\n"
                                      "<P><img src=\"http://photos.example/commons/x.jpg\"></P>\r\n"
                                      "<p>&nbsp;</p>\r\n"_s;
    // With no path the image paragraph is left out, and the title goes with it.
    QTest::newRow("empty path: no image") << u"暂无照片"_s << QString() << u"PD · Commons"_s << QStringList()
                                          << u"<p>&lt;暂无照片&gt;</p>\r\n<p>&nbsp;</p>\r\n"_s;
    QTest::newRow("http address as it stands")
        << u"叶"_s << u"http://a.example/1.jpg"_s << QString() << QStringList()
        << u"<p>&lt;叶&gt;</p>\r\n<P><img src=\"http://a.example/1.jpg\"></P>\r\n<p>&nbsp;</p>\r\n"_s;
    // The scheme is recognised whatever its letter case and kept exactly as written.
    QTest::newRow("https address, any letter case")
        << u"叶"_s << u"HTTPS://a.example/1.jpg"_s << QString() << QStringList()
        << u"<p>&lt;叶&gt;</p>\r\n<P><img src=\"HTTPS://a.example/1.jpg\"></P>\r\n<p>&nbsp;</p>\r\n"_s;
    QTest::newRow("file address through the program's scheme")
        << u"叶"_s << u"file:///srv/1.jpg"_s << QString() << QStringList()
        << u"<p>&lt;叶&gt;</p>\r\n<P><img src=\"verdalis-photo:/srv/1.jpg\"></P>\r\n<p>&nbsp;</p>\r\n"_s;
    QTest::newRow("a scheme only inside the path is relative")
        << u"叶"_s << u"x/http://1.jpg"_s << QString() << QStringList()
        << u"<p>&lt;叶&gt;</p>\r\n<P><img src=\"http://photos.example/commons/x/http://1.jpg\"></P>\r\n"
           "<p>&nbsp;</p>\r\n"_s;
    // Caption and path are both escaped: <, >, & and " become entities and the single quote stays.
    // The injected quote therefore cannot close the src attribute.
    QTest::newRow("markup and quotes show as text")
        << u"<script>alert(\"花\")</script> & 'x'"_s << u"a\" onerror=\"alert(1)&b=<c>.jpg"_s << QString()
        << QStringList()
        << u"<p>&lt;&lt;script&gt;alert(&quot;花&quot;)&lt;/script&gt; &amp; 'x'&gt;</p>\r\n"
           "<P><img src=\"http://photos.example/commons/a&quot; onerror=&quot;alert(1)&amp;b=&lt;c&gt;.jpg\">"
           "</P>\r\n<p>&nbsp;</p>\r\n"_s;
    // The title becomes an attribute after src and is escaped in the same way as the path.
    QTest::newRow("attribution title, escaped")
        << u"花"_s << u"1.jpg"_s << u"CC BY-SA 3.0 · \"Jane\" <Doe> · Wikimedia Commons"_s << QStringList()
        << u"<p>&lt;花&gt;</p>\r\n<P><img src=\"http://photos.example/commons/1.jpg\" "
           "title=\"CC BY-SA 3.0 · &quot;Jane&quot; &lt;Doe&gt; · Wikimedia Commons\"></P>\r\n"
           "<p>&nbsp;</p>\r\n"_s;
    // The credit line sits between the image paragraph and the spacer.
    QTest::newRow("credit line under the photo")
        << u"花"_s << u"1.jpg"_s << u"CC BY · Jay Pruett · iNaturalist"_s
        << QStringList{u"CC BY"_s, u"Jay Pruett"_s, u"iNaturalist"_s,
                       u"https://www.inaturalist.org/photos/486113480"_s}
        << u"<p>&lt;花&gt;</p>\r\n<P><img src=\"http://photos.example/commons/1.jpg\" "
           "title=\"CC BY · Jay Pruett · iNaturalist\"></P>\r\n"
           "<p class=\"credit\">作者：Jay Pruett · CC BY · "
           "<a href=\"https://www.inaturalist.org/photos/486113480\">iNaturalist</a></p>\r\n"
           "<p>&nbsp;</p>\r\n"_s;
    // Without a path the credit is dropped too, although licence and author are known.
    QTest::newRow("no photo, no credit line")
        << u"暂无照片"_s << QString() << QString() << QStringList{u"PD"_s, u"张三"_s}
        << u"<p>&lt;暂无照片&gt;</p>\r\n<p>&nbsp;</p>\r\n"_s;
}

void TestPhotoPage::block()
{
    QFETCH(QString, caption);
    QFETCH(QString, path);
    QFETCH(QString, title);
    QFETCH(QStringList, credit);
    QFETCH(QString, expected);
    // ::credit reaches the helper function, because the fetched QStringList named credit hides it
    // inside this method.
    QCOMPARE(PhotoPage::block(caption, path, base, title, ::credit(credit)), expected);
}

// copy is the absolute path of an offline copy, or empty when there is none. It is passed as
// block()'s last argument.
void TestPhotoPage::photoVersions_data()
{
    QTest::addColumn<QString>("path");  // as the catalogue keeps it
    QTest::addColumn<QString>("copy");  // the offline copy's file, if any
    QTest::addColumn<QString>("image"); // the image's tag in the page

    // With the Commons upload prefix as base, a relative path yields three addresses: a 960px
    // thumbnail in src, a 1280px thumbnail in data-large and the original in data-fallback.
    const QString commons = u"https://upload.wikimedia.org/wikipedia/commons/"_s;
    const QString inat = u"https://inaturalist-open-data.s3.amazonaws.com/photos/4561160/"_s;
    QTest::newRow("Commons: page and enlarged thumbnails, the original if they fail")
        << u"0/0a/Cherries.jpg"_s << QString()
        << u"<img src=\""_s + commons + u"thumb/0/0a/Cherries.jpg/960px-Cherries.jpg\" data-large=\""_s +
               commons + u"thumb/0/0a/Cherries.jpg/1280px-Cherries.jpg\" data-fallback=\""_s + commons +
               u"0/0a/Cherries.jpg\">"_s;
    // An address ending in medium.jpg gets large.jpg as its enlarged version and no fallback.
    QTest::newRow("iNaturalist: medium, large enlarged")
        << inat + u"medium.jpg"_s << QString()
        << u"<img src=\""_s + inat + u"medium.jpg\" data-large=\""_s + inat + u"large.jpg\">"_s;
    // The copy is shown through the program's scheme with its space percent-encoded ("c 1.jpg"
    // becomes "c%201.jpg"). data-large stays the online thumbnail, and no data-fallback is
    // written.
    QTest::newRow("offline copy shown, enlarged online, the copy if that fails")
        << u"0/0a/Cherries.jpg"_s << u"/data/photos/c 1.jpg"_s
        << u"<img src=\"verdalis-photo:/data/photos/c%201.jpg\" data-large=\""_s + commons +
               u"thumb/0/0a/Cherries.jpg/1280px-Cherries.jpg\">"_s;
    // An own photo's already encoded address is kept encoded and gets no data-large.
    QTest::newRow("own photo, scaled by the page")
        << u"file:///home/me/%E8%8F%8A.png"_s << QString()
        << u"<img src=\"verdalis-photo:/home/me/%E8%8F%8A.png\">"_s;
    QTest::newRow("another server's photo as it is")
        << u"https://a.example/1.jpg"_s << QString() << u"<img src=\"https://a.example/1.jpg\">"_s;
}

void TestPhotoPage::photoVersions()
{
    QFETCH(QString, path);
    QFETCH(QString, copy);
    QFETCH(QString, image);
    const QString text = PhotoPage::block(u"花"_s, path, u"https://upload.wikimedia.org/wikipedia/commons/"_s,
                                          QString(), {}, copy);
    QCOMPARE(text, u"<p>&lt;花&gt;</p>\r\n<P>"_s + image + u"</P>\r\n<p>&nbsp;</p>\r\n"_s);
}

// Expected rule: the parts present are joined with " · " in the order licence, author, source. The
// result is empty when there is no licence, or when the licence is the only part.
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
    // For this reason init's PD-only photo gets no title attribute, though it still gets a credit
    // line.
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

// Expected order: an author phrase, then the licence, then the source. The phrase is 作者： plus the
// name when the author is known, 作者见来源页 when a source or page exists, and 作者不详 when only the
// licence does.
void TestPhotoPage::creditLine_data()
{
    QTest::addColumn<QStringList>("credit"); // licence, author, source, source page
    QTest::addColumn<QString>("expected");

    QTest::newRow("author, licence, linked source")
        << QStringList{u"CC BY"_s, u"Jay Pruett"_s, u"iNaturalist"_s,
                       u"https://www.inaturalist.org/photos/486113480"_s}
        << u"<p class=\"credit\">作者：Jay Pruett · CC BY · "
           "<a href=\"https://www.inaturalist.org/photos/486113480\">iNaturalist</a></p>\r\n"_s;
    QTest::newRow("unknown author: see the source's page")
        << QStringList{u"CC BY 3.0"_s, QString(), u"Wikimedia Commons"_s, lotusPage}
        << u"<p class=\"credit\">作者见来源页 · CC BY 3.0 · <a href=\"https://commons.wikimedia.org/wiki/"
           "File:Lotus.jpg\">Wikimedia Commons</a></p>\r\n"_s;
    QTest::newRow("no page: the source unlinked")
        << QStringList{u"CC BY-SA 3.0"_s, u"张三"_s, u"Wikimedia Commons"_s, QString()}
        << u"<p class=\"credit\">作者：张三 · CC BY-SA 3.0 · Wikimedia Commons</p>\r\n"_s;
    // Only http and https pages are linked. A javascript or file page leaves the source name as
    // plain text.
    QTest::newRow("a page that is no web page is not linked")
        << QStringList{u"CC0"_s, QString(), u"iNaturalist"_s, u"javascript:alert(1)"_s}
        << u"<p class=\"credit\">作者见来源页 · CC0 · iNaturalist</p>\r\n"_s;
    QTest::newRow("nor a file") << QStringList{u"CC0"_s, QString(), u"iNaturalist"_s, u"file:///etc/passwd"_s}
                                << u"<p class=\"credit\">作者见来源页 · CC0 · iNaturalist</p>\r\n"_s;
    // The scheme check ignores letter case. With no source name the link text falls back to 来源页.
    QTest::newRow("web page in capitals, without a source name")
        << QStringList{u"PD"_s, QString(), QString(), u"HTTP://a.example/p"_s}
        << u"<p class=\"credit\">作者见来源页 · PD · <a href=\"HTTP://a.example/p\">来源页</a></p>\r\n"_s;
    QTest::newRow("licence alone: nowhere to look")
        << QStringList{u"PD"_s} << u"<p class=\"credit\">作者不详 · PD</p>\r\n"_s;
    QTest::newRow("author alone") << QStringList{QString(), u"张三"_s}
                                  << u"<p class=\"credit\">作者：张三</p>\r\n"_s;
    // With every field empty no paragraph is produced at all.
    QTest::newRow("nothing known: no line") << QStringList{} << QString();
    // For the own-photos source no author phrase is added when the author is unknown, so the line
    // is just the source.
    QTest::newRow("one's own photo names no author to look for")
        << QStringList{QString(), QString(), u"自己的照片"_s} << u"<p class=\"credit\">自己的照片</p>\r\n"_s;
    QTest::newRow("one's own photo with its author and licence")
        << QStringList{u"CC BY"_s, u"李四"_s, u"自己的照片"_s}
        << u"<p class=\"credit\">作者：李四 · CC BY · 自己的照片</p>\r\n"_s;
    // The href is escaped like the text: & becomes &amp; and quotes become &quot;, so the address
    // cannot leave its attribute.
    QTest::newRow("markup and quotes show as text, in the text and the address")
        << QStringList{u"CC <BY>"_s, u"<script>alert(\"x\")</script> & 'Co'"_s, u"<b>源</b>"_s,
                       u"https://a.example/p?x=1&y=\"2\"><script>"_s}
        << u"<p class=\"credit\">作者：&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; 'Co' · "
           "CC &lt;BY&gt; · <a href=\"https://a.example/p?x=1&amp;y=&quot;2&quot;&gt;&lt;script&gt;\">"
           "&lt;b&gt;源&lt;/b&gt;</a></p>\r\n"_s;
}

void TestPhotoPage::creditLine()
{
    QFETCH(QStringList, credit);
    QFETCH(QString, expected);
    QCOMPARE(PhotoPage::creditLine(::credit(credit)), expected);
}

// Expected card: a bold name with the italic Latin name and author, then family, genus and pinyin
// lines, each left out when its values are empty.
void TestPhotoPage::card_data()
{
    // name, family, Latin name, author, family's Latin name, genus, genus' Latin name,
    // pinyin, marker
    QTest::addColumn<QStringList>("plant");
    QTest::addColumn<QString>("expected");

    QTest::newRow("species with its author")
        << QStringList{u"莲"_s,      u"睡莲科"_s,       u"Nelumbo nucifera"_s,
                       u"Gaertn."_s, u"Nymphaeaceae"_s, u"莲属"_s,
                       u"Nelumbo"_s, u"lián"_s,         QString()}
        << lotusCard;
    // The marker splits the Latin name so that the marker stays upright and both sides are italic:
    // "Malus baccata var. baccata" becomes <i>Malus baccata</i> var. <i>baccata</i>. With no
    // author, nothing follows.
    QTest::newRow("no author")
        << QStringList{u"山荆子(原变种)"_s,
                       u"蔷薇科"_s,
                       u"Malus baccata var. baccata"_s,
                       QString(),
                       u"Rosaceae"_s,
                       u"苹果属"_s,
                       u"Malus"_s,
                       u"shān jīng zǐ (yuán biàn zhǒng)"_s,
                       u"var."_s}
        << u"<div class=\"card\">\r\n"
           "<p class=\"name\"><b>山荆子(原变种)</b> <i>Malus baccata</i> var. <i>baccata</i></p>\r\n"
           "<p>科：蔷薇科 Rosaceae</p>\r\n"
           "<p>属：苹果属 <i>Malus</i></p>\r\n"
           "<p>拼音：shān jīng zǐ (yuán biàn zhǒng)</p>\r\n"
           "</div>\r\n"_s;
    // When the Latin name does not contain the marker, the whole name is italic and the marker is
    // not shown.
    QTest::newRow("a marker the name lacks: all in italics")
        << QStringList{u"鸭腱藤"_s, u"豆科"_s,   u"Entada pursaetha"_s, u"DC."_s,   u"Fabaceae"_s,
                       u"榼藤属"_s, u"Entada"_s, u"yā jiàn téng"_s,     u"subsp."_s}
        << u"<div class=\"card\">\r\n"
           "<p class=\"name\"><b>鸭腱藤</b> <i>Entada pursaetha</i> DC.</p>\r\n"
           "<p>科：豆科 Fabaceae</p>\r\n"
           "<p>属：榼藤属 <i>Entada</i></p>\r\n"
           "<p>拼音：yā jiàn téng</p>\r\n"
           "</div>\r\n"_s;
    QTest::newRow("the name alone")
        << QStringList{u"某草"_s}
        << u"<div class=\"card\">\r\n<p class=\"name\"><b>某草</b></p>\r\n</div>\r\n"_s;
    // A family line with only a Latin name has no leading space, as "科：Herbaceae" shows.
    QTest::newRow("Latin names without Chinese ones")
        << QStringList{u"某草"_s, QString(), u"Herba"_s, QString(), u"Herbaceae"_s, QString(), u"Herba"_s}
        << u"<div class=\"card\">\r\n<p class=\"name\"><b>某草</b> <i>Herba</i></p>\r\n"
           "<p>科：Herbaceae</p>\r\n<p>属：<i>Herba</i></p>\r\n</div>\r\n"_s;
    QTest::newRow("markup and quotes show as text")
        << QStringList{u"<b>莲</b>"_s, u"睡莲科&"_s, u"Nelumbo <i>x</i>"_s, u"L. & \"Sm.\""_s, u"<F>"_s,
                       u"莲\"属"_s,    u"N<e>"_s,    u"<script>"_s,         u"<var.>"_s}
        << u"<div class=\"card\">\r\n"
           "<p class=\"name\"><b>&lt;b&gt;莲&lt;/b&gt;</b> <i>Nelumbo &lt;i&gt;x&lt;/i&gt;</i> "
           "L. &amp; &quot;Sm.&quot;</p>\r\n"
           "<p>科：睡莲科&amp; &lt;F&gt;</p>\r\n"
           "<p>属：莲&quot;属 <i>N&lt;e&gt;</i></p>\r\n"
           "<p>拼音：&lt;script&gt;</p>\r\n"
           "</div>\r\n"_s;
    // The name is split on the raw marker "<b>", and the marker is escaped only when it is written
    // between the two italic parts.
    QTest::newRow("markup in the marker") << QStringList{u"某草"_s, QString(), u"Herba alba <b> alba"_s,
                                                         QString(), QString(), QString(),
                                                         QString(), QString(), u"<b>"_s}
                                          << u"<div class=\"card\">\r\n<p class=\"name\"><b>某草</b> "
                                             "<i>Herba alba</i> &lt;b&gt; <i>alba</i></p>\r\n</div>\r\n"_s;
}

void TestPhotoPage::card()
{
    QFETCH(QStringList, plant);
    QFETCH(QString, expected);
    // The fields follow the column order given in card_data. Missing entries become empty strings.
    const PhotoPage::Plant value{plant.value(0), plant.value(1), plant.value(2),
                                 plant.value(3), plant.value(4), plant.value(5),
                                 plant.value(6), plant.value(7), plant.value(8)};
    QCOMPARE(PhotoPage::card(value), expected);
}

// 莲 has three list rows, read back in stored order. The card comes from the plant_names row whose
// family matches the rows.
void TestPhotoPage::pageOfAPlant()
{
    std::unique_ptr<ResultSet> plantRows;
    QList<PhotoPage::Row> rows;
    QString error;
    QVERIFY2(PhotoPage::readRows(*m_db, u"莲"_s, &plantRows, &rows, &error), qPrintable(error));
    QVERIFY(plantRows);
    QCOMPARE(rows.size(), 3);
    // The window title is the name, '-', and the family of the rows.
    QCOMPARE(PhotoPage::windowTitle(u"莲"_s, rows), u"莲-睡莲科"_s);

    QString text;
    QVERIFY2(PhotoPage::pageText(*m_db, rows, base, &text, &error), qPrintable(error));
    // The card, then stored order; the credit where the catalogue knows one.
    QCOMPARE(text,
             lotusCard +
                 u"<p>&lt;花&gt;</p>\r\n"
                 "<P><img src=\"http://photos.example/commons/a/lotus.jpg\" "
                 "title=\"CC BY-SA 3.0 · Jane &lt;Doe&gt; · Wikimedia Commons\"></P>\r\n"
                 "<p class=\"credit\">作者：Jane &lt;Doe&gt; · CC BY-SA 3.0 · "
                 "<a href=\"https://commons.wikimedia.org/wiki/File:Lotus.jpg\">Wikimedia Commons</a></p>\r\n"
                 "<p>&nbsp;</p>\r\n"
                 "<p>&lt;&gt;</p>\r\n"
                 "<P><img src=\"https://elsewhere.example/lotus-2.jpg\"></P>\r\n"
                 "<p class=\"credit\">作者不详 · PD</p>\r\n"
                 "<p>&nbsp;</p>\r\n"
                 "<p>&lt;果&gt;</p>\r\n"
                 "<p>&nbsp;</p>\r\n"_s);
}

// A photo with a copy kept for use offline shows the copy; a copy that is gone, or
// named outside the folder of copies, leaves the photo's own address.
void TestPhotoPage::offlineCopies()
{
    // The folder of copies is photos/ beside db.dat.
    const QString folder = m_dir->filePath(u"photos"_s);
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFile(folder + u"/lotus.jpg"_s, "jpeg"));
    QVERIFY(writeFile(m_dir->filePath(u"outside.jpg"_s), "jpeg"));
    // Only the text before the first ';' is run, which creates the offline_photos table this test
    // needs.
    QVERIFY(m_db->execute({CatalogueSchema::createPhotoToolStatements().section(u';', 0, 0), {}}));
    // Columns: the photo's catalogue path, then its copy's file name relative to the folder of
    // copies.
    const QString copy = u"insert into offline_photos values (?, ?, 4)"_s;
    QVERIFY(m_db->execute({copy, {u"a/lotus.jpg"_s, u"lotus.jpg"_s}}));
    // ../outside.jpg exists but lies outside photos/, so the expected page keeps the online
    // address.
    QVERIFY(m_db->execute({copy, {u"https://elsewhere.example/lotus-2.jpg"_s, u"../outside.jpg"_s}}));

    std::unique_ptr<ResultSet> plantRows;
    QList<PhotoPage::Row> rows;
    QString text;
    QVERIFY(PhotoPage::readRows(*m_db, u"莲"_s, &plantRows, &rows));
    QVERIFY(PhotoPage::pageText(*m_db, rows, base, &text));
    const QString local = LocalPhotos::address(QDir(folder).absolutePath() + u"/lotus.jpg"_s);
    QVERIFY2(text.contains(u"<img src=\""_s + local + u'"'), qPrintable(text));
    QVERIFY(text.contains(u"<img src=\"https://elsewhere.example/lotus-2.jpg\">"_s));
    // The credit stays the photo's own.
    QVERIFY(text.contains(u"<a href=\"https://commons.wikimedia.org/wiki/File:Lotus.jpg\">"_s));
    // The same rows are rendered again after the copy is deleted. The existence of the copy is
    // therefore checked when the text is built, not when the rows are read.
    QVERIFY(QFile::remove(folder + u"/lotus.jpg"_s));
    QVERIFY(PhotoPage::pageText(*m_db, rows, base, &text));
    QVERIFY(text.contains(u"<img src=\"http://photos.example/commons/a/lotus.jpg\""_s));
}

// 菊花 has a plant_names row but only a placeholder list row. 白睡莲 has a list row but no plant_names
// row, so its expected card is empty.
void TestPhotoPage::pageOfAPlantWithoutPhotos()
{
    // Its card and the placeholder; a plant the checklist lacks shows no card.
    for (const auto& [name, card] :
         {std::pair{u"菊花"_s,
                    u"<div class=\"card\">\r\n<p class=\"name\"><b>菊花</b> <i>Chrysanthemum "
                    u"morifolium</i> Ramat.</p>\r\n<p>科：菊科 Asteraceae</p>\r\n"
                    u"<p>属：菊属 <i>Chrysanthemum</i></p>\r\n<p>拼音：jú huā</p>\r\n</div>\r\n"_s},
          std::pair{u"白睡莲"_s, QString()}}) {
        std::unique_ptr<ResultSet> plantRows;
        QList<PhotoPage::Row> rows;
        QString text;
        QVERIFY(PhotoPage::readRows(*m_db, name, &plantRows, &rows));
        QVERIFY(PhotoPage::pageText(*m_db, rows, base, &text));
        // 白睡莲's row has an empty caption, which still renders as empty angle brackets.
        const QString blocks = name == u"菊花"_s ? u"<p>&lt;暂无照片&gt;</p>\r\n<p>&nbsp;</p>\r\n"_s
                                                 : u"<p>&lt;&gt;</p>\r\n<P><img src=\"http://photos.example/"
                                                   u"commons/c/white.jpg\"></P>\r\n<p>&nbsp;</p>\r\n"_s;
        QCOMPARE(text, card + blocks);
    }
}

// Each row applies one schema change to make the catalogue look older. The test then expects the
// page to render without that part.
void TestPhotoPage::olderCatalogue_data()
{
    QTest::addColumn<QString>("change"); // what the older catalogue lacks
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("credit"); // of 莲's first photo

    const QString linked = u"<p class=\"credit\">作者：Jane &lt;Doe&gt; · CC BY-SA 3.0 · <a href=\"https://"
                           "commons.wikimedia.org/wiki/File:Lotus.jpg\">Wikimedia Commons</a></p>\r\n"_s;
    QTest::newRow("photo_sources without source_page")
        << u"alter table photo_sources drop column source_page"_s << lotusCard
        << u"<p class=\"credit\">作者：Jane &lt;Doe&gt; · CC BY-SA 3.0 · Wikimedia Commons</p>\r\n"_s;
    // Without plant_names the card disappears, but the credits keep their link.
    QTest::newRow("no plant_names") << u"drop table plant_names"_s << QString() << linked;
    // Without photo_sources both the title attribute and the credit line disappear.
    QTest::newRow("no photo_sources") << u"drop table photo_sources"_s << lotusCard << QString();
}

void TestPhotoPage::olderCatalogue()
{
    // What the file lacks is left off the page; the page itself shows, and nothing fails.
    QFETCH(QString, change);
    QFETCH(QString, card);
    QFETCH(QString, credit);
    const QString path = m_db->path();
    m_db->close(); // the next open asks the file afresh
    {
        // The change goes through a separate connection. It is scoped so that connection closes
        // before m_db reopens the file.
        Database older;
        QVERIFY(older.open(path, Database::OpenMode::ReadWrite));
        QVERIFY(older.execute({change, {}}));
    }
    QVERIFY(m_db->open(path, Database::OpenMode::ReadWrite));
    std::unique_ptr<ResultSet> plantRows;
    QList<PhotoPage::Row> rows;
    QString text;
    QString error;
    QVERIFY(PhotoPage::readRows(*m_db, u"莲"_s, &plantRows, &rows));
    QVERIFY2(PhotoPage::pageText(*m_db, rows, base, &text, &error), qPrintable(error));
    // The title is expected exactly when a credit is expected, which in these rows means whenever
    // photo_sources survives.
    const QString title =
        credit.isEmpty() ? QString() : u" title=\"CC BY-SA 3.0 · Jane &lt;Doe&gt; · Wikimedia Commons\""_s;
    // Only the card, the first photo block and the start of the second block are checked.
    QVERIFY2(text.startsWith(
                 card + u"<p>&lt;花&gt;</p>\r\n<P><img src=\"http://photos.example/commons/a/lotus.jpg\""_s +
                 title + u"></P>\r\n"_s + credit + u"<p>&nbsp;</p>\r\n<p>&lt;&gt;</p>\r\n"_s),
             qPrintable(text));
}

void TestPhotoPage::plantWithoutRows_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::newRow("unknown name") << u"名"_s << u"名-"_s;
    QTest::newRow("empty name") << QString() << u"-"_s;
    // A single quote is kept in the title and must not break the lookup.
    QTest::newRow("a quote is part of the name") << u"莲'"_s << u"莲'-"_s;
}

void TestPhotoPage::plantWithoutRows()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    std::unique_ptr<ResultSet> plantRows;
    // rows starts with a dummy entry to show that readRows replaces the list rather than appending
    // to it.
    QList<PhotoPage::Row> rows{{u"x"_s, u"x"_s, u"x"_s, u"x"_s}};
    QVERIFY(PhotoPage::readRows(*m_db, name, &plantRows, &rows));
    QVERIFY(rows.isEmpty());
    // Even with no match, a result set is handed back, positioned at its end.
    QVERIFY(plantRows && plantRows->atEnd());
    QCOMPARE(PhotoPage::windowTitle(name, rows), title);
    // text starts as "x" to show that pageText overwrites it with an empty string.
    QString text = u"x"_s;
    QVERIFY(PhotoPage::pageText(*m_db, rows, base, &text));
    QCOMPARE(text, QString());
}

// Dropping the list table makes readRows fail. plantRows starts as an unrelated result set, and
// the test checks that failure leaves that pointer and the empty rows as they were.
void TestPhotoPage::failedStatementKeepsTheResultSet()
{
    QVERIFY(m_db->execute({u"drop table list"_s, {}}));
    std::unique_ptr<ResultSet> plantRows = m_db->query({u"select * from photo_sources"_s, {}});
    QVERIFY(plantRows);
    const ResultSet* before = plantRows.get();
    QList<PhotoPage::Row> rows;
    QString error;
    QVERIFY(!PhotoPage::readRows(*m_db, u"莲"_s, &plantRows, &rows, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(plantRows.get(), before);
    QVERIFY(rows.isEmpty());
}

// Expected rule: the button appears when the offer is on, there are fewer than three photos and
// consent is not Refused. A note appears whatever the count and consent, always above the button
// and escaped. When neither appears the result is empty.
void TestPhotoPage::lookupBlock_data()
{
    using Consent = Settings::OnlineLookups;
    QTest::addColumn<int>("photos");
    QTest::addColumn<Consent>("consent");
    QTest::addColumn<bool>("offer");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("expected");

    const QString button =
        u"<p><a class=\"lookup-button\" role=\"button\" href=\"verdalis-page:find-photos\">"
        "在线查找公开照片</a></p>\r\n"_s;
    const QString open = u"<div id=\"verdalis-lookup\" class=\"lookup\">\r\n"_s;
    const QString close = u"</div>\r\n"_s;
    QTest::newRow("no photos, not yet asked")
        << 0 << Consent::Unasked << true << QString() << open + button + close;
    QTest::newRow("no photos, allowed")
        << 0 << Consent::Allowed << true << QString() << open + button + close;
    QTest::newRow("no photos, refused") << 0 << Consent::Refused << true << QString() << QString();
    QTest::newRow("two photos") << 2 << Consent::Allowed << true << QString() << open + button + close;
    // This is the boundary: two photos still get the button, three do not.
    QTest::newRow("three photos are enough") << 3 << Consent::Allowed << true << QString() << QString();
    QTest::newRow("not offered: the note alone")
        << 0 << Consent::Allowed << false << u"查找中…"_s
        << open + u"<p class=\"lookup-note\" role=\"status\">查找中…</p>\r\n"_s + close;
    QTest::newRow("a note over the button")
        << 1 << Consent::Unasked << true << u"网络不通"_s
        << open + u"<p class=\"lookup-note\" role=\"status\">网络不通</p>\r\n"_s + button + close;
    QTest::newRow("a note stays with three photos")
        << 3 << Consent::Allowed << true << u"找到 3 张，已加入目录"_s
        << open + u"<p class=\"lookup-note\" role=\"status\">找到 3 张，已加入目录</p>\r\n"_s + close;
    QTest::newRow("a note shows as text")
        << 0 << Consent::Refused << true << u"<a href=\"verdalis-page:find-photos\">x</a> & y"_s
        << open +
               u"<p class=\"lookup-note\" role=\"status\">&lt;a "
               u"href=&quot;verdalis-page:find-photos&quot;&gt;x"
               "&lt;/a&gt; &amp; y</p>\r\n"_s +
               close;
}

void TestPhotoPage::lookupBlock()
{
    QFETCH(int, photos);
    QFETCH(Settings::OnlineLookups, consent);
    QFETCH(bool, offer);
    QFETCH(QString, note);
    QFETCH(QString, expected);
    QCOMPARE(PhotoPage::lookupBlock(photos, consent, offer, note), expected);
}

// Only rows with a non-empty path count. 莲 has three rows, one without a path, giving 2. 菊花 has
// only its placeholder, giving 0.
void TestPhotoPage::photoCount()
{
    std::unique_ptr<ResultSet> plantRows;
    QList<PhotoPage::Row> rows;
    QVERIFY(PhotoPage::readRows(*m_db, u"莲"_s, &plantRows, &rows));
    // Two photos and a row without a path.
    QCOMPARE(PhotoPage::photoCount(rows), 2);
    // The same plantRows and rows are passed again, and the previous contents are replaced.
    QVERIFY(PhotoPage::readRows(*m_db, u"菊花"_s, &plantRows, &rows));
    QCOMPARE(PhotoPage::photoCount(rows), 0);
}

QTEST_GUILESS_MAIN(TestPhotoPage)
#include "tst_photopage.moc"
