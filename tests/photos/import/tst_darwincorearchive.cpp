// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// GBIF downloads, zipped and unpacked: the photos of the fixture field by field, the
// join of multimedia.txt to occurrence.txt whatever their order and line ends, a
// download larger than the reader's chunks, and the downloads that cannot be read.
#include "PhotoFields.h"
#include "ZipFixture.h"
#include "photos/import/DarwinCoreArchive.h"
#include "support/Files.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace Qt::Literals::StringLiterals;

using Skipped = DarwinCoreArchive::Skipped;

// Lets QTest::addColumn<Skipped> and QFETCH keep a Skipped in a data row, as the skipped column of
// joins_data() does.
Q_DECLARE_METATYPE(Skipped)

namespace DarwinCoreArchive {

// What a failed comparison prints.
char* toString(const Skipped& skipped)
{
    // QTest finds toString for QCOMPARE on a Skipped through its namespace, and it frees the
    // returned text with delete[], which is why the copy comes from qstrdup. Each count is printed
    // under its own label, and longRows is joined by ", ", so a failed comparison shows which
    // tally differs.
    return qstrdup(
        qPrintable(u"not images %1, bad addresses %2, no occurrence %3, no name %4, too long %5, long "
                   u"occurrences %6, long rows %7"_s.arg(skipped.notImages)
                       .arg(skipped.badAddresses)
                       .arg(skipped.noOccurrence)
                       .arg(skipped.noName)
                       .arg(skipped.tooLong)
                       .arg(skipped.longOccurrences)
                       .arg(skipped.longRows.join(u", "_s))));
}

} // namespace DarwinCoreArchive

namespace {

// Builds a Skipped from counts given by position. The last three default to nothing, so most rows
// pass only four numbers. For example, counts(3, 4, 2, 1) reads as 3 not images, 4 bad addresses,
// 2 without an occurrence and 1 without a name.
Skipped counts(int notImages, int badAddresses, int noOccurrence, int noName, int tooLong = 0,
               int longOccurrences = 0, const QStringList& longRows = {})
{
    Skipped skipped;
    skipped.notImages = notImages;
    skipped.badAddresses = badAddresses;
    skipped.noOccurrence = noOccurrence;
    skipped.noName = noName;
    skipped.tooLong = tooLong;
    skipped.longOccurrences = longOccurrences;
    skipped.longRows = longRows;
    return skipped;
}

// Taken from the source tree at build time through the macro, so the fixture is read where it lies
// and never copied.
const QString fixtureFolder = QStringLiteral(VERDALIS_SOURCE_DIR "/tests/photos/fixtures/dwca");

// The licence column's text as the reader hands it on: the expected photos hold these addresses
// unchanged in their licence field.
const QString by = u"http://creativecommons.org/licenses/by/4.0/legalcode"_s;
const QString byNc = u"http://creativecommons.org/licenses/by-nc/4.0/legalcode"_s;
const QString cc0 = u"http://creativecommons.org/publicdomain/zero/1.0/legalcode"_s;

// A tab-separated file: the header, then the rows.
QByteArray table(const QList<QByteArray>& header, const QList<QList<QByteArray>>& rows)
{
    // Every row ends with '\n', the last one too. Cases that want a file without a final line end
    // chop one byte. Row lengths are not checked against the header, and the short-rows case
    // depends on that.
    QByteArray text = header.join('\t') + '\n';
    for (const QList<QByteArray>& row : rows)
        text += row.join('\t') + '\n';
    return text;
}

// occurrence() returns its four fields in this order. Cases that need other columns or another
// order build their own header.
const QList<QByteArray> occurrenceHeader = {"gbifID", "scientificName", "species", "acceptedScientificName"};
// image() and the hand-written multimedia rows give exactly these eight fields by position.
const QList<QByteArray> multimediaHeader = {"gbifID",     "type",    "format",  "identifier",
                                            "references", "creator", "license", "rightsHolder"};

QList<QByteArray> occurrence(const QByteArray& id, const QByteArray& scientific, const QByteArray& species,
                             const QByteArray& accepted)
{
    return {id, scientific, species, accepted};
}

QList<QByteArray> image(const QByteArray& id, const QByteArray& address, const QByteArray& creator = "Li Wei",
                        const QByteArray& type = "StillImage", const QByteArray& format = "image/jpeg")
{
    // References and rightsHolder are left empty and the licence is always CC0. So photo() can
    // expect the creator as author and the occurrence's GBIF page as the page.
    return {id, type, format, address, {}, creator, "CC0", {}};
}

// A photo of the small downloads: CC0, Li Wei, the occurrence's page.
QStringList photo(const QString& names, const QString& address, const QString& id)
{
    // The seven fields in photoFields' order: the names, the address, an empty caption, the
    // licence, the author, the source and the page that occurrencePage builds from the id.
    return {
        names, address, QString(), u"CC0"_s, u"Li Wei"_s, u"GBIF"_s, DarwinCoreArchive::occurrencePage(id)};
}

// Writes the download's files into `folder` and zips them as `folder`.zip.
bool writeDownload(const QString& folder, const ZipFixture::Entries& files)
{
    // The same entries go to a folder and then to a zip beside it, so each case can be read in
    // both forms. The first write that fails stops it with false.
    if (!QDir().mkpath(folder))
        return false;
    for (const auto& [name, bytes] : files)
        if (!writeFile(folder + u'/' + name, bytes))
            return false;
    // The zip is named after the folder plus ".zip", which joins() and errors() rely on when they
    // pick the zipped path.
    return ZipFixture::write(folder + u".zip"_s, files);
}

} // namespace

