// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// verdalis-photos as its users run it: the real program as a process, on catalogue
// files built for the test, its inputs the fixtures under fixtures/ and a local
// stand-in for iNaturalist.
#include "InaturalistServer.h"
#include "PhotoToolProcess.h"
#include "ZipFixture.h"
#include "core/catalogue/Database.h"
#include "core/catalogue/ResultSet.h"
#include "core/photos/PhotoStore.h"
#include "support/BuiltCatalogue.h"
#include "support/Files.h"
#include "support/TestCatalogue.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Ends in a slash, so fixture names are appended to it directly.
const QString fixtures = QStringLiteral(VERDALIS_SOURCE_DIR "/tests/photos/fixtures/");

using BuiltCatalogue::plant;

// A pseudo-terminal whose far side a process reads as its terminal.
class PseudoTerminal
{
public:
    // Both ends start at -1 and stay so until open(); the destructor closes only ends that were
    // opened.
    PseudoTerminal() = default;
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    // Closes whichever ends open() got, also after an open() that failed half-way, when only the
    // near end is set.
    ~PseudoTerminal()
    {
        if (m_far >= 0)
            ::close(m_far);
        if (m_near >= 0)
            ::close(m_near);
    }
    // posix_openpt, grantpt and unlockpt must all succeed, in that order, before the far end can
    // be opened. O_NOCTTY keeps the terminal from becoming the test's controlling terminal. False
    // on any failure.
    bool open()
    {
        m_near = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_near < 0 || ::grantpt(m_near) != 0 || ::unlockpt(m_near) != 0)
            return false;
        // The far end's device path, which the child process opens as its standard input.
        m_path = QString::fromLocal8Bit(::ptsname(m_near));
        // Held open, so that what is typed waits there for the process.
        m_far = ::open(::ptsname(m_near), O_RDWR | O_NOCTTY);
        // False when the far end cannot be opened; the near end is still closed later by the
        // destructor.
        return m_far >= 0;
    }
    QString path() const { return m_path; }
    // Bytes written to the near end are read on the far end as typed input. QVERIFY returns from
    // this function on a short write, not from the test.
    void type(const QByteArray& keys)
    {
        QVERIFY(::write(m_near, keys.constData(), static_cast<size_t>(keys.size())) == keys.size());
    }

private:
    // The master side, written by type().
    int m_near = -1;
    // The far side, kept open by the test.
    int m_far = -1;
    // Empty until open() succeeds.
    QString m_path;
};

using PhotoToolProcess::Run;

} // namespace

// Each test builds its own catalogue in m_home and runs the real program on it against m_server.
// m_server listens once for the whole case and keeps every request it receives, so checks made
// after a second run take counts from before it or look at paths no earlier test used.
class PhotoToolTest : public QObject
{
    Q_OBJECT

private:
    // Both the XDG data and the config home of every run point into this folder.
    QTemporaryDir m_home;
    // Set by build() and used by run(), photosOf() and requestsToday(), so each test calls build()
    // first.
    QString m_catalogue;
    // Listens from initTestCase on.
    InaturalistServer m_server;

