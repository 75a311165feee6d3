// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// What Commons is asked and how its answers read, in the shapes the API gives
// (tests/photos/fixtures/commons).
#include "photos/fetch/CommonsAnswers.h"

#include <QFile>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::Literals::StringLiterals;
using namespace CommonsAnswers;

namespace {

// Reads a Commons fixture whole, as raw bytes. If the file cannot be opened, qFatal stops the run,
// so no test ever compares against empty input. The folder comes from the VERDALIS_SOURCE_DIR
// macro, which is fixed at compile time.
QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(VERDALIS_SOURCE_DIR "/tests/photos/fixtures/commons/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no fixture %s", qPrintable(file.fileName()));
    return file.readAll();
}

// A photo as "address|licence|author|page", the fields a credit is made of.
QStringList described(const QList<IncomingPhoto>& photos)
{
    // Each photo becomes one line, with its fields joined by '|'. A whole expected photo can then
    // be written as one string and compared as part of one QStringList.
    QStringList lines;
    for (const IncomingPhoto& photo : photos) {
        lines.append(photo.address + u'|' + photo.licence + u'|' + photo.author + u'|' + photo.sourcePage);
        // Any photo not filed under exactly the one name Rosa chinensis, or under another source,
        // adds an extra line. The list comparison then fails and its message shows the wrong
        // filing. Photos filed correctly add nothing.
        if (photo.names != QStringList{u"Rosa chinensis"_s} || photo.source != u"Wikimedia Commons"_s)
            lines.append(u"filed wrongly: "_s + photo.names.join(u',') + u' ' + photo.source);
    }
    return lines;
}

// What a server reads from the address: every %XX decoded.
QString asTheServerReads(const QUrl& address)
{
    // toEncoded gives the percent-encoded bytes as sent, and decoding every %XX lets expected
    // requests be written readably. Decoding also hides whether an '&' or '+' was escaped, so
    // categoryRequestIsEncoded checks the raw bytes separately for that.
    return QString::fromUtf8(QByteArray::fromPercentEncoding(address.toEncoded()));
}

} // namespace