class TestDarwinCoreArchive final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void fixture_data();
    void fixture();
    void joins_data();
    void joins();
    void largeDownload();
    void handsOnInBatches();
    void errors_data();
    void errors();
    void corruptMember();

private:
    // Holds every folder and zip the tests write until the test case ends. m_zip lies in it.
    QTemporaryDir m_dir;
    QString m_zip;
};

void TestDarwinCoreArchive::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The fixture is packed once for the whole test case, under a name shaped like a GBIF
    // download's. fixture() reads it beside the unpacked folder.
    m_zip = m_dir.filePath(u"0012345-230530130749713.zip"_s);
    QString error;
    QVERIFY2(ZipFixture::packFolder(fixtureFolder, m_zip, &error), qPrintable(error));
}

void TestDarwinCoreArchive::fixture_data()
{
    QTest::addColumn<bool>("zipped");
    QTest::newRow("zip") << true;
    QTest::newRow("folder") << false;
}

// The fixture's images in multimedia.txt's order (not occurrence.txt's), each field.
void TestDarwinCoreArchive::fixture()
{
    // The same expected photos must come out of the zip and out of the folder.
    QFETCH(bool, zipped);
    QList<IncomingPhoto> photos;
    Skipped skipped;
    QString error;
    QVERIFY2(DarwinCoreArchive::read(zipped ? m_zip : fixtureFolder, &photos, &skipped, &error),
             qPrintable(error));

    // The names are ordered species, then acceptedScientificName, then scientificName. They are
    // joined by " | " as photoFields does. Here all three differ, so all three are given.
    const QString nelumbo = u"Nelumbo nucifera | Nelumbo nucifera Gaertn. | Nelumbo speciosa Willd."_s;
    const QList<QStringList> expected = {
        // An occurrence with two photos: both are given, each with its own page.
        {nelumbo, u"https://photos.example.org/gbif/4100000004-1.jpg"_s, QString(), by, u"Wang Fang"_s,
         u"GBIF"_s, u"https://www.inaturalist.org/photos/300000041"_s},
        // No references: the occurrence's page at GBIF. The accepted name repeats the
        // scientific name and is given once.
        {u"Rosa chinensis | Rosa chinensis Jacq."_s, u"https://photos.example.org/gbif/4100000001.jpg"_s,
         QString(), by, u"Li Wei"_s, u"GBIF"_s, u"https://www.gbif.org/occurrence/4100000001"_s},
        // Species empty, the name with its author; no creator: the rights holder.
        {u"Ginkgo biloba L."_s, u"https://photos.example.org/gbif/4100000002.jpg"_s, QString(), byNc,
         u"Example Herbarium"_s, u"GBIF"_s, u"https://www.gbif.org/occurrence/4100000002"_s},
        // type empty, format image/png; references no web address.
        {nelumbo, u"https://photos.example.org/gbif/4100000004-2.png"_s, QString(), by, u"Wang Fang"_s,
         u"GBIF"_s, u"https://www.gbif.org/occurrence/4100000004"_s},
        // A plant the checklist does not have: given, the catalogue side drops it.
        {u"Arbutus menziesii | Arbutus menziesii Pursh"_s,
         u"https://photos.example.org/gbif/4100000003.jpg"_s, QString(), cc0, u"Sam Doe"_s, u"GBIF"_s,
         u"https://www.inaturalist.org/photos/300000003"_s},
    };
    // Compared as lists of fields, so a failure shows the photo and the field that differ.
    QCOMPARE(photoFields(photos), expected);
    // A sound, and a master file without an identifier.
    QCOMPARE(skipped, counts(1, 1, 0, 0));
    // total() must agree with the two rows counted above.
    QCOMPARE(skipped.total(), 2);
}