    // Like PhotoToolProcess::run, with three additions: withCatalogue false leaves out
    // --catalogue; loggingRules sets QT_LOGGING_RULES for the child; and a non-null terminalInput
    // gives the child a pseudo-terminal as standard input. Null, not empty, means no terminal: an
    // empty but non-null string still opens one with nothing typed.
    Run run(const QStringList& arguments, bool withCatalogue = true, const QString& loggingRules = QString(),
            const QString& terminalInput = QString())
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_DATA_HOME"_s, m_home.filePath(u"data"_s));
        environment.insert(u"XDG_CONFIG_HOME"_s, m_home.filePath(u"config"_s));
        environment.insert(u"LANG"_s, u"C.UTF-8"_s);
        // Removed first, so a QT_LOGGING_RULES set where the tests run cannot add the developer
        // notes that fetchFromTheService checks are absent.
        environment.remove(u"QT_LOGGING_RULES"_s);
        if (!loggingRules.isEmpty())
            environment.insert(u"QT_LOGGING_RULES"_s, loggingRules);
        process.setProcessEnvironment(environment);
        // A terminal as standard input, the answer typed ahead.
        PseudoTerminal terminal;
        if (!terminalInput.isNull()) {
            // A default Run, exit code -1, so the caller's check of the exit code fails.
            if (!terminal.open())
                return {};
            // Typed before the process starts: finish() blocks until it ends, and the held far end
            // keeps the keys waiting.
            terminal.type(terminalInput.toUtf8());
            // The child opens the far end's path itself, so it reads a real terminal.
            process.setStandardInputFile(terminal.path());
        }
        // --catalogue goes after the caller's arguments.
        process.start(QStringLiteral(VERDALIS_PHOTOS),
                      withCatalogue ? arguments + QStringList{u"--catalogue"_s, m_catalogue} : arguments);
        // The terminal lives until here, so the far end stays open for the whole run.
        return PhotoToolProcess::finish(process);
    }

    // A fresh catalogue: five plants, 莲 with a photo of its own already.
    void build()
    {
        // Test function plus data tag with spaces made hyphens, e.g. importEachSource with the row
        // "gbif zip" gives importEachSource-gbif-zip.dat. Each data row then gets a file of its
        // own.
        m_catalogue =
            m_home.filePath(QString::fromLatin1(QTest::currentTestFunction()) + u"-"_s +
                            QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-') + u".dat"_s);
        // Removed, so a rerun of the same row starts from a fresh catalogue.
        QFile::remove(m_catalogue);
        QString error;
        // 莲's bundled photo is the relative path n/lotus.png with an empty base; downloadAndStatus
        // sets the base in the settings file to reach it on m_server.
        QVERIFY2(BuiltCatalogue::build(m_catalogue,
                                       {plant(u"1"_s, u"月季花"_s, u"Rosa chinensis"_s, u"蔷薇科"_s),
                                        plant(u"2"_s, u"银杏"_s, u"Ginkgo biloba"_s, u"银杏科"_s),
                                        plant(u"3"_s, u"桂花"_s, u"Osmanthus fragrans"_s, u"木樨科"_s),
                                        plant(u"4"_s, u"莲"_s, u"Nelumbo nucifera"_s, u"莲科"_s),
                                        plant(u"5"_s, u"野蔷薇"_s, u"Rosa multiflora"_s, u"蔷薇科"_s)},
                                       {{u"莲"_s, u"莲科"_s, u"花"_s, u"n/lotus.png"_s, QString(), u"PD"_s,
                                         QString(), u"Nelumbo nucifera"_s}},
                                       &error),
                 qPrintable(error));
    }

    // Requests the stand-in had for `target`, path and query.
    int asked(const QByteArray& target) const
    {
        // Each received target is percent-decoded before the comparison, so a search written with
        // a plain space, Rosa chinensis, matches one sent as Rosa%20chinensis.
        int count = 0;
        for (const InaturalistServer::Request& request : m_server.received())
            count += int(QByteArray::fromPercentEncoding(request.target) == target);
        return count;
    }

    // A photo of the catalogue the program carries: the first of its iNaturalist photos.
    static QString bundledInatAddress()
    {
        // Reads only the header and the first data row. The url column is found by name; if the
        // file will not open or has no such column, the result is an empty string.
        QFile data(QStringLiteral(VERDALIS_SOURCE_DIR "/data/inat-photos.tsv"));
        if (!data.open(QIODevice::ReadOnly))
            return {};
        const QStringList header = QString::fromUtf8(data.readLine()).trimmed().split(u'\t');
        // indexOf gives -1 for a missing column, and value(-1) gives an empty string rather than
        // failing.
        return QString::fromUtf8(data.readLine()).split(u'\t').value(header.indexOf(u"url"_s));
    }

    QStringList photosOf(const QString& name)
    {
        // Returns "cannot open" as a row when the catalogue will not open, so the comparison that
        // follows fails and shows why.
        Database db;
        if (!db.open(m_catalogue, Database::OpenMode::ReadOnly))
            return {u"cannot open"_s};
        // One string a row, caption and URL joined by '|', in rowid order. A plant without photos
        // shows the single row 暂无照片| with no URL.
        return rowsOf(db, u"select 照片内容, URL from list where 中文名 = ? order by rowid"_s, {name});
    }

    // The requests to iNaturalist the catalogue counts today.
    QStringList requestsToday()
    {
        // Returns "cannot open" as a row when the catalogue will not open.
        Database db;
        if (!db.open(m_catalogue, Database::OpenMode::ReadOnly))
            return {u"cannot open"_s};
        // Keyed by today's UTC date in ISO form, the same key fetchStopsBeforeTheDailyLimit
        // writes. An empty list means no row for today.
        return rowsOf(db, u"select requests from fetch_requests where source = 'iNaturalist' and day = ?"_s,
                      {QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate)});
    }