// Each private slot is a QtTest function. A slot ending in _data builds a table of rows for the
// slot of the same name without the suffix, and QFETCH reads the columns of each row in turn.
class CommonsAnswersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void plainText_data()
    {
        // Each row pairs Commons markup with the plain text expected from it. An empty expectation
        // is what plainText gives when no author can be named.
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        QTest::newRow("a user's link, a no-break space")
            << u"<a href=\"//commons.wikimedia.org/wiki/User:Li_Wei\" title=\"User:Li Wei\">Li&#160;Wei</a>\n"_s
            << u"Li Wei"_s;
        QTest::newRow("entities") << u"M&uuml;ller &amp; S&#xF6;hne &lt;b&gt; &#8211; &quot;x&quot;"_s
                                  << u"Müller & Söhne <b> – \"x\""_s;
        QTest::newRow("a quoted '>' inside a tag")
            << u"<span title=\"a > b\">Jane</span> <i>Doe</i>"_s << u"Jane Doe"_s;
        QTest::newRow("a style's content and a comment dropped")
            << u"<style>.fn{color:red}</style><!-- x > y -->Sam<script>alert(1)</script> Doe"_s
            << u"Sam Doe"_s;
        QTest::newRow("lines part words") << u"Anna<br/>Berg<div>Carl</div>"_s << u"Anna Berg Carl"_s;
        // A '<' that begins no tag is kept as text. Compare the next row, where an unclosed tag
        // drops everything after "Anna".
        QTest::newRow("text that looks like markup") << u"A < B & C <3"_s << u"A < B & C <3"_s;
        QTest::newRow("a tag cut short") << u"Anna <a href=\"x"_s << u"Anna"_s;
        // "Unknown author" and "anonymous" both give an empty string, the same result as empty
        // input.
        QTest::newRow("unknown author") << u"<span class=\"fn value\">Unknown author</span>"_s << QString();
        QTest::newRow("anonymous") << u"anonymous"_s << QString();
        QTest::newRow("a control character") << u"Anna\u0007Berg"_s << u"Anna Berg"_s;
        // Entities for code point zero and for a lone surrogate are not dropped: each becomes
        // U+FFFD.
        QTest::newRow("an entity of no character") << u"A&#0;B&#xD800;"_s << u"A\uFFFDB\uFFFD"_s;
        QTest::newRow("empty") << QString() << QString();
    }
    void plainText()
    {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QCOMPARE(CommonsAnswers::plainText(html), text);
    }

    // A whole table where a name should be is cut to a name's length.
    void longMarkupIsCut()
    {
        // The 500 'x' after the opening tags give exactly 200 characters, ending in an ellipsis.
        // The ellipsis therefore counts within the 200.
        const QString author = CommonsAnswers::plainText(u"<table><tr><td>"_s + QString(500, u'x'));
        QCOMPARE(author.size(), 200);
        QVERIFY(author.endsWith(u'…'));
    }

    void freeLicence_data()
    {
        QTest::addColumn<QString>("shortName");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("licence");
        // `none` means no address in the second column. In the third it means no licence a photo
        // may be taken under.
        const QString none;
        QTest::newRow("CC BY-SA 4.0") << u"CC BY-SA 4.0"_s << none << u"CC BY-SA 4.0"_s;
        QTest::newRow("CC BY 2.0") << u"CC BY 2.0"_s << none << u"CC BY 2.0"_s;
        // A national port, a migrated licence or a list of versions are each reduced to the
        // licence family and its first version.
        QTest::newRow("a port") << u"CC BY-SA 3.0 de"_s << none << u"CC BY-SA 3.0"_s;
        QTest::newRow("migrated") << u"CC-BY-SA-3.0-migrated"_s << none << u"CC BY-SA 3.0"_s;
        QTest::newRow("several versions") << u"CC BY-SA 3.0,2.5,2.0,1.0"_s << none << u"CC BY-SA 3.0"_s;
        QTest::newRow("no version") << u"CC BY"_s << none << u"CC BY"_s;
        QTest::newRow("CC0") << u"CC0"_s << none << u"CC0"_s;
        QTest::newRow("Public domain") << u"Public domain"_s << none << u"PD"_s;
        QTest::newRow("PD") << u"PD"_s << none << u"PD"_s;
        QTest::newRow("PD-self") << u"PD-self"_s << none << u"PD"_s;
        QTest::newRow("PD-US-expired") << u"PD-US-expired"_s << none << u"PD"_s;
        // Non-commercial, no-derivatives, GFDL and the bare name "Attribution" all give none. A
        // GFDL address does not change this.
        QTest::newRow("non-commercial") << u"CC BY-NC-SA 2.0"_s << none << none;
        QTest::newRow("no derivatives") << u"CC BY-ND 4.0"_s << none << none;
        QTest::newRow("GFDL") << u"GFDL"_s << u"http://www.gnu.org/copyleft/fdl.html"_s << none;
        QTest::newRow("Attribution") << u"Attribution"_s << none << none;
        QTest::newRow("a name that only starts alike") << u"PDF licence"_s << none << none;
        // With no short name, the licence is read from the Creative Commons address instead. A
        // non-commercial address still gives none.
        QTest::newRow("no name, a CC address")
            << QString() << u"https://creativecommons.org/licenses/by-sa/4.0/deed.en"_s << u"CC BY-SA 4.0"_s;
        QTest::newRow("no name, CC0's address")
            << QString() << u"http://creativecommons.org/publicdomain/zero/1.0/"_s << u"CC0"_s;
        QTest::newRow("no name, a non-commercial address")
            << QString() << u"https://creativecommons.org/licenses/by-nc/2.0/"_s << none;
        QTest::newRow("nothing") << QString() << QString() << none;
    }
    void freeLicence()
    {
        QFETCH(QString, shortName);
        QFETCH(QString, address);
        QFETCH(QString, licence);
        QCOMPARE(CommonsAnswers::freeLicence(shortName, address), licence);
    }

    // The request as Commons documents it; a name's '+', '&' and '%' stay part of it.
    void categoryRequestIsEncoded()
    {
        const QUrl api(u"https://commons.wikimedia.org/w/api.php"_s);
        // The name's leading blank and doubled blank come out as the single blank in
        // "Category:Rosa chinensis", so the name is trimmed and its inner blanks collapsed.
        QCOMPARE(asTheServerReads(categoryRequest(api, u" Rosa  chinensis"_s)),
                 u"https://commons.wikimedia.org/w/api.php?action=query&format=json&formatversion=2"
                 u"&generator=categorymembers&gcmtitle=Category:Rosa chinensis&gcmtype=file&gcmlimit=50"
                 u"&prop=imageinfo&iiprop=url|extmetadata|mime&iiurlwidth=960"
                 u"&iiextmetadatafilter=Artist|LicenseShortName|LicenseUrl&maxlag=5"_s);
        // '+', '&', '=' and '%' in the name must go out escaped (%2B, %26, %3D, %2541), or the
        // server would split or change the parameter. Decoding it with QUrlQuery then gives the
        // name back unchanged.
        const QUrl odd = categoryRequest(api, u"+ Crataegomespilus & x=y %41"_s);
        QVERIFY(odd.isValid());
        const QByteArray sent = odd.toEncoded();
        QVERIFY2(sent.contains("gcmtitle=Category%3A%2B%20Crataegomespilus%20%26%20x%3Dy%20%2541&"),
                 sent.constData());
        QCOMPARE(QUrlQuery(odd).queryItemValue(u"gcmtitle"_s, QUrl::FullyDecoded),
                 u"Category:+ Crataegomespilus & x=y %41"_s);
    }

    void creditsRequestNamesEachTitle()
    {
        // The request is built on whatever api address is given. Here the titles are joined by '|'
        // in their order, and the umlaut reads back decoded.
        const QUrl asked = creditsRequest(QUrl(u"http://127.0.0.1:9/w/api.php"_s),
                                          {u"File:A b.jpg"_s, u"File:Dill blüht.jpg"_s});
        QCOMPARE(asTheServerReads(asked),
                 u"http://127.0.0.1:9/w/api.php?action=query&format=json&formatversion=2&prop=imageinfo"
                 u"&iiprop=extmetadata&iiextmetadatafilter=Artist|LicenseShortName|LicenseUrl"
                 u"&titles=File:A b.jpg|File:Dill blüht.jpg&maxlag=5"_s);
    }

    void batchesOfFifty()
    {
        // 120 distinct titles, a repeat and an empty title give batches of 50, 50 and 20. The
        // repeat and the empty title are dropped, and the order is kept, so File:119.jpg ends the
        // last batch.
        QStringList titles;
        for (int i = 0; i < 120; ++i)
            titles.append(u"File:%1.jpg"_s.arg(i));
        titles.append(u"File:7.jpg"_s); // once is enough
        titles.append(QString());
        const QList<QStringList> all = batches(titles);
        QCOMPARE(all.size(), 3);
        QCOMPARE(all.at(0).size(), 50);
        QCOMPARE(all.at(1).size(), 50);
        QCOMPARE(all.at(2).size(), 20);
        QCOMPARE(all.at(2).constLast(), u"File:119.jpg"_s);
        // No titles give no batches, not one empty batch.
        QVERIFY(batches({}).isEmpty());
    }

    void fileTitle_data()
    {
        // Only full-size upload addresses give a title, with underscores as blanks and the name
        // percent-decoded. Thumbnails, other hosts, names holding '|' and bare relative paths give
        // an empty string.
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("title");
        QTest::newRow("underscores as blanks")
            << u"https://upload.wikimedia.org/wikipedia/commons/0/04/Acacia_mimosa_-_Madeira_-_IMG_0306.jpg"_s
            << u"File:Acacia mimosa - Madeira - IMG 0306.jpg"_s;
        QTest::newRow("percent-decoded")
            << u"https://upload.wikimedia.org/wikipedia/commons/a/ab/Dill_bl%C3%BCht_%26_%28x%29.jpg"_s
            << u"File:Dill blüht & (x).jpg"_s;
        QTest::newRow("a thumbnail")
            << u"https://upload.wikimedia.org/wikipedia/commons/thumb/a/ab/A.jpg/960px-A.jpg"_s << QString();
        QTest::newRow("another server") << u"https://example.org/wikipedia/commons/a/ab/A.jpg"_s << QString();
        QTest::newRow("a '|' would part the titles")
            << u"https://upload.wikimedia.org/wikipedia/commons/a/ab/A%7CB.jpg"_s << QString();
        QTest::newRow("a path of the bundled catalogue") << u"0/04/A.jpg"_s << QString();
    }
    void fileTitle()
    {
        QFETCH(QString, address);
        QFETCH(QString, title);
        QCOMPARE(CommonsAnswers::fileTitle(address), title);
    }

    // A category of six files: a sound and a GFDL photo left out, the rest taken with
    // their credits as text and their licences in the catalogue's words; the limit
    // counts photos taken, and what comes after it is not counted.
    void categoryPhotos_data()
    {
        // With limit 1, both counts are 0; with limit 2, both are 1. For that to hold, the sound
        // and the GFDL photo must come between the first and second photos taken.
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("photos");
        QTest::addColumn<int>("leftOutForLicence");
        QTest::addColumn<int>("notImages");
        // The expected address keeps its percent-escapes while the page address has plain
        // parentheses. Each is compared exactly as readCategory gives it.
        const QString jpeg = u"https://upload.wikimedia.org/wikipedia/commons/3/3a/"
                             u"Rosa_chinensis_flower.jpg|CC BY-SA 4.0|Li Wei|"
                             u"https://commons.wikimedia.org/wiki/File:Rosa_chinensis_flower.jpg"_s;
        const QString drawing = u"https://upload.wikimedia.org/wikipedia/commons/d/d0/"
                                u"Rosa_chinensis_%26_Rosa_gigantea_%28drawing%29"
                                u".png|PD|Jane & John Doe|https://commons.wikimedia.org/wiki/"
                                u"File:Rosa_chinensis_%26_Rosa_gigantea_(drawing).png"_s;
        // The drawing in the SVG has no author, so its third field is empty.
        const QString svg =
            u"https://upload.wikimedia.org/wikipedia/commons/e/e5/Rosa_chinensis_leaf.svg|CC0||"
            u"https://commons.wikimedia.org/wiki/File:Rosa_chinensis_leaf.svg"_s;
        const QString hips =
            u"https://upload.wikimedia.org/wikipedia/commons/f/f6/Rosa_chinensis_hips.jpg|"
            u"CC BY 2.0|Wang Fang|https://commons.wikimedia.org/wiki/File:Rosa_chinensis_hips.jpg"_s;
        QTest::newRow("all") << 50 << QStringList{jpeg, drawing, svg, hips} << 1 << 1;
        QTest::newRow("two") << 2 << QStringList{jpeg, drawing} << 1 << 1;
        QTest::newRow("one") << 1 << QStringList{jpeg} << 0 << 0;
    }
    void categoryPhotos()
    {
        QFETCH(int, limit);
        QFETCH(QStringList, photos);
        QFETCH(int, leftOutForLicence);
        QFETCH(int, notImages);
        const CategoryFiles files =
            readCategory(fixture(u"category-rosa-chinensis.json"_s), u"Rosa chinensis"_s, limit);
        QCOMPARE(files.outcome, Outcome::Found);
        QCOMPARE(described(files.photos), photos);
        QCOMPARE(files.leftOutForLicence, leftOutForLicence);
        QCOMPARE(files.notImages, notImages);
    }

    void answerOutcomes_data()
    {
        // Each body goes through readCategory, readCredits and isLagged, so all three must agree
        // on the outcome. Only readCategory's error text is compared.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("error");
        QTest::newRow("no category") << fixture(u"no-category.json"_s) << Outcome::NotFound << QString();
        QTest::newRow("lagged") << fixture(u"maxlag.json"_s) << Outcome::Lagged
                                << u"maxlag: Waiting for 10.64.48.35: 6.24 seconds lagged."_s;
        QTest::newRow("another error")
            << QByteArray("{\"error\":{\"code\":\"badvalue\",\"info\":\"Unrecognized value for parameter "
                          "'prop'.\"}}")
            << Outcome::Refused << u"badvalue: Unrecognized value for parameter 'prop'."_s;
        QTest::newRow("no JSON") << QByteArray("<html>Wikimedia Error</html>") << Outcome::Unreadable
                                 << QString();
        // A "query" that is an array rather than an object cannot be read.
        QTest::newRow("a query of the wrong kind")
            << QByteArray("{\"query\":[1]}") << Outcome::Unreadable << QString();
        // A page titled like an error code is an ordinary page, not a lag.
        QTest::newRow("a page whose title is the error's code")
            << QByteArray("{\"query\":{\"pages\":[{\"title\":\"maxlag\"}]}}") << Outcome::Found << QString();
        // A query with no pages still counts as Found, only with no photos, unlike the array
        // above.
        QTest::newRow("no pages") << QByteArray("{\"query\":{}}") << Outcome::Found << QString();
    }
    void answerOutcomes()
    {
        QFETCH(QByteArray, body);
        QFETCH(Outcome, outcome);
        QFETCH(QString, error);
        const CategoryFiles files = readCategory(body, u"Rosa chinensis"_s, 3);
        QCOMPARE(files.outcome, outcome);
        QCOMPARE(files.error, error);
        QVERIFY(files.photos.isEmpty());
        const Credits credits = readCredits(body);
        QCOMPARE(credits.outcome, outcome);
        // isLagged is true for the lagged row only.
        QCOMPARE(isLagged(body), outcome == Outcome::Lagged);
        QVERIFY(credits.byTitle.isEmpty());
    }

    // Credits by the titles asked, though Commons writes one otherwise; a licence no
    // photo is taken under is none; a file gone is named.
    void creditsByTitleAsked()
    {
        // Credits are keyed by the title asked for. The acacia key starts in lower case even
        // though Commons writes the title another way.
        const Credits credits = readCredits(fixture(u"credits.json"_s));
        QCOMPARE(credits.outcome, Outcome::Found);
        QCOMPARE(credits.byTitle.size(), 2);
        const FileCredit acacia = credits.byTitle.value(u"File:acacia mimosa - Madeira - IMG 0306.jpg"_s);
        QCOMPARE(acacia.author, u"Alvesgaspar"_s);
        QCOMPARE(acacia.licence, u"CC BY-SA 3.0"_s);
        const FileCredit dill = credits.byTitle.value(u"File:Dill blüht.jpg"_s);
        QCOMPARE(dill.author, u"Müller & Söhne"_s);
        // Dill's author is read, but its licence is not one a photo is taken under, so the licence
        // is empty.
        QCOMPARE(dill.licence, QString());
        // A title Commons reports as missing is listed here rather than given a credit.
        QCOMPARE(credits.missing, QStringList{u"File:Gone since.jpg"_s});
    }
};

// The tests run under a QCoreApplication, without a GUI. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(CommonsAnswersTest)
#include "tst_commonsanswers.moc"