// What the join makes of rows in any order, columns in any order, CR LF line ends,
// rows shorter than the header, and images it cannot give.
void TestDarwinCoreArchive::joins_data()
{
    QTest::addColumn<QByteArray>("occurrences");
    QTest::addColumn<QByteArray>("multimedia");
    QTest::addColumn<QList<QStringList>>("expected");
    QTest::addColumn<Skipped>("skipped");

    // Three occurrences shared by most rows: one whose accepted name repeats the scientific name,
    // one with no species, and one whose three names all differ.
    const QByteArray occurrences =
        table(occurrenceHeader,
              {
                  occurrence("1", "Rosa chinensis Jacq.", "Rosa chinensis", "Rosa chinensis Jacq."),
                  occurrence("2", "Ginkgo biloba L.", "", "Ginkgo biloba L."),
                  occurrence("3", "Nelumbo speciosa Willd.", "Nelumbo nucifera", "Nelumbo nucifera Gaertn."),
              });
    const QString rosa = u"Rosa chinensis | Rosa chinensis Jacq."_s;
    const QString ginkgo = u"Ginkgo biloba L."_s;
    const QString nelumbo = u"Nelumbo nucifera | Nelumbo nucifera Gaertn. | Nelumbo speciosa Willd."_s;
    // c starts with plain http, so both web schemes are shown to pass.
    const QString a = u"https://example.org/a.jpg"_s, b = u"https://example.org/b.jpg"_s,
                  c = u"http://example.org/c.jpg"_s, d = u"https://example.org/d.jpg"_s;

    // Occurrence 3 has two images here, split by another row. Each gives its own photo, in
    // multimedia.txt's order.
    QTest::newRow("multimedia order")
        << occurrences
        << table(multimediaHeader, {image("3", a.toUtf8()), image("1", b.toUtf8()), image("3", c.toUtf8()),
                                    image("2", d.toUtf8())})
        << QList<QStringList>{photo(nelumbo, a, u"3"_s), photo(rosa, b, u"1"_s), photo(nelumbo, c, u"3"_s),
                              photo(ginkgo, d, u"2"_s)}
        << Skipped{};

    // Columns found by name: the same rows with the columns turned round.
    QByteArray reversedOccurrences, reversedMultimedia;
    // Every line is reversed, the header included. The empty piece after the final '\n' adds a
    // blank line at the end, which the reader passes over.
    for (const QByteArray& line : occurrences.split('\n')) {
        QList<QByteArray> fields = line.split('\t');
        std::reverse(fields.begin(), fields.end());
        reversedOccurrences += fields.join('\t') + '\n';
    }
    for (const QByteArray& line : table(multimediaHeader, {image("1", a.toUtf8())}).split('\n')) {
        QList<QByteArray> fields = line.split('\t');
        std::reverse(fields.begin(), fields.end());
        reversedMultimedia += fields.join('\t') + '\n';
    }
    QTest::newRow("columns in another order") << reversedOccurrences << reversedMultimedia
                                              << QList<QStringList>{photo(rosa, a, u"1"_s)} << Skipped{};

    // replace turns every line end to CR LF, the header's as well, in both files.
    QByteArray crlf = table(multimediaHeader, {image("2", a.toUtf8()), image("1", b.toUtf8())});
    crlf.replace("\n", "\r\n");
    QByteArray crlfOccurrences = occurrences;
    crlfOccurrences.replace("\n", "\r\n");
    QTest::newRow("CR LF") << crlfOccurrences << crlf
                           << QList<QStringList>{photo(ginkgo, a, u"2"_s), photo(rosa, b, u"1"_s)}
                           << Skipped{};

    // Chopping the last '\n' leaves the only image row ending at the end of the file. Meanwhile
    // occurrence.txt gets two blank lines after its rows.
    QByteArray unended = table(multimediaHeader, {image("1", a.toUtf8())});
    unended.chop(1);
    QTest::newRow("no line end at the end, blank lines")
        << QByteArray(occurrences + "\n\n") << unended << QList<QStringList>{photo(rosa, a, u"1"_s)}
        << Skipped{};

    // GBIF leaves no trailing field out, but a shorter row is read with empty fields.
    QTest::newRow("short rows") << table(occurrenceHeader, {{"1", "Rosa chinensis Jacq."}})
                                << table(multimediaHeader, {{"1", "StillImage", "image/jpeg", a.toUtf8()}})
                                << QList<QStringList>{{u"Rosa chinensis Jacq."_s, a, QString(), QString(),
                                                       QString(), u"GBIF"_s,
                                                       DarwinCoreArchive::occurrencePage(u"1"_s)}}
                                << Skipped{};

    // Tally: video, sound and the untyped octet-stream are 3 not images. ftp, file, a bare name
    // and an empty identifier are 4 bad addresses. Id 99 and the empty gbifID are 2 without an
    // occurrence. Occurrence 4, with every name empty, is 1 without a name. Only occurrence 2's
    // image is given.
    QTest::newRow("images skipped")
        << occurrences + "4\t\t\t\n"
        << table(multimediaHeader,
                 {
                     image("1", "https://example.org/video.mp4", "Li Wei", "MovingImage", "video/mp4"),
                     image("1", "https://example.org/sound.mp3", "Li Wei", "Sound", "audio/mpeg"),
                     image("1", "https://example.org/untyped.bin", "Li Wei", "", "application/octet-stream"),
                     image("1", "ftp://example.org/a.jpg"),
                     image("1", "file:///home/someone/a.jpg"),
                     image("1", "a.jpg"),
                     image("1", ""),
                     image("99", b.toUtf8()), // no such occurrence
                     image("", b.toUtf8()),   // no gbifID
                     image("4", c.toUtf8()),  // an occurrence without names
                     image("2", d.toUtf8()),
                 })
        << QList<QStringList>{photo(ginkgo, d, u"2"_s)} << counts(3, 4, 2, 1);

    // Kept as they are: the fetching side reads them as browsers do.
    QTest::newRow("addresses with spaces")
        << occurrences << table(multimediaHeader, {image("1", "https://example.org/my photo.jpg")})
        << QList<QStringList>{photo(rosa, u"https://example.org/my photo.jpg"_s, u"1"_s)} << Skipped{};

    // The type matches whatever its case, or as the full term's address. With the type empty, an
    // image format in upper case is enough.
    QTest::newRow("image types")
        << occurrences
        << table(multimediaHeader,
                 {
                     image("1", a.toUtf8(), "Li Wei", "stillimage", ""),
                     image("1", b.toUtf8(), "Li Wei", "http://purl.org/dc/dcmitype/StillImage", ""),
                     image("1", c.toUtf8(), "Li Wei", "", "IMAGE/JPEG"),
                 })
        << QList<QStringList>{photo(rosa, a, u"1"_s), photo(rosa, b, u"1"_s), photo(rosa, c, u"1"_s)}
        << Skipped{};

    // The licence is passed on as written, CC BY here. When both the creator and the rights holder
    // are empty, the photo has no author and no licence.
    QTest::newRow("author: creator, else rights holder, else none")
        << occurrences
        << table(multimediaHeader,
                 {
                     {"1", "StillImage", "", a.toUtf8(), "", "Li Wei", "CC BY", "Someone else"},
                     {"1", "StillImage", "", b.toUtf8(), "", "", "CC BY", "Example Herbarium"},
                     {"1", "StillImage", "", c.toUtf8(), "", "", "", ""},
                 })
        << QList<QStringList>{{rosa, a, QString(), u"CC BY"_s, u"Li Wei"_s, u"GBIF"_s,
                               DarwinCoreArchive::occurrencePage(u"1"_s)},
                              {rosa, b, QString(), u"CC BY"_s, u"Example Herbarium"_s, u"GBIF"_s,
                               DarwinCoreArchive::occurrencePage(u"1"_s)},
                              {rosa, c, QString(), QString(), QString(), u"GBIF"_s,
                               DarwinCoreArchive::occurrencePage(u"1"_s)}}
        << Skipped{};

    // The https page replaces the occurrence's page. The javascript: value is not taken, so the
    // photo falls back to occurrencePage("1").
    QTest::newRow("references as the page when it is a web address")
        << occurrences
        << table(multimediaHeader,
                 {
                     {"1", "StillImage", "", a.toUtf8(), "https://example.org/page/1", "Li Wei", "CC0", ""},
                     {"1", "StillImage", "", b.toUtf8(), "javascript:alert(1)", "Li Wei", "CC0", ""},
                 })
        << QList<QStringList>{{rosa, a, QString(), u"CC0"_s, u"Li Wei"_s, u"GBIF"_s,
                               u"https://example.org/page/1"_s},
                              photo(rosa, b, u"1"_s)}
        << Skipped{};

    // An occurrence given twice: its first row counts.
    QTest::newRow("occurrence repeated") << occurrences + "1\tRosa indica L.\t\t\n"
                                         << table(multimediaHeader, {image("1", a.toUtf8())})
                                         << QList<QStringList>{photo(rosa, a, u"1"_s)} << Skipped{};

    // The names are tried species, then acceptedScientificName, then scientificName:
    // a file with only some of these columns gives the ones it has.
    QTest::newRow("without acceptedScientificName")
        << table({"gbifID", "species", "scientificName"},
                 {{"3", "Nelumbo nucifera", "Nelumbo speciosa Willd."}, {"2", "", "Ginkgo biloba L."}})
        << table(multimediaHeader, {image("3", a.toUtf8()), image("2", b.toUtf8())})
        << QList<QStringList>{photo(u"Nelumbo nucifera | Nelumbo speciosa Willd."_s, a, u"3"_s),
                              photo(ginkgo, b, u"2"_s)}
        << Skipped{};
    // The columns are found by name, with gbifID last here. Only the scientific name is given.
    QTest::newRow("only scientificName")
        << table({"scientificName", "gbifID"}, {{"Rosa chinensis Jacq.", "1"}})
        << table(multimediaHeader, {image("1", a.toUtf8())})
        << QList<QStringList>{photo(u"Rosa chinensis Jacq."_s, a, u"1"_s)} << Skipped{};

    // A row with a line or a field over the limits is passed over, counted and named
    // by its line; the rows around it are read as ever.
    const QByteArray hugeLine(DarwinCoreArchive::maxLineBytes + 10, 'x');
    // longField is one byte over the field limit and hugeLine ten bytes over the line limit: the
    // smallest sizes the limits must catch.
    const QByteArray longField(DarwinCoreArchive::maxFieldBytes + 1, 'x');
    QTest::newRow("a line over the limit")
        << occurrences
        << table(multimediaHeader, {image("1", a.toUtf8())}) + hugeLine + '\n' +
               image("2", b.toUtf8()).join('\t')
        << QList<QStringList>{photo(rosa, a, u"1"_s), photo(ginkgo, b, u"2"_s)}
        << counts(0, 0, 0, 0, 1, 0, {u"multimedia.txt 第 3 行"_s});
    QTest::newRow("the last line over the limit, without a line end")
        << occurrences << table(multimediaHeader, {image("1", a.toUtf8())}) + hugeLine
        << QList<QStringList>{photo(rosa, a, u"1"_s)}
        << counts(0, 0, 0, 0, 1, 0, {u"multimedia.txt 第 3 行"_s});
    QTest::newRow("an identifier over the limit")
        << occurrences
        << table(multimediaHeader, {image("1", "https://example.org/" + longField), image("2", b.toUtf8())})
        << QList<QStringList>{photo(ginkgo, b, u"2"_s)}
        << counts(0, 0, 0, 0, 1, 0, {u"multimedia.txt 第 2 行"_s});
    QTest::newRow("an occurrence over the limit")
        << occurrences + "4\t" + longField + "\t\t\n" + hugeLine + "\n"
        << table(multimediaHeader, {image("4", a.toUtf8()), image("2", b.toUtf8())})
        << QList<QStringList>{photo(ginkgo, b, u"2"_s)}
        << counts(0, 0, 1, 0, 0, 2, {u"occurrence.txt 第 5 行"_s, u"occurrence.txt 第 6 行"_s});

    // Headers with no rows: no error, no photos, nothing skipped.
    QTest::newRow("header only") << table(occurrenceHeader, {}) << table(multimediaHeader, {})
                                 << QList<QStringList>{} << Skipped{};
}