private Q_SLOTS:
    // One listen for all tests; each registers its own paths.
    void initTestCase() { QVERIFY(m_server.listen()); }

    // Exit code 2 for a refused command line, 0 for help and 1 for a catalogue that cannot be
    // opened. says is looked for in standard output and standard error together.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");
        // A missing command is refused with exit code 2.
        QTest::newRow("no command") << QStringList{} << 2 << u"缺少命令"_s;
        QTest::newRow("unknown command") << QStringList{u"frob"_s} << 2 << u"没有“frob”这个命令"_s;
        QTest::newRow("the commands") << QStringList{u"--help"_s} << 0 << u"download"_s;
        QTest::newRow("a command's help") << QStringList{u"import"_s, u"--help"_s} << 0 << u"--inat-csv"_s;
        QTest::newRow("fetch's help") << QStringList{u"fetch"_s, u"--help"_s} << 0 << u"--only-missing"_s;
        // import needs one source: --folder, --dwca or --inat-csv.
        QTest::newRow("import without a source") << QStringList{u"import"_s} << 2 << u"--folder"_s;
        // Two sources at once are refused, and the message names --folder.
        QTest::newRow("two sources") << QStringList{u"import"_s, u"--folder"_s, u"a"_s, u"--dwca"_s, u"b"_s}
                                     << 2 << u"--folder"_s;
        // fetch accepts --from inaturalist, named in the refusal.
        QTest::newRow("another service")
            << QStringList{u"fetch"_s, u"--from"_s, u"flickr"_s} << 2 << u"--from inaturalist"_s;
        // --per-plant 0 is refused.
        QTest::newRow("no photos per plant")
            << QStringList{u"fetch"_s, u"--from"_s, u"inaturalist"_s, u"--per-plant"_s, u"0"_s} << 2
            << u"--per-plant"_s;
        // A licence name the program does not know is refused, and the message names it.
        QTest::newRow("an unknown licence")
            << QStringList{u"import"_s, u"--dwca"_s, u"x"_s, u"--licences"_s, u"mine"_s} << 2 << u"mine"_s;
        // An explicit --catalogue that does not exist fails with 1 and names the path.
        QTest::newRow("a missing catalogue")
            << QStringList{u"status"_s, u"--catalogue"_s, u"/nonexistent/db.dat"_s} << 1
            << u"/nonexistent/db.dat"_s;
        // With no --catalogue the program looks for its default catalogue, under the XDG data home
        // in m_home. None was ever made there, so it asks to start Verdalis once first.
        QTest::newRow("no live catalogue yet") << QStringList{u"status"_s} << 1 << u"请先启动一次 Verdalis"_s;
    }
    // withCatalogue is false, so each row's arguments go to the program exactly as listed.
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        const Run done = run(arguments, false);
        QCOMPARE(done.exitCode, exitCode);
        // Help goes to one stream and refusals to the other, so the text is sought in both.
        const QString said = done.out + done.err;
        QVERIFY2(said.contains(says), qPrintable(said));
    }

    // Each source: the photos it brings under their plants, its unmatched names listed
    // beside the catalogue, the photos left out for their licence; a second run adds
    // nothing.
    void importEachSource_data()
    {
        // plant is the one whose rows are checked, photos are rows it must have, unmatched are the
        // names the list file beside the catalogue must hold, and says is a part of the summary.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("plant");
        QTest::addColumn<QStringList>("photos");
        QTest::addColumn<QStringList>("unmatched");
        QTest::addColumn<QString>("says");

        // The folder has a subfolder for each plant; a photo's caption is its file's base name,
        // and an upper-case .PNG is taken too. Four photos reach two plants, and the folder 不存在的植物
        // matches no plant.
        const QString own = fixtures + u"own-photos"_s;
        QTest::newRow("own photos")
            << QStringList{u"import"_s, u"--folder"_s, own} << u"月季花"_s
            << QStringList{u"花朵|"_s +
                               QUrl::fromLocalFile(own + u"/月季花/花朵.png"_s).toString(QUrl::FullyEncoded),
                           u"花苞|"_s +
                               QUrl::fromLocalFile(own + u"/月季花/花苞.PNG"_s).toString(QUrl::FullyEncoded)}
            << QStringList{u"不存在的植物"_s} << u"加入了 4 张照片，2 株植物第一次有了照片"_s;
        // GBIF photos carry no caption, so the row begins with '|'.
        const QStringList gbif = {u"|https://photos.example.org/gbif/4100000001.jpg"_s};
        QTest::newRow("gbif folder") << QStringList{u"import"_s, u"--dwca"_s, fixtures + u"dwca"_s}
                                     << u"月季花"_s << gbif << QStringList{u"Arbutus menziesii"_s}
                                     << u"许可协议不在接受之列"_s;
        // ZIP is a marker that importEachSource replaces with a zip packed from the same dwca
        // folder, so the zip must give the very rows the folder gives.
        QTest::newRow("gbif zip") << QStringList{u"import"_s, u"--dwca"_s, u"ZIP"_s} << u"月季花"_s << gbif
                                  << QStringList{u"Arbutus menziesii"_s} << u"许可协议不在接受之列"_s;
        // Allowing cc-by-nc as well lets 银杏's photo 4100000002 in, and the summary notes that the
        // licences were loosened.
        QTest::newRow("gbif, non-commercial too")
            << QStringList{u"import"_s, u"--dwca"_s, fixtures + u"dwca"_s, u"--licences"_s, u"cc-by-nc"_s}
            << u"银杏"_s << QStringList{u"|https://photos.example.org/gbif/4100000002.jpg"_s}
            << QStringList{u"Arbutus menziesii"_s} << u"注意：已放宽许可协议"_s;
        QTest::newRow("inaturalist export")
            << QStringList{u"import"_s, u"--inat-csv"_s, fixtures + u"inat-export.csv"_s} << u"月季花"_s
            << QStringList{u"|https://photos.example.org/inat/160000001/medium.jpg"_s}
            << QStringList{u"Trillium grandiflorum"_s} << u"许可协议不在接受之列"_s;
    }
    // Runs each import twice on a fresh catalogue. The first run must bring the expected rows and
    // unmatched names and leave 莲 untouched; the second must add nothing.
    void importEachSource()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, plant);
        QFETCH(QStringList, photos);
        QFETCH(QStringList, unmatched);
        QFETCH(QString, says);
        build();
        // Packed here, into m_home, before the run that reads it.
        if (arguments.contains(u"ZIP"_s)) {
            const QString zip = m_home.filePath(u"download.zip"_s);
            QString error;
            QVERIFY2(ZipFixture::packFolder(fixtures + u"dwca"_s, zip, &error), qPrintable(error));
            arguments.replace(arguments.indexOf(u"ZIP"_s), zip);
        }
        // 莲's rows before the import, to check that its bundled photo stays first.
        const QStringList lotus = photosOf(u"莲"_s);

        Run done = run(arguments);
        QVERIFY2(done.exitCode == 0, qPrintable(done.out + done.err));
        QVERIFY2(done.out.contains(says), qPrintable(done.out));
        // The caption the photo gives, or none.
        QStringList shown;
        for (const QString& row : photosOf(plant))
            shown.append(row);
        for (const QString& expected : std::as_const(photos))
            QVERIFY2(shown.contains(expected), qPrintable(shown.join(u'\n')));
        // Once a plant has a photo, its 暂无照片 row is gone.
        QVERIFY2(!shown.join(u'\n').contains(u"暂无照片"_s), qPrintable(shown.join(u'\n')));
        QCOMPARE(photosOf(u"莲"_s).first(), lotus.first());
        QByteArray list;
        // The unmatched names, one a line, in a file named after the catalogue plus .未匹配名称.txt.
        QFile file(m_catalogue + u".未匹配名称.txt"_s);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts), unmatched);

        // The same import again finds every photo already there.
        done = run(arguments);
        QCOMPARE(done.exitCode, 0);
        QVERIFY2(done.out.contains(u"加入了 0 张照片"_s), qPrintable(done.out));
        // The plant's rows are unchanged, neither doubled nor reordered.
        QCOMPARE(photosOf(plant), shown);
    }

    // A source that cannot be read changes nothing.
    void unreadableSourceChangesNothing()
    {
        build();
        const QString broken = m_home.filePath(u"broken.zip"_s);
        // A zip file's signature followed by bytes that are no zip.
        QVERIFY(writeFile(broken, "PK\x03\x04 not really a zip"));
        const QStringList before = photosOf(u"月季花"_s);
        const Run done = run({u"import"_s, u"--dwca"_s, broken});
        // Exit code 1, and the message names the file that could not be read.
        QCOMPARE(done.exitCode, 1);
        QVERIFY2(done.err.contains(u"broken.zip"_s), qPrintable(done.err));
        // The plant's rows are exactly as before.
        QCOMPARE(photosOf(u"月季花"_s), before);
    }

    // Fetching from the local stand-in: a busy answer waited out, a taxon without open
    // photos, a name the service lacks, a failing one asked again next time; a second
    // run goes on where the first stopped, and without a network it says so.
    void fetchFromTheService()
    {
        // The first run is limited to three plants by --limit 3, and 莲 is left out by
        // --only-missing. So it asks 月季花, 银杏 and 桂花, and 野蔷薇, the plant whose search fails, is not
        // reached yet.
        build();
        InaturalistServer::Answer busy;
        // 429 with Retry-After 0: a busy answer the program waits out without losing time.
        busy.status = 429;
        busy.headers = {{"Retry-After", "0"}};
        // The path and query as the program sends them, spaces unescaped; asked() decodes what was
        // received before comparing.
        const auto search = [](const QByteArray& name) -> QByteArray {
            return "/v1/taxa?q=" + name + "&rank=species,variety,subspecies";
        };
        m_server.fixture(search("Rosa chinensis"), u"taxa-search-rosa-chinensis.json"_s);
        InaturalistServer::Answer taxon;
        taxon.body = InaturalistServer::fixtureBytes(u"taxon-100-rosa-chinensis.json"_s);
        // Busy first, then the taxon: the details are asked twice.
        m_server.answerInTurn("/v1/taxa/100", {busy, taxon});
        // The search finds taxon 200, which is then asked for together with 100.
        m_server.json(search("Ginkgo biloba"),
                      "{\"total_results\":1,\"results\":[{\"id\":200,\"name\":\"Ginkgo "
                      "biloba\",\"rank\":\"species\", \"is_active\":true}]}");
        // Both taxa found are asked for in one request.
        const QByteArray ginkgo =
            "{\"id\":200,\"name\":\"Ginkgo biloba\", "
            "\"taxon_photos\":[{\"photo\":{\"id\":2001,\"license_code\":null,\"attribution\":\"(c) A, all "
            "rights reserved\",\"medium_url\":\"https://x.example/2001.jpg\"}},{\"photo\":{\"id\":2002, "
            "\"license_code\":\"cc-by-nc\",\"attribution\":\"(c) "
            "B\",\"medium_url\":\"https://x.example/2002.jpg\"}}]}";
        // The answer for 100,200 is the fixture's Rosa chinensis result plus the Ginkgo object.
        // Ginkgo's two photos have a null licence and cc-by-nc, which are not accepted without
        // --licences, so 银杏 stays without a photo.
        QJsonArray results = QJsonDocument::fromJson(taxon.body)["results"_L1].toArray();
        results.append(QJsonDocument::fromJson(ginkgo).object());
        InaturalistServer::Answer both;
        both.body = QJsonDocument(QJsonObject{{"results"_L1, results}}).toJson();
        // Again busy first, so this path is requested twice.
        m_server.answerInTurn("/v1/taxa/100,200", {busy, both});
        // No results: counted as a plant iNaturalist lacks.
        m_server.json(search("Osmanthus fragrans"), "{\"total_results\":0,\"results\":[]}");
        // Fails with 500, but only in the second run, the first stopping before it.
        m_server.json(search("Rosa multiflora"), "{}", 500);

        const QString api = m_server.address(u"/v1"_s);
        Run done = run({u"fetch"_s, u"--from"_s, u"inaturalist"_s, u"--api"_s, api, u"--only-missing"_s,
                        u"--per-plant"_s, u"2"_s, u"--limit"_s, u"3"_s});
        QVERIFY2(done.exitCode == 0, qPrintable(done.out + done.err));
        // Three plants asked, one lacking (桂花), none failing.
        QVERIFY2(done.out.contains(u"查询了 3 种植物（iNaturalist 没有其中 1 种，0 种出错"_s),
                 qPrintable(done.out));
        // Two photos, as --per-plant 2 allows, in the order stored.
        QCOMPARE(photosOf(u"月季花"_s),
                 (QStringList{u"|https://inaturalist-open-data.s3.amazonaws.com/photos/1001/medium.jpg"_s,
                              u"|https://inaturalist-open-data.s3.amazonaws.com/photos/1004/medium.jpg"_s}));
        // Both of Ginkgo's photos were left out for their licence.
        QCOMPARE(photosOf(u"银杏"_s), QStringList{u"暂无照片|"_s});
        // The busy answer and the one that followed.
        QCOMPARE(m_server.requests("/v1/taxa/100,200"), 2);
        // Three searches, and the details asked twice: the day's requests, retries too.
        QCOMPARE(requestsToday(), QStringList{u"5"_s});
        // Named on the way: the User-Agent says who asks.
        QVERIFY(m_server.received().constFirst().userAgent.startsWith("verdalis-photos/"));
        // Never the plant that has photos, with --only-missing.
        QCOMPARE(asked(search("Nelumbo nucifera")), 0);
        // 桂花 was searched once, and its empty answer is not retried.
        QCOMPARE(asked(search("Osmanthus fragrans")), 1);

        // Taken before the second run, since the server's counts carry over.
        const int searches = m_server.requests("/v1/taxa");
        // Only 野蔷薇 is still unasked; its search keeps failing, so the summary shows one plant
        // asked and one error.
        done = run({u"fetch"_s, u"--from"_s, u"inaturalist"_s, u"--api"_s, api, u"--only-missing"_s});
        QCOMPARE(done.exitCode, 0);
        QVERIFY2(done.out.contains(u"查询了 1 种植物（iNaturalist 没有其中 0 种，1 种出错"_s),
                 qPrintable(done.out));
        QCOMPARE(m_server.requests("/v1/taxa"), searches + 4); // Rosa multiflora, three times retried
        // 5 from the first run plus the 4 searches of 野蔷薇.
        QCOMPARE(requestsToday(), QStringList{u"9"_s});

        // --again asks every plant anew, and what is there already stays once.
        done = run({u"fetch"_s, u"--from"_s, u"inaturalist"_s, u"--api"_s, api, u"--again"_s,
                    u"--per-plant"_s, u"2"_s, u"--limit"_s, u"1"_s});
        // --again with --limit 1 asks 月季花 anew and finds both of its photos already stored.
        QCOMPARE(done.exitCode, 0);
        QVERIFY2(done.out.contains(u"加入了 0 张照片"_s), qPrintable(done.out));
        QCOMPARE(photosOf(u"月季花"_s).size(), 2);

        // No network: said once, in Chinese, with a status of its own and no summary of
        // a run that asked nothing; the notes for developers only when asked for.
        InaturalistServer closed;
        // Listened to for a port, then closed, so its address gets connections refused.
        QVERIFY(closed.listen());
        const QString nowhere = closed.address(u"/v1"_s);
        closed.close();
        const QStringList offline = {u"fetch"_s, u"--from"_s, u"inaturalist"_s,
                                     u"--api"_s, nowhere,     u"--again"_s};
        done = run(offline);
        // 3, a status of its own, apart from 1 and the 2 of a refused command line.
        QCOMPARE(done.exitCode, 3);
        QVERIFY2(done.err.contains(u"没有网络时无法取得照片"_s), qPrintable(done.err));
        // Exactly one line on standard error.
        QCOMPARE(done.err.count(u'\n'), 1);
        // No Qt class names, no logging category and no doubled full stop in what the user sees.
        for (const QString& wrong : {u"QNetworkReply"_s, u"verdalis.photos"_s, u"。。"_s})
            QVERIFY2(!done.err.contains(wrong), qPrintable(done.err));
        QVERIFY2(done.out.isEmpty(), qPrintable(done.out));
        // With the warning category switched on, the developer notes appear.
        done = run(offline, true, u"verdalis.photos.warning=true"_s);
        QVERIFY2(done.err.contains(u"verdalis.photos"_s), qPrintable(done.err));
    }

    // A catalogue that counts 9,998 requests to iNaturalist today: a plant would take
    // two more, so the run stops at once and says why, in a sentence of its own.
    void fetchStopsBeforeTheDailyLimit()
    {
        // The request count is written straight into the catalogue; the block ends db and store
        // before the program opens the file.
        build();
        {
            Database db;
            QVERIFY(db.open(m_catalogue, Database::OpenMode::ReadWrite));
            PhotoStore store(db);
            QVERIFY(store.open(PhotoStore::Use::Write));
            QVERIFY(db.execute(
                {u"insert into fetch_requests (source, day, requests) values (?, ?, 9998)"_s,
                 {u"iNaturalist"_s, QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate)}}));
        }
        // The server's total so far; the run must add nothing to it.
        const int before = m_server.requests();
        const Run done =
            run({u"fetch"_s, u"--from"_s, u"inaturalist"_s, u"--api"_s, m_server.address(u"/v1"_s)});
        // Exit code 1 and exactly this single line on standard error, with nothing on standard
        // output.
        QCOMPARE(done.exitCode, 1);
        QCOMPARE(
            done.err,
            u"verdalis-photos: 今天向 iNaturalist 的请求已近每日上限（10,000 次），已停止；明天再运行会从这里继续。\n"_s);
        QVERIFY2(done.out.isEmpty(), qPrintable(done.out));
        QCOMPARE(m_server.requests(), before);
        // Left at 9998: a run that stops before asking counts nothing.
        QCOMPARE(requestsToday(), QStringList{u"9998"_s});
    }

    // Ctrl+C while a batch is being asked for: nothing of it is stored or noted as
    // asked, and the next run asks those plants again.
    void interruptedFetchLeavesItsBatchOut()
    {
        // 月季花 and 银杏 fall in one batch: both are searched, then their details are asked in one
        // request. Holding the Ginkgo search stops the run after 月季花 was found but before anything
        // of the batch is stored.
        build();
        const QByteArray rose = "/v1/taxa?q=Rosa chinensis&rank=species,variety,subspecies";
        const QByteArray ginkgo = "/v1/taxa?q=Ginkgo biloba&rank=species,variety,subspecies";
        m_server.fixture(rose, u"taxa-search-rosa-chinensis.json"_s);
        m_server.fixture("/v1/taxa/100", u"taxon-100-rosa-chinensis.json"_s);
        // A held answer is never sent, so the program waits on that search until it is
        // interrupted.
        InaturalistServer::Answer held;
        held.hold = true;
        m_server.answer(ginkgo, held);
        // Counts before the run, as the server keeps those of earlier tests.
        const int before = asked(rose);
        const int ginkgoBefore = asked(ginkgo);

        // Started directly rather than through run(): the test must signal it while it is still
        // running.
        QProcess process;
        process.start(QStringLiteral(VERDALIS_PHOTOS),
                      {u"fetch"_s, u"--from"_s, u"inaturalist"_s, u"--api"_s, m_server.address(u"/v1"_s),
                       u"--catalogue"_s, m_catalogue});
        // Waits, up to 30 s, until the Ginkgo search has reached the server. From then on the
        // program is blocked on the held answer.
        QTRY_COMPARE_WITH_TIMEOUT(asked(ginkgo), ginkgoBefore + 1, 30000);
        // SIGINT, as Ctrl+C on a terminal would send.
        QCOMPARE(::kill(pid_t(process.processId()), SIGINT), 0);
        QVERIFY(process.waitForFinished(30000));
        // 月季花 was searched and found, yet nothing of its batch was stored.
        QCOMPARE(photosOf(u"月季花"_s), QStringList{u"暂无照片|"_s});

        // Ginkgo now gets an empty answer, so the next run can finish the batch.
        m_server.json(ginkgo, "{\"total_results\":0,\"results\":[]}");
        const Run done = run({u"fetch"_s, u"--from"_s, u"inaturalist"_s, u"--api"_s,
                              m_server.address(u"/v1"_s), u"--per-plant"_s, u"1"_s, u"--limit"_s, u"2"_s});
        QVERIFY2(done.exitCode == 0, qPrintable(done.out + done.err));
        // Searched once in the interrupted run and once more now: it was not noted as asked.
        QCOMPARE(asked(rose), before + 2);
        // One photo, as --per-plant 1 allows.
        QCOMPARE(photosOf(u"月季花"_s),
                 QStringList{u"|https://inaturalist-open-data.s3.amazonaws.com/photos/1001/medium.jpg"_s});
    }

    // Copies for use offline: every web photo once, a failing one counted, the size
    // limit kept; then the status counts them.
    void downloadAndStatus()
    {
        // Three photos in all: 莲's bundled one and the two added here, one of which the server
        // never serves.
        build();
        {
            Database db;
            QVERIFY(db.open(m_catalogue, Database::OpenMode::ReadWrite));
            PhotoStore store(db);
            QVERIFY(store.open(PhotoStore::Use::Write));
            // 月季花 gets a web photo from iNaturalist under cc-by by A. 银杏 gets one from GBIF under
            // cc0 whose address the server does not serve, so its download fails.
            QVERIFY(store.add(
                {{{u"月季花"_s},
                  m_server.address(u"/img/rose.png"_s),
                  {},
                  u"cc-by"_s,
                  u"A"_s,
                  u"iNaturalist"_s,
                  {}},
                 {{u"银杏"_s}, m_server.address(u"/img/gone.png"_s), {}, u"cc0"_s, {}, u"GBIF"_s, {}}},
                nullptr));
        }
        m_server.image("/img/rose.png");
        // The bundled path n/lotus.png under the base set below resolves to this path.
        m_server.image("/commons/n/lotus.png");
        // Under XDG_CONFIG_HOME, which run() points into m_home.
        const QString settings = m_home.filePath(u"config/Verdalis/verdalis.ini"_s);
        QVERIFY(QDir().mkpath(QFileInfo(settings).absolutePath()));
        QVERIFY(
            writeFile(settings, (u"[photos]\nbase="_s + m_server.address(u"/commons/"_s) + u'\n').toUtf8()));

        // Only 蔷薇科: 月季花's photo is saved, and 野蔷薇 has none to save.
        Run done = run({u"download"_s, u"--family"_s, u"蔷薇科"_s});
        QVERIFY2(done.exitCode == 0, qPrintable(done.out + done.err));
        QVERIFY2(done.out.contains(u"保存了 1 张照片"_s), qPrintable(done.out));
        // Every family now: 莲's photo is saved, 月季花's is already there, and 银杏's fails.
        done = run({u"download"_s});
        QVERIFY2(done.out.contains(u"保存了 1 张照片"_s) && done.out.contains(u"1 张没能保存"_s),
                 qPrintable(done.out));
        // 月季花's and 莲's files, in the photos folder beside the catalogue.
        QCOMPARE(QDir(QFileInfo(m_catalogue).absolutePath() + u"/photos"_s).entryList(QDir::Files).size(), 2);

        done = run({u"status"_s});
        QCOMPARE(done.exitCode, 0);
        // 5 plants, 3 with photos (月季花, 银杏, 莲), 3 photos, 2 of them on disk.
        for (const QString& line : {u"植物：5 种，其中 3 种有照片"_s, u"照片：3 张"_s, u"可离线查看：2 张"_s})
            QVERIFY2(done.out.contains(line), qPrintable(done.out));
        // Tables by source and by licence: the name, spaces, then its count.
        QVERIFY2(done.out.contains(QRegularExpression(u"iNaturalist +1"_s)), qPrintable(done.out));
        QVERIFY2(done.out.contains(QRegularExpression(u"cc-by +1"_s)), qPrintable(done.out));
    }

    // `remove` takes out only the photos the user brought in, unless asked to take the
    // program's own too; it says what it will take and asks first, on a terminal, or
    // wants --yes.
    void removeTakesTheUsersPhotos_data()
    {
        // says are texts looked for in both streams together; left lists plants in the order the
        // test checks them.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("typed"); // null: no terminal
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("says");
        QTest::addColumn<QStringList>("left"); // plants that keep a photo

        const QStringList source = {u"remove"_s, u"--source"_s, u"iNaturalist"_s};
        // What the program announces before removing: two fetched photos go, while the one at a
        // bundled address stays.
        const QStringList plan = {u"将从目录中移去 2 种植物的 2 张照片"_s,
                                  u"另有 1 种植物的 1 张照片是程序自带的，不移去"_s};
        // Neither a terminal nor --yes: refused with 2, its message naming --yes, and every photo
        // kept.
        QTest::newRow("no terminal, no --yes")
            << source << QString() << 2 << QStringList{u"--yes"_s, u"没有移去照片"_s}
            << QStringList{u"月季花"_s, u"银杏"_s, u"桂花"_s, u"莲"_s};
        QTest::newRow("--yes") << source + QStringList{u"--yes"_s} << QString() << 0
                               << plan + QStringList{u"移去了 2 张照片"_s} << QStringList{u"银杏"_s, u"莲"_s};
        // The source name is matched whatever its case.
        QTest::newRow("the source in lower case")
            << QStringList{u"remove"_s, u"--source"_s, u"inaturalist"_s, u"--yes"_s} << QString() << 0
            << QStringList{u"移去了 2 张照片"_s} << QStringList{u"银杏"_s, u"莲"_s};
        // Typed y and Enter ahead on the terminal: it asks, then removes.
        QTest::newRow("answered yes")
            << source << u"y\n"_s << 0 << plan + QStringList{u"确定移去这些照片吗"_s, u"移去了 2 张照片"_s}
            << QStringList{u"银杏"_s, u"莲"_s};
        // Answered n: exit code 1 and nothing removed.
        QTest::newRow("answered no") << source << u"n\n"_s << 1 << plan + QStringList{u"没有移去照片"_s}
                                     << QStringList{u"月季花"_s, u"银杏"_s, u"桂花"_s, u"莲"_s};
        // --include-bundled takes 银杏's bundled photo as well; 莲 keeps its own.
        QTest::newRow("the program's own too")
            << source + QStringList{u"--include-bundled"_s, u"--yes"_s} << QString() << 0
            << QStringList{u"将从目录中移去 3 种植物的 3 张照片"_s, u"移去了 3 张照片"_s}
            << QStringList{u"莲"_s};
        // Removing by a bundled address takes nothing and points to --include-bundled.
        QTest::newRow("a bundled photo by its address")
            << QStringList{u"remove"_s, u"--address"_s, bundledInatAddress(), u"--yes"_s} << QString() << 0
            << QStringList{u"没有要移去的照片"_s, u"--include-bundled"_s}
            << QStringList{u"月季花"_s, u"银杏"_s, u"桂花"_s, u"莲"_s};
    }
    // Each row starts from a fresh catalogue holding two fetched photos and one at an address of
    // the bundled list, then checks the exit code, the messages and which plants still have a
    // photo.
    void removeTakesTheUsersPhotos()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, typed);
        QFETCH(int, exitCode);
        QFETCH(QStringList, says);
        QFETCH(QStringList, left);
        build();
        // Two photos fetched from iNaturalist, and one the program carries from there.
        {
            Database db;
            QVERIFY(db.open(m_catalogue, Database::OpenMode::ReadWrite));
            PhotoStore store(db);
            QVERIFY(store.open(PhotoStore::Use::Write));
            // A cc-by photo by A from iNaturalist, without caption, for the given plant and
            // address.
            const auto fetched = [](const QString& plant, const QString& address) {
                return IncomingPhoto{{plant}, address, {}, u"cc-by"_s, u"A"_s, u"iNaturalist"_s, {}};
            };
            QVERIFY(store.add({fetched(u"月季花"_s, u"https://x.example/1.jpg"_s),
                               fetched(u"桂花"_s, u"https://x.example/2.jpg"_s),
                               fetched(u"银杏"_s, bundledInatAddress())},
                              nullptr));
        }
        // A null typed gives the program no terminal.
        const Run done = run(arguments, true, QString(), typed);
        QVERIFY2(done.exitCode == exitCode, qPrintable(done.out + done.err));
        const QString said = done.out + done.err;
        for (const QString& expected : std::as_const(says))
            QVERIFY2(said.contains(expected), qPrintable(said));
        QStringList withPhotos;
        // 野蔷薇 is left out, as it never has a photo; the order here is the order left must list.
        for (const QString& plant : {u"月季花"_s, u"银杏"_s, u"桂花"_s, u"莲"_s}) {
            // A plant still has a photo unless its rows are just the 暂无照片 placeholder.
            if (photosOf(plant) != QStringList{u"暂无照片|"_s})
                withPhotos.append(plant);
        }
        QCOMPARE(withPhotos, left);
    }

    // One's own photos are files on this computer: there without a network. The tables'
    // counts stand in one column after Chinese names too.
    void statusOfOwnPhotos()
    {
        // The own-photos fixture: four files on this computer, none of them needing a network.
        build();
        QVERIFY(run({u"import"_s, u"--folder"_s, fixtures + u"own-photos"_s}).exitCode == 0);
        const Run done = run({u"status"_s});
        QCOMPARE(done.exitCode, 0);
        // All four own photos count as offline.
        QVERIFY2(done.out.contains(u"可离线查看：4 张"_s), qPrintable(done.out));
        // The column each count ends at, a Chinese character taking two.
        QSet<int> ends;
        // Lines counted, so the test cannot pass on too few table rows.
        int rows = 0;
        for (const QString& line : done.out.split(u'\n')) {
            // Only table rows, which start with two spaces, are measured.
            if (!line.startsWith(u"  "_s))
                continue;
            int columns = 0;
            for (const QChar c : line)
                columns += c.unicode() >= 0x1100 ? 2 : 1;
            ends.insert(columns);
            ++rows;
        }
        // The tables must have at least four rows and show both the unnamed-licence entry and the
        // own-photos source.
        QVERIFY2(rows >= 4 && done.out.contains(u"（未注明）"_s) && done.out.contains(u"自己的照片"_s),
                 qPrintable(done.out));
        // A single end column: every count is right-aligned, whatever width the name before it
        // has.
        QVERIFY2(ends.size() == 1, qPrintable(done.out));
    }

    // Photos straight in the folder, named after their plants: said where they belong.
    void importFlatFolder()
    {
        build();
        const QString flat = m_home.filePath(u"flat"_s);
        QVERIFY(QDir().mkpath(flat));
        // Named after plants but placed straight in the folder, not in folders of their own.
        for (const QString& name : {u"月季花.png"_s, u"银杏.png"_s})
            QVERIFY(writeFile(flat + u'/' + name, InaturalistServer::png()));
        const Run done = run({u"import"_s, u"--folder"_s, flat});
        QCOMPARE(done.exitCode, 0);
        // The summary counts the two, explains that each plant wants a folder of its name and
        // shows where one belongs, e.g. 月季花/月季花.png.
        for (const QString& said :
             {u"2 张照片直接放在"_s, u"每种植物要一个以植物名"_s, u"月季花/月季花.png"_s})
            QVERIFY2(done.out.contains(said), qPrintable(done.out));
        // Not reported as unusable.
        QVERIFY2(!done.out.contains(u"不是可用的照片"_s), qPrintable(done.out));
    }

    // A folder's name with a line break or another control character is one line of the
    // unmatched names, written out; never two, the second a real plant.
    void unmatchedNamesOneALine()
    {
        build();
        const QString folder = m_home.filePath(u"odd-names"_s);
        // A line break, an escape sequence with a trailing backslash, and a tab with U+2028; each
        // name hides a real plant's name after the break.
        const QStringList names = {u"不存在\n月季花"_s, u"丙\x1b[31m红\\"_s, u"甲\t乙\u2028银杏"_s};
        for (const QString& name : names) {
            QVERIFY(QDir().mkpath(folder + u'/' + name));
            QVERIFY(writeFile(folder + u'/' + name + u"/a.png"_s, InaturalistServer::png()));
        }
        const Run done = run({u"import"_s, u"--folder"_s, folder});
        QVERIFY2(done.exitCode == 0, qPrintable(done.out + done.err));
        QFile list(m_catalogue + u".未匹配名称.txt"_s);
        QVERIFY(list.open(QIODevice::ReadOnly));
        QCOMPARE(
            QString::fromUtf8(list.readAll()).split(u'\n'),
            (QStringList{u"不存在\\n月季花"_s, u"丙\\x1b[31m红\\\\"_s, u"甲\\t乙\\u2028银杏"_s, QString()}));
    }

    // Taken out again: the plant's 暂无照片 row is back.
    void removeBringsThePlaceholderBack()
    {
        // Imports the four own photos, then removes that source with --yes.
        build();
        QVERIFY(run({u"import"_s, u"--folder"_s, fixtures + u"own-photos"_s}).exitCode == 0);
        QCOMPARE(photosOf(u"月季花"_s).size(), 2);
        const Run done = run({u"remove"_s, u"--source"_s, u"自己的照片"_s, u"--yes"_s});
        QVERIFY2(done.exitCode == 0 && done.out.contains(u"移去了 4 张照片"_s),
                 qPrintable(done.out + done.err));
        // With both own photos gone, the placeholder row is back.
        QCOMPARE(photosOf(u"月季花"_s), QStringList{u"暂无照片|"_s});
        // 莲's bundled photo is not of that source and stays.
        QCOMPARE(photosOf(u"莲"_s).size(), 1);
    }
};

QTEST_GUILESS_MAIN(PhotoToolTest)
#include "tst_phototool.moc"