void TestDarwinCoreArchive::joins()
{
    QFETCH(QByteArray, occurrences);
    QFETCH(QByteArray, multimedia);
    QFETCH(QList<QStringList>, expected);
    QFETCH(Skipped, skipped);
    // Each data row gets its own folder, named from its tag with the spaces turned to dashes. Its
    // zip lies beside it in m_dir.
    const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
    QVERIFY(writeDownload(folder, {{u"occurrence.txt"_s, occurrences}, {u"multimedia.txt"_s, multimedia}}));
    // The folder and the zip must give the same photos and the same counts.
    for (const QString& path : QStringList{folder, folder + u".zip"_s}) {
        QList<IncomingPhoto> photos;
        Skipped counts;
        QString error;
        QVERIFY2(DarwinCoreArchive::read(path, &photos, &counts, &error), qPrintable(error));
        QCOMPARE(photoFields(photos), expected);
        QCOMPARE(counts, skipped);
    }
}

// A download of many megabytes, read in chunks: the few occurrences its images name
// are found wherever they are, the last one on a line without a line end.
void TestDarwinCoreArchive::largeDownload()
{
    QList<QList<QByteArray>> occurrences;
    const QByteArray padding(300, 'x');
    for (int id = 1; id <= 30000; ++id)
        occurrences.append(
            occurrence(QByteArray::number(id), "Plantae " + QByteArray::number(id) + " " + padding, "", ""));
    QByteArray occurrenceText = table(occurrenceHeader, occurrences);
    // The last occurrence, 30000, the first image's, ends the file without a line end.
    occurrenceText.chop(1);
    QVERIFY(occurrenceText.size() > 8 * 1024 * 1024);
    // Last, first, middle: the photos must follow this order, whatever the occurrences' order.
    const QByteArray multimedia = table(multimediaHeader, {image("30000", "https://example.org/last.jpg"),
                                                           image("1", "https://example.org/first.jpg"),
                                                           image("12345", "https://example.org/middle.jpg")});
    const QString folder = m_dir.filePath(u"large"_s);
    QVERIFY(
        writeDownload(folder, {{u"multimedia.txt"_s, multimedia}, {u"occurrence.txt"_s, occurrenceText}}));

    for (const QString& path : QStringList{folder, folder + u".zip"_s}) {
        QList<IncomingPhoto> photos;
        Skipped skipped;
        QString error;
        QVERIFY2(DarwinCoreArchive::read(path, &photos, &skipped, &error), qPrintable(error));
        QCOMPARE(photos.size(), 3);
        // Species and accepted name are empty, so the scientific name, padding and all, is the
        // only name.
        QCOMPARE(photos.at(0).names, QStringList{u"Plantae 30000 "_s + QString::fromLatin1(padding)});
        QCOMPARE(photos.at(1).names, QStringList{u"Plantae 1 "_s + QString::fromLatin1(padding)});
        QCOMPARE(photos.at(2).names, QStringList{u"Plantae 12345 "_s + QString::fromLatin1(padding)});
        QCOMPARE(skipped, Skipped{});
    }
}

// Thousands of image rows: handed on a batch at a time as multimedia.txt is read, in
// its order, never all of them held until the end.
void TestDarwinCoreArchive::handsOnInBatches()
{
    // Ids run 0, 1, 2, 3 in turn. Id 0 has no occurrence and 3 has no name, 1125 rows each. Ids 1
    // and 2 give 2250 photos. The first is row 1; the last is row 4498, since 4499 falls on id 3.
    constexpr int rows = 4500;
    QList<QList<QByteArray>> images;
    for (int row = 0; row < rows; ++row)
        images.append(image(QByteArray::number(row % 4), "https://example.org/" + QByteArray::number(row)));
    const QString zip = m_dir.filePath(u"many-images.zip"_s);
    QVERIFY(ZipFixture::write(
        zip, {{u"occurrence.txt"_s, table(occurrenceHeader, {occurrence("1", "Rosa chinensis Jacq.", "", ""),
                                                             occurrence("2", "Ginkgo biloba L.", "", ""),
                                                             occurrence("3", "", "", "")})},
              {u"multimedia.txt"_s, table(multimediaHeader, images)}}));

    QList<qsizetype> batches;
    QStringList addresses;
    Skipped skipped;
    QString error;
    // Called once for each batch. It keeps the batch's size and its addresses in the order they
    // come, for the checks below.
    const auto take = [&](QList<IncomingPhoto>& batch) {
        batches.append(batch.size());
        for (const IncomingPhoto& photo : batch)
            addresses.append(photo.address);
    };
    QVERIFY2(DarwinCoreArchive::read(zip, take, &skipped, &error), qPrintable(error));
    QCOMPARE(addresses.size(), rows / 2);
    QCOMPARE(addresses.first(), u"https://example.org/1"_s);
    QCOMPARE(addresses.last(), u"https://example.org/%1"_s.arg(rows - 2));
    QCOMPARE(skipped, counts(0, 0, rows / 4, rows / 4));
    // No batch may be larger than batchSize. The message prints the first batch's size.
    QVERIFY2(*std::max_element(batches.cbegin(), batches.cend()) <= DarwinCoreArchive::batchSize,
             qPrintable(u"batches of %1 photos"_s.arg(batches.first())));
}

void TestDarwinCoreArchive::errors_data()
{
    QTest::addColumn<QString>("name");              // of the download in the temporary folder
    QTest::addColumn<QByteArray>("zipBytes");       // written as `name` when not null
    QTest::addColumn<ZipFixture::Entries>("files"); // else a download of these
    QTest::addColumn<bool>("zipped");
    QTest::addColumn<QStringList>("fragments");

    // The fixture's files as zip entries. The lambdas below copy them and change one file, so each
    // case differs from a whole download by one thing.
    const ZipFixture::Entries complete = ZipFixture::folderEntries(fixtureFolder);
    const auto without = [&](const QString& name) {
        ZipFixture::Entries entries = complete;
        entries.removeIf([&](const auto& entry) { return entry.first == name; });
        return entries;
    };
    // The file stays in the download, with no bytes, unlike without() which drops it.
    const auto emptied = [&](const QString& name) {
        ZipFixture::Entries entries = complete;
        for (auto& entry : entries)
            if (entry.first == name)
                entry.second.clear();
        return entries;
    };
    // `name` with each of `changes` (from, to) made.
    const auto changed = [&](const QString& name, const QList<std::pair<QByteArray, QByteArray>>& changes) {
        // Replaces every match of each pair in the named file, in the order given.
        ZipFixture::Entries entries = complete;
        for (auto& entry : entries)
            if (entry.first == name)
                for (const auto& [from, to] : changes)
                    entry.second.replace(from, to);
        return entries;
    };

    // Neither bytes nor files, so nothing is written at this path.
    QTest::newRow("missing") << u"nothing.zip"_s << QByteArray() << ZipFixture::Entries() << false
                             << QStringList{u"找不到 GBIF 下载"_s, u"nothing.zip"_s};
    // Text in a file named .zip must be rejected as no zip, not read as a table.
    QTest::newRow("not a zip") << u"download.zip"_s << "occurrence\tmultimedia\n"_ba << ZipFixture::Entries()
                               << false << QStringList{u"download.zip"_s, u"不是完好的 zip 文件"_s};
    // A file of no bytes under a .zip name is rejected as no zip too.
    QTest::newRow("empty file") << u"empty.zip"_s << ""_ba << ZipFixture::Entries() << false
                                << QStringList{u"empty.zip"_s, u"不是完好的 zip 文件"_s};

    // The missing-file and missing-column errors are checked for both the zip and the unpacked
    // folder.
    for (const bool zipped : {true, false}) {
        const char* form = zipped ? "zip" : "folder";
        QTest::addRow("%s without multimedia.txt", form)
            << u"no-multimedia"_s << QByteArray() << without(u"multimedia.txt"_s) << zipped
            << QStringList{u"no-multimedia"_s, u"中没有 multimedia.txt"_s};
        QTest::addRow("%s without occurrence.txt", form)
            << u"no-occurrence"_s << QByteArray() << without(u"occurrence.txt"_s) << zipped
            << QStringList{u"no-occurrence"_s, u"中没有 occurrence.txt"_s};
        // The tabs on both sides make sure only the header's identifier column is renamed.
        QTest::addRow("%s without a multimedia column", form)
            << u"no-identifier"_s << QByteArray()
            << changed(u"multimedia.txt"_s, {{"\tidentifier\t", "\tid\t"}}) << zipped
            << QStringList{u"no-identifier"_s, u"multimedia.txt 缺少列 identifier"_s};
        // All three name columns are renamed. The error must list all three and say at least one
        // is needed.
        QTest::addRow("%s without any name column", form)
            << u"no-names"_s << QByteArray()
            << changed(u"occurrence.txt"_s,
                       {{"\tspecies\tacceptedScientificName\t", "\tspecie\tacceptedName\t"},
                        {"\tscientificName\t", "\tname\t"}})
            << zipped
            << QStringList{u"no-names"_s,
                           u"occurrence.txt 缺少列 species、acceptedScientificName、scientificName"_s,
                           u"至少要有一列"_s};
        // An empty occurrence.txt is read as a file without columns. The error names gbifID and
        // species as missing.
        QTest::addRow("%s with an empty occurrence.txt", form)
            << u"empty-occurrence"_s << QByteArray() << emptied(u"occurrence.txt"_s) << zipped
            << QStringList{u"empty-occurrence"_s, u"occurrence.txt 缺少列 gbifID、species"_s};
    }
}

void TestDarwinCoreArchive::errors()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, zipBytes);
    QFETCH(ZipFixture::Entries, files);
    QFETCH(bool, zipped);
    QFETCH(QStringList, fragments);

    // A fresh folder for each row keeps files of earlier rows from being read.
    QTemporaryDir dir;
    QString path = dir.filePath(name);
    // Raw bytes are written at the path itself, for the cases that test what is no zip.
    if (!zipBytes.isNull())
        QVERIFY(writeFile(path, zipBytes));
    // Otherwise the download is written as a folder at `path`, and its zip is read instead when
    // zipped.
    if (!files.isEmpty()) {
        QVERIFY(writeDownload(path, files));
        if (zipped)
            path += u".zip"_s;
    }

    // Filled in beforehand, so the checks below show that a failed read empties the photos and
    // resets every count.
    QList<IncomingPhoto> photos{IncomingPhoto{}};
    Skipped skipped = counts(1, 1, 1, 1);
    QString error;
    QVERIFY(!DarwinCoreArchive::read(path, &photos, &skipped, &error));
    for (const QString& fragment : fragments)
        QVERIFY2(error.contains(fragment), qPrintable(error));
    QVERIFY(photos.isEmpty());
    QCOMPARE(skipped, Skipped{});
}

// A zip whose central directory is whole but whose deflated occurrence.txt is damaged
// (a bad download, a bad disk): found as it is read, an error that names the file.
void TestDarwinCoreArchive::corruptMember()
{
    // 2000 rows make the deflated file long enough for the bytes damaged below. The image names
    // occurrence 2000, the last row, so the damaged part lies before it.
    QList<QList<QByteArray>> occurrences;
    for (int id = 1; id <= 2000; ++id)
        occurrences.append(occurrence(QByteArray::number(id), "Rosa chinensis Jacq.", "Rosa chinensis", ""));
    const QByteArray occurrenceText = table(occurrenceHeader, occurrences);
    const QString zip = m_dir.filePath(u"corrupt.zip"_s);
    QVERIFY(ZipFixture::write(
        zip, {{u"multimedia.txt"_s, table(multimediaHeader, {image("2000", "https://example.org/a.jpg")})},
              {u"occurrence.txt"_s, occurrenceText}}));
    QByteArray bytes = readAll(zip);
    // The local header of occurrence.txt (its first mention; the central directory is
    // at the end): 30 bytes, the name, an extra field, then the deflated bytes.
    const qsizetype name = bytes.indexOf("occurrence.txt");
    // A zip local header is 30 bytes and ends right before the member's name, so the name's first
    // place fixes the header. Its signature is checked before anything else is read.
    const qsizetype header = name - 30;
    QVERIFY(header > 0 && bytes.mid(header, 4) == "PK\x03\x04");
    // The compression method at offset 8 must be 8, deflate. Otherwise the damage would not be
    // found by inflating.
    QCOMPARE(qFromLittleEndian<quint16>(bytes.constData() + header + 8), quint16(8)); // deflated
    // 14 is the length of "occurrence.txt". The extra field's length is the 16-bit value at offset
    // 28, so data is where the deflated bytes begin.
    const qsizetype data = name + 14 + qFromLittleEndian<quint16>(bytes.constData() + header + 28);
    // Flips bits in 20 bytes, from 40 to 60 bytes into the deflated data. The headers and the
    // central directory stay whole, so the zip still opens.
    for (qsizetype i = data + 40; i < data + 60; ++i)
        bytes[i] = char(bytes.at(i) ^ 0x5A);
    QVERIFY(writeFile(zip, bytes));

    QList<IncomingPhoto> photos;
    Skipped skipped;
    QString error;
    // The read fails only while inflating. The error must name the zip and the member and report
    // the damage, and no photos are left.
    QVERIFY(!DarwinCoreArchive::read(zip, &photos, &skipped, &error));
    QVERIFY2(error.contains(u"corrupt.zip"_s) && error.contains(u"occurrence.txt"_s) &&
                 error.contains(u"损坏"_s),
             qPrintable(error));
    QVERIFY(photos.isEmpty());
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestDarwinCoreArchive)
#include "tst_darwincorearchive.moc"
