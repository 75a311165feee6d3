// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "PhotoTool.h"

#include "BundledPhotos.h"
#include "ProgressLine.h"
#include "TerminalText.h"
#include "core/catalogue/CatalogueFile.h"
#include "core/catalogue/Database.h"
#include "core/photos/Licences.h"
#include "core/photos/PhotoStore.h"
#include "core/settings/Settings.h"
#include "core/support/Errors.h"
#include "core/support/WebAddress.h"
#include "photos/fetch/CommonsClient.h"
#include "photos/fetch/CommonsCreditRun.h"
#include "photos/fetch/InaturalistClient.h"
#include "photos/fetch/PhotoDownloadRun.h"
#include "photos/fetch/PhotoFetchRun.h"
#include "photos/import/DarwinCoreArchive.h"
#include "photos/import/InaturalistExport.h"
#include "photos/import/PhotoFolder.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>
#include <array>
#include <new>

using namespace Qt::Literals::StringLiterals;

namespace {

// The top-level usage text, printed for --help when no command is given and after a missing or
// unknown command.
QString commandsText()
{
    return u"用法：verdalis-photos [--catalogue 文件] <命令> [选项]\n"
           u"\n"
           u"为 Verdalis 的植物目录加入照片。默认使用数据目录中的目录文件（db.dat）。\n"
           u"\n"
           u"命令：\n"
           u"  import     从文件夹、GBIF 下载包或 iNaturalist 导出文件加入照片\n"
           u"  fetch      从 iNaturalist 或 Wikimedia Commons 取得目录中植物的开放许可照片\n"
           u"  credits    向 Wikimedia Commons 查询作者不详的照片的作者\n"
           u"  download   把照片保存到本机，供没有网络时查看\n"
           u"  status     目录中照片的情况\n"
           u"  remove     从目录中移去照片\n"
           u"\n"
           u"每个命令的说明：verdalis-photos <命令> --help"_s;
}

// A parser for one command: its own options, --catalogue and --help.
struct CommandParser
{
    // Each command builds its own parser, so an option of one command is an error under another.
    QCommandLineParser parser;
    // Takes a file path; when it is left empty, openCatalogue falls back to the data directory's
    // catalogue.
    QCommandLineOption catalogue{u"catalogue"_s, u"使用植物目录文件 <文件>，而不是数据目录中的 db.dat。"_s,
                                 u"文件"_s};
    QCommandLineOption help{{u"h"_s, u"help"_s}, u"显示这个命令的说明。"_s};

    // Single-dash words are read as long options, so -catalogue and -help work like their
    // double-dash forms. The command's own options are added first and lead its help text.
    CommandParser(const QString& description, const QList<QCommandLineOption>& options)
    {
        parser.setApplicationDescription(description);
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOptions(options);
        parser.addOption(catalogue);
        parser.addOption(help);
    }
};

// A whole number of at least `least` from option `name`.
bool numberOption(const QCommandLineParser& parser, const QString& name, int least, int* value,
                  QString* error)
{
    // An option that is not given leaves *value at the caller's default, such as 3 photos a plant
    // or -1 for no limit.
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const int number = parser.value(name).toInt(&ok);
    // toInt fails on text and on numbers beyond int; with least 1, "0" and "-2" are refused as
    // well as "abc".
    if (!ok || number < least)
        return fail(error, u"选项 --%1 要一个不小于 %2 的整数，而不是“%3”。"_s.arg(name).arg(least).arg(
                               parser.value(name)));
    *value = number;
    return true;
}

// The photos of `skipped` that lie straight in `folder` rather than in a plant's
// folder, by their file names.
QStringList photosOutsidePlantFolders(const QString& folder, const QStringList& skipped)
{
    // Made absolute so it can be compared with each entry's absolutePath. A file inside a plant's
    // folder has that folder as its path, so it is not counted.
    const QString top = QFileInfo(folder).absoluteFilePath();
    QStringList loose;
    for (const QString& path : skipped) {
        const QFileInfo entry(path);
        // Hidden files, and files whose names are not photo names, stay among the plain skipped
        // items.
        if (entry.isFile() && entry.absolutePath() == top && !entry.fileName().startsWith(u'.') &&
            PhotoFolder::isPhotoFileName(entry.fileName()))
            loose.append(entry.fileName());
    }
    return loose;
}

// `first` and `then` as two sentences: a full stop between them, unless `first` ends
// with one of its own.
QString sentences(const QString& first, const QString& then)
{
    // For example, "连接超时" and "请重试" become "连接超时。请重试", while "Timeout." keeps its own stop. An
    // empty first gives the second alone.
    static const QString endings = u"。！？.!?"_s;
    if (first.isEmpty() || endings.contains(first.back()))
        return first + then;
    return first + u'。' + then;
}

} // namespace

PhotoTool::PhotoTool(std::FILE* out, std::FILE* err, bool terminal)
    : m_out(out), m_err(err), m_terminal(terminal)
{}

// Flushed at once, so results and the progress line on the other stream appear in the order they
// happened.
void PhotoTool::print(const QString& line)
{
    std::fputs((line + u'\n').toLocal8Bit().constData(), m_out);
    std::fflush(m_out);
}

void PhotoTool::printError(const QString& line)
{
    // Only the first line of a message carries the program's name; the usage text after a line
    // break goes out as it is.
    std::fputs((u"verdalis-photos: "_s + line + u'\n').toLocal8Bit().constData(), m_err);
    std::fflush(m_err);
}

QString PhotoTool::unmatchedListPath(const QString& cataloguePath)
{
    // The list lies beside the catalogue: "db.dat" gives "db.dat.未匹配名称.txt".
    return cataloguePath + u".未匹配名称.txt"_s;
}

int PhotoTool::run(const QStringList& arguments)
{
    // The command is the first word that is neither an option nor --catalogue's file.
    qsizetype at = 0;
    // --catalogue's value is skipped along with it. For "--catalogue x.dat import --folder f" the
    // command is found at 2, and every other word, --catalogue included, goes to the command's own
    // parser.
    while (at < arguments.size() && arguments.at(at).startsWith(u'-')) {
        if (arguments.at(at) == u"--catalogue"_s)
            ++at;
        ++at;
    }
    // Also reached when --catalogue is the last word, since skipping its value takes at past the
    // end.
    if (at >= arguments.size()) {
        // Help and version are checked only when no command was found, so "import --help" goes on
        // to that command's own help.
        const bool asked = arguments.contains(u"--help"_s) || arguments.contains(u"-h"_s);
        if (asked) {
            print(commandsText());
            return Done;
        }
        if (arguments.contains(u"--version"_s)) {
            print(u"verdalis-photos "_s + QCoreApplication::applicationVersion());
            return Done;
        }
        printError(u"缺少命令。\n"_s + commandsText());
        return Usage;
    }
    QStringList rest = arguments;
    // The command word is taken out wherever it stood; the words on either side keep their order.
    const QString command = rest.takeAt(at);
    if (command == u"import"_s)
        return runImport(rest);
    if (command == u"fetch"_s)
        return runFetch(rest);
    if (command == u"credits"_s)
        return runCredits(rest);
    if (command == u"download"_s)
        return runDownload(rest);
    if (command == u"status"_s)
        return runStatus(rest);
    if (command == u"remove"_s)
        return runRemove(rest);
    printError(u"没有“%1”这个命令。\n"_s.arg(command) + commandsText());
    return Usage;
}

// Returns the exit code when the command has nothing more to do: Usage after a parse error, Done
// after help. Returns nullopt when the command should go on.
std::optional<int> PhotoTool::begin(QCommandLineParser& parser, const QCommandLineOption& help,
                                    const QStringList& arguments, const QString& command)
{
    // The parser takes the first word for the program's name.
    if (!parser.parse(QStringList{u"verdalis-photos"_s} + arguments)) {
        printError(parser.errorText());
        return Usage;
    }
    // Help is printed only once parsing has succeeded, so a bad option with --help still ends in
    // an error.
    if (!parser.isSet(help))
        return std::nullopt;
    // Its first line names the command rather than the program's path.
    const QString text = parser.helpText();
    // Everything from the first line break on is kept, so the option list follows the new first
    // line.
    print(u"用法：verdalis-photos "_s + command + u" [选项]"_s + text.mid(text.indexOf(u'\n')));
    return Done;
}

bool PhotoTool::openCatalogue(const QString& path, Database* db, QString* error)
{
    QString file = path;
    // Without --catalogue the data directory's live catalogue is used, and it must already exist.
    if (file.isEmpty()) {
        QString directory;
        if (!CatalogueFile::systemDirectory(&directory, error))
            return false;
        file = CatalogueFile::livePath(directory);
        if (!QFileInfo::exists(file))
            return fail(error, u"数据目录中还没有植物目录文件 %1：请先启动一次 Verdalis，或者用 --catalogue "
                               u"指定目录文件。"_s.arg(QDir::toNativeSeparators(file)));
    }
    // Opened as the program opens it: a missing file is an error, never made here.
    return CatalogueFile::prepare(QFileInfo(file).absoluteFilePath(), QString(), db, error);
}

void PhotoTool::reportUnmatched(const QString& cataloguePath, const QStringList& names, int photos)
{
    const QString listPath = unmatchedListPath(cataloguePath);
    // With no names, a list left by an earlier import is removed, so it does not outlive an import
    // that matched every name.
    if (names.isEmpty()) {
        QFile::remove(listPath);
        return;
    }
    // A name a line: a line break or other control character in a folder's name is
    // written out, so that it never starts a line of its own.
    QString text;
    for (const QString& name : names)
        text += TerminalText::escapedControls(name) + u'\n';
    // QSaveFile writes to a temporary file and replaces the list only on commit, so a failed write
    // leaves any earlier list as it was.
    QSaveFile list(listPath);
    const QByteArray bytes = text.toUtf8();
    // A short write counts as failure. The import itself has still succeeded, so either way the
    // message goes to the output, not to errors.
    if (list.open(QIODevice::WriteOnly) && list.write(bytes) == bytes.size() && list.commit()) {
        print(u"%1 张照片的名称（%2 个）不是目录中的植物，没有加入；名单见 %3"_s.arg(photos)
                  .arg(names.size())
                  .arg(QDir::toNativeSeparators(listPath)));
    } else {
        print(u"%1 张照片的名称（%2 个）不是目录中的植物，没有加入；无法写入名单 %3（%4）"_s.arg(photos)
                  .arg(names.size())
                  .arg(QDir::toNativeSeparators(listPath), list.errorString()));
    }
}

void PhotoTool::printStored(const StoreReport& report)
{
    // The count of photos already there includes repeats that the import dropped before storing.
    print(u"加入了 %1 张照片，%2 株植物第一次有了照片；%3 张早已在目录中。"_s.arg(report.added)
              .arg(report.plantsGained)
              .arg(report.alreadyStored));
}

// Everything is read first and then stored in one call, so a failure leaves the catalogue
// unchanged.
int PhotoTool::runImport(const QStringList& arguments)
{
    const QCommandLineOption folder(
        u"folder"_s,
        u"自己拍的照片：<文件夹> 中每种植物一个子文件夹，以植物的中文名或拉丁名命名，"
        u"其中放 jpg、jpeg、png、webp 照片；可以有 credits.tsv（文件名、作者、许可协议）。"_s,
        u"文件夹"_s);
    const QCommandLineOption dwca(u"dwca"_s,
                                  u"GBIF 的 Darwin Core Archive 下载包（zip 文件或解开后的文件夹，"
                                  u"含 occurrence.txt 和 multimedia.txt）。"_s,
                                  u"路径"_s);
    const QCommandLineOption inatCsv(
        u"inat-csv"_s,
        u"iNaturalist 的观察记录导出文件（CSV，含 scientific_name、image_url、license、"
        u"user_login、url）。"_s,
        u"文件"_s);
    const QCommandLineOption licences(u"licences"_s,
                                      u"另外接受这些许可协议的照片，以逗号分隔（如 cc-by-nc,cc-by-nd）。"
                                      u"默认只接受 cc0、公有领域、cc-by、cc-by-sa。"_s,
                                      u"列表"_s);
    CommandParser command(
        u"verdalis-photos import：把一批照片加入植物目录（一次写入，中途失败则目录不变）。"_s,
        {folder, dwca, inatCsv, licences});
    QCommandLineParser& parser = command.parser;
    if (const std::optional<int> ended = begin(command.parser, command.help, arguments, u"import"_s))
        return *ended;
    // Exactly one source: each isSet counts as 1, so giving none or two is refused the same way.
    const int sources = int(parser.isSet(folder)) + int(parser.isSet(dwca)) + int(parser.isSet(inatCsv));
    if (sources != 1 || !parser.positionalArguments().isEmpty()) {
        printError(
            u"import 要一个来源：--folder、--dwca 或 --inat-csv 中的一个。见 verdalis-photos import --help"_s);
        return Usage;
    }
    // parseList works on the default set in place, and the warning is printed whenever --licences
    // is given.
    QSet<QString> allowed = Licences::openByDefault();
    QString error;
    if (parser.isSet(licences)) {
        if (!Licences::parseList(parser.value(licences), &allowed, &error)) {
            printError(error);
            return Usage;
        }
        print(
            u"注意：已放宽许可协议。这些照片可能不允许商业使用或改编，请自行确认你的用途符合它们的许可。"_s);
    }

    Database db;
    // The catalogue is opened before the source is read, so a wrong catalogue fails before a long
    // read.
    if (!openCatalogue(parser.value(command.catalogue), &db, &error)) {
        printError(error);
        return Failed;
    }
    QList<IncomingPhoto> photos;
    int skipped = 0;
    QStringList loosePhotos;
    int leftOut = 0;
    int repeated = 0;
    DarwinCoreArchive::Skipped archiveSkipped;
    bool read = false;
    if (parser.isSet(folder)) {
        QStringList notPhotos;
        read = PhotoFolder::read(parser.value(folder), &photos, &notPhotos, &error);
        loosePhotos = photosOutsidePlantFolders(parser.value(folder), notPhotos);
        // Loose photos are reported in a message of their own, so they come off the skip count: 5
        // skipped items with 2 loose photos leave 3.
        skipped = int(notPhotos.size() - loosePhotos.size());
    } else if (parser.isSet(dwca)) {
        // An archive may hold more than memory does, and the store takes its photos in
        // one list: what it would not store is left out as they come.
        QSet<QString> addresses;
        // Called with each batch the archive yields. Kept photos are moved out of the batch, so
        // its entries are not to be read afterwards.
        const auto take = [&](QList<IncomingPhoto>& batch) {
            for (IncomingPhoto& photo : batch) {
                if (!Licences::isAllowed(photo.licence, allowed)) {
                    ++leftOut;
                } else if (addresses.contains(photo.address)) {
                    ++repeated; // the store would count it as stored already
                } else {
                    // Only the first photo with an address is kept; later ones count as repeats.
                    addresses.insert(photo.address);
                    photos.append(std::move(photo));
                }
            }
        };
        // A failed allocation, here too, ends the reading with an error.
        read = DarwinCoreArchive::read(parser.value(dwca), take, &archiveSkipped, &error);
        // Rows that are too long get their own message below, so they are left out of the plain
        // skip count.
        skipped = archiveSkipped.total() - archiveSkipped.tooLong;
    } else {
        InaturalistExport::Skipped notTaken;
        read = InaturalistExport::read(parser.value(inatCsv), &photos, &notTaken, &error);
        skipped = notTaken.total() - notTaken.tooLong;
        // Its reader has the same limits: the long rows are told as a download's are.
        archiveSkipped.tooLong = notTaken.tooLong;
        // With the export's long rows copied here, the single long-row message below serves both
        // readers.
        archiveSkipped.longRows = notTaken.longRows;
    }
    if (!read) {
        printError(error);
        return Failed;
    }
    // One's own photos are one's own to use; a collection's only under the licences
    // allowed.
    if (parser.isSet(inatCsv)) {
        // removeIf returns how many photos it took out, and that number becomes the count left out
        // for licence.
        leftOut = int(photos.removeIf(
            [&](const IncomingPhoto& photo) { return !Licences::isAllowed(photo.licence, allowed); }));
    }

    PhotoStore store(db);
    StoreReport report;
    // Drawn on the error stream with the photo count as its total; the store calls back with how
    // many it has done.
    ProgressLine progress(m_err, m_terminal, photos.size(), u"张"_s);
    store.setProgress([&progress](qsizetype done) { progress.update(done); });
    bool stored = false;
    // add runs only when open succeeded, and either one fills error.
    try {
        stored = store.open(PhotoStore::Use::Write, &error) && store.add(photos, &report, &error);
    } catch (const std::bad_alloc&) {
        // Its transaction ends with the connection, rolled back.
        error = u"内存不足"_s;
    }
    // Finished before any message is printed, so the progress line is cleared first.
    progress.finish();
    if (!stored) {
        printError(u"照片没有加入，目录保持原样：%1"_s.arg(error));
        return Failed;
    }
    // Repeats dropped within the archive are counted as already stored, as the store would have
    // counted them.
    report.alreadyStored += repeated;
    printStored(report);
    if (leftOut > 0)
        print(u"%1 张照片的许可协议不在接受之列，没有加入（见 --licences）。"_s.arg(leftOut));
    if (!loosePhotos.isEmpty()) {
        // The folder a photo named after a plant belongs in.
        const QString name = QFileInfo(loosePhotos.constFirst()).completeBaseName();
        // The first loose photo's base name is tried as a plant name, e.g. "月季.jpg" gives "月季".
        // The matched plant's folder is shown as the example, and a sample name is used when
        // nothing matches.
        const std::optional<PlantRef> plant = store.match({name});
        // Folder and file names come from the disk, so they are escaped before printing.
        print(u"%1 张照片直接放在 %2 中，没有加入：每种植物要一个以植物名（中文名或拉丁名）命名的子文件夹，"
              u"照片放在其中，例如 %3。"_s.arg(loosePhotos.size())
                  .arg(TerminalText::escapedControls(QDir::toNativeSeparators(parser.value(folder))),
                       TerminalText::escapedControls(QDir::toNativeSeparators(
                           (plant ? plant->name : u"菊花"_s) + u'/' + loosePhotos.constFirst()))));
    }
    if (skipped > 0)
        print(u"%1 项不是可用的照片（没有图片、名称或网址），已跳过。"_s.arg(skipped));
    // When more rows are long than are listed, e.g. 12 long and 10 named, " 等" follows the listed
    // rows.
    const int longRows = archiveSkipped.tooLong + archiveSkipped.longOccurrences;
    if (longRows > 0)
        print(u"%1 行过长（一行超过 %2 MB 或一项超过 %3 KB），已跳过：%4%5。"_s.arg(longRows)
                  .arg(DarwinCoreArchive::maxLineBytes / (1024 * 1024))
                  .arg(DarwinCoreArchive::maxFieldBytes / 1024)
                  .arg(archiveSkipped.longRows.join(u"、"_s),
                       longRows > archiveSkipped.longRows.size() ? u" 等"_s : QString()));
    // The list goes beside the catalogue that was actually opened, whether named by --catalogue or
    // found in the data directory.
    reportUnmatched(db.path(), report.unmatchedNames, report.unmatched);
    return Done;
}

int PhotoTool::runFetch(const QStringList& arguments)
{
    const QCommandLineOption from(
        u"from"_s,
        u"照片服务：inaturalist（默认）、commons（Wikimedia Commons）或 all（先 iNaturalist，再 Commons）。"_s,
        u"服务"_s);
    const QCommandLineOption api(
        u"api"_s,
        u"服务的 API 地址（默认 iNaturalist 的 %1，Commons 的 %2）；只用于一个服务。"_s.arg(
            InaturalistClient::defaultApi().toString(), CommonsClient::defaultApi().toString()),
        u"地址"_s);
    const QCommandLineOption onlyMissing(u"only-missing"_s, u"只为还没有照片的植物取照片。"_s);
    const QCommandLineOption perPlant(u"per-plant"_s, u"每种植物最多取 <N> 张照片（默认 3）。"_s, u"N"_s);
    const QCommandLineOption limit(u"limit"_s, u"这次最多查询 <N> 种植物。"_s, u"N"_s);
    const QCommandLineOption licences(u"licences"_s,
                                      u"另外接受这些许可协议的 iNaturalist 照片，以逗号分隔（如 cc-by-nc）。"
                                      u"默认只接受 cc0、cc-by、cc-by-sa；Commons 的照片只取 cc0、公有领域、"
                                      u"cc-by 和 cc-by-sa。"_s,
                                      u"列表"_s);
    const QCommandLineOption again(u"again"_s, u"也查询以前已经查询过的植物。"_s);
    CommandParser command(u"verdalis-photos fetch：为目录中的植物取得开放许可的照片。每秒最多一次请求；"
                          u"中断后再次运行会从中断处继续。"_s,
                          {from, api, onlyMissing, perPlant, limit, licences, again});
    QCommandLineParser& parser = command.parser;
    if (const std::optional<int> ended = begin(command.parser, command.help, arguments, u"fetch"_s))
        return *ended;
    // Lowered first, so "Commons" and "ALL" are accepted.
    const QString service = parser.isSet(from) ? parser.value(from).toLower() : u"inaturalist"_s;
    static const QHash<QString, PhotoSource> services = {{u"inaturalist"_s, PhotoSource::Inaturalist},
                                                         {u"commons"_s, PhotoSource::Commons},
                                                         {u"all"_s, PhotoSource::All}};
    if (!services.contains(service) || !parser.positionalArguments().isEmpty()) {
        printError(
            u"fetch 的照片服务是 --from inaturalist、commons 或 all。见 verdalis-photos fetch --help"_s);
        return Usage;
    }
    const PhotoSource source = services.value(service);
    // One address cannot serve two services, so --api is refused together with all.
    if (source == PhotoSource::All && parser.isSet(api)) {
        printError(u"--api 只能用于一个照片服务：--from inaturalist 或 --from commons。"_s);
        return Usage;
    }
    int photosPerPlant = 3;
    int plantLimit = -1;
    // fetch starts from its own set, separate from import's defaults, and --licences works on this
    // set.
    QSet<QString> allowed = {u"cc0"_s, u"cc-by"_s, u"cc-by-sa"_s};
    QString error;
    if (!numberOption(parser, u"per-plant"_s, 1, &photosPerPlant, &error) ||
        !numberOption(parser, u"limit"_s, 1, &plantLimit, &error) ||
        (parser.isSet(licences) && !Licences::parseList(parser.value(licences), &allowed, &error))) {
        printError(error);
        return Usage;
    }
    // The address is built even when --api is absent; it is checked only when the option was
    // given.
    const QUrl apiAddress(parser.value(api));
    if (parser.isSet(api) && !WebAddress::isHttpUrl(apiAddress)) {
        printError(u"--api 要一个 http 或 https 地址，而不是“%1”。"_s.arg(parser.value(api)));
        return Usage;
    }
    if (parser.isSet(licences))
        print(
            u"注意：已放宽许可协议。这些照片可能不允许商业使用或改编，请自行确认你的用途符合它们的许可。"_s);

    Database db;
    if (!openCatalogue(parser.value(command.catalogue), &db, &error)) {
        printError(error);
        return Failed;
    }
    FetchOptions options;
    // The address goes to the Commons field for commons and to the other field otherwise, which
    // here is only inaturalist, since all with --api was refused above.
    options.source = source;
    (source == PhotoSource::Commons ? options.commonsApi : options.api) = apiAddress;
    options.requester.version = QCoreApplication::applicationVersion();
    options.photosPerPlant = photosPerPlant;
    options.plantLimit = plantLimit;
    options.onlyMissing = parser.isSet(onlyMissing);
    options.again = parser.isSet(again);
    // A set has no defined order, so neither does this list.
    options.licences = QStringList(allowed.cbegin(), allowed.cend());
    PhotoFetchRun fetchRun(db, options);
    // The unit and the note fill the progress line, e.g. "新照片 12" once 12 photos are found.
    return runToTheEnd(fetchRun, u"株"_s, u"新照片 %1"_s, &PhotoTool::reportFetch);
}

template <typename Run, typename Summary>
int PhotoTool::runToTheEnd(Run& run, const QString& unit, const QString& note,
                           int (PhotoTool::*report)(const Summary&))
{
    // Empty until the first started signal arrives.
    std::optional<ProgressLine> progress;
    int exitCode = Failed;
    // A line for each part that says how much it has to do (each service of a fetch).
    QObject::connect(&run, &Run::started, [&](qsizetype total) {
        // With all, each service sends started, so the previous service's line is finished before
        // the next one begins.
        if (progress)
            progress->finish();
        progress.emplace(m_err, m_terminal, total, unit);
    });
    // The middle count is not used; found fills the note's %1.
    QObject::connect(&run, &Run::progress,
                     [&](qsizetype done, qsizetype, int found) { progress->update(done, note.arg(found)); });
    QObject::connect(&run, &Run::failed, [&](const QString& reason) {
        if (progress)
            progress->finish();
        printError(reason);
        exitCode = Failed;
        QCoreApplication::quit();
    });
    // The report member's return value becomes the exit code.
    QObject::connect(&run, &Run::finished, [&](const Summary& summary) {
        if (progress)
            progress->finish();
        exitCode = (this->*report)(summary);
        QCoreApplication::quit();
    });
    run.start();
    // The handlers capture locals by reference; that holds because exec returns only after one of
    // them calls quit.
    QCoreApplication::exec();
    return exitCode;
}

int PhotoTool::reportFetch(const FetchSummary& summary)
{
    int exitCode = Done;
    // Unreachable gets its own exit code and every other stop gets Failed. If the run stopped with
    // every asked plant a failure, e.g. offline from the first request with 1 asked and 1 failed,
    // only the error is shown.
    switch (summary.stop) {
    case FetchSummary::Stop::None:
        break;
    case FetchSummary::Stop::Unreachable:
        printError(sentences(summary.stopError,
                             u"没有网络时无法取得照片；已取得的照片已保存，下次运行会从这里继续。"_s));
        exitCode = Unreachable;
        break;
    case FetchSummary::Stop::ServiceFailing:
        printError(sentences(summary.stopError, u"服务接连出错，已停止；下次运行会从这里继续。"_s));
        exitCode = Failed;
        break;
    case FetchSummary::Stop::Cancelled:
        printError(u"已停止；已取得的照片已保存，下次运行会从这里继续。"_s);
        exitCode = Failed;
        break;
    case FetchSummary::Stop::DailyLimit:
        printError(u"今天向 iNaturalist 的请求已近每日上限（%1 次），已停止；明天再运行会从这里继续。"_s.arg(
            QLocale(QLocale::English).toString(InaturalistClient::dailyRequestLimit)));
        exitCode = Failed;
        break;
    }
    // A run that stopped before any plant was answered has said all there is to say.
    if (exitCode != Done && summary.asked == summary.failures)
        return exitCode;
    // One line for each service the run used.
    for (const SourceCounts& counts : summary.sources) {
        print(u"查询了 %1 种植物（%2 没有其中 %3 种，%4 种出错，下次再试）。"_s.arg(counts.asked)
                  .arg(counts.source)
                  .arg(counts.notFound)
                  .arg(counts.failures));
    }
    printStored(summary.stored);
    for (const SourceCounts& counts : summary.sources) {
        if (counts.leftOutForLicence == 0)
            continue;
        // Commons photos are taken only under fixed licences that --licences does not change, so
        // its message names them instead of pointing to the option.
        if (counts.source == PhotoFetchRun::sourceName(PhotoSource::Commons))
            print(u"%1 张照片的许可协议不在接受之列（Commons 只取 CC0、公有领域、CC BY 和 CC BY-SA 的照片），"
                  u"没有取。"_s.arg(counts.leftOutForLicence));
        else
            print(u"%1 张照片的许可协议不在接受之列，没有取（见 --licences）。"_s.arg(
                counts.leftOutForLicence));
    }
    // With nothing left to ask, the run did no queries, so the hint points to --again.
    if (summary.allAskedBefore)
        print(u"所有植物都已查询过；要再查询一遍，请加 --again。"_s);
    return exitCode;
}

int PhotoTool::runCredits(const QStringList& arguments)
{
    const QCommandLineOption from(u"from"_s, u"照片来源；目前只有 commons。"_s, u"来源"_s);
    const QCommandLineOption api(
        u"api"_s, u"Commons 的 API 地址（默认 %1）。"_s.arg(CommonsClient::defaultApi().toString()),
        u"地址"_s);
    CommandParser command(u"verdalis-photos credits：向 Wikimedia Commons 查询目录中作者不详的 Commons "
                          u"照片的作者和许可协议，每次请求 50 个文件，查到就保存；照片页随后显示作者。"
                          u"已有的作者不会改动。"_s,
                          {from, api});
    QCommandLineParser& parser = command.parser;
    if (const std::optional<int> ended = begin(command.parser, command.help, arguments, u"credits"_s))
        return *ended;
    // Any case of "commons" is accepted, and no other source.
    if ((parser.isSet(from) && parser.value(from).compare(u"commons"_s, Qt::CaseInsensitive) != 0) ||
        !parser.positionalArguments().isEmpty()) {
        printError(
            u"credits 目前只能查询 Wikimedia Commons：--from commons。见 verdalis-photos credits --help"_s);
        return Usage;
    }
    // Without --api the default address is used, and it goes through the same check.
    const QUrl apiAddress(parser.isSet(api) ? parser.value(api) : CommonsClient::defaultApi().toString());
    if (!WebAddress::isHttpUrl(apiAddress)) {
        printError(u"--api 要一个 http 或 https 地址，而不是“%1”。"_s.arg(parser.value(api)));
        return Usage;
    }
    Database db;
    QString error;
    if (!openCatalogue(parser.value(command.catalogue), &db, &error)) {
        printError(error);
        return Failed;
    }
    CommonsCreditRun creditRun(db, apiAddress, QCoreApplication::applicationVersion());
    return runToTheEnd(creditRun, u"个文件"_s, u"有了作者的照片 %1"_s, &PhotoTool::reportCredits);
}

int PhotoTool::reportCredits(const CreditsSummary& summary)
{
    int exitCode = Done;
    switch (summary.stop) {
    case CreditsSummary::Stop::None:
        break;
    case CreditsSummary::Stop::Unreachable:
        printError(sentences(summary.stopError,
                             u"没有网络时无法查询作者；已查到的作者已保存，下次运行会接着查询。"_s));
        exitCode = Unreachable;
        break;
    case CreditsSummary::Stop::ServiceFailing:
        printError(sentences(summary.stopError, u"服务接连出错，已停止；下次运行会接着查询。"_s));
        exitCode = Failed;
        break;
    case CreditsSummary::Stop::Cancelled:
        printError(u"已停止；已查到的作者已保存，下次运行会接着查询。"_s);
        exitCode = Failed;
        break;
    }
    // Checked before the asked count, so an empty list is reported even when the run stopped.
    if (summary.files == 0) {
        print(u"目录中没有作者不详的 Wikimedia Commons 照片。"_s);
        return exitCode;
    }
    // A run that stopped before any answer came has said all there is to say.
    if (exitCode != Done && summary.asked == 0)
        return exitCode;
    print(u"查询了 %1 个文件（共 %2 个，%3 张照片）：%4 张照片有了作者。"_s.arg(summary.asked)
              .arg(summary.files)
              .arg(summary.photos)
              .arg(summary.credited));
    if (summary.noAuthor > 0)
        print(u"%1 个文件在 Commons 上也没有注明作者。"_s.arg(summary.noAuthor));
    if (summary.missing > 0)
        print(u"%1 个文件已不在 Commons 上。"_s.arg(summary.missing));
    if (summary.failures > 0)
        print(u"%1 次请求出错，这些文件下次再查询。"_s.arg(summary.failures));
    return exitCode;
}

int PhotoTool::runDownload(const QStringList& arguments)
{
    const QCommandLineOption family(u"family"_s, u"只保存 <科名> 这一科植物的照片。"_s, u"科名"_s);
    const QCommandLineOption maxMb(u"max-mb"_s, u"这次最多保存 <N> MB。"_s, u"N"_s);
    CommandParser command(u"verdalis-photos download：把目录中照片的副本保存在数据目录里，"
                          u"没有网络时照片页显示这些副本。"_s,
                          {family, maxMb});
    QCommandLineParser& parser = command.parser;
    if (const std::optional<int> ended = begin(command.parser, command.help, arguments, u"download"_s))
        return *ended;
    // Stays -1, meaning no byte limit, when --max-mb is absent.
    int limitMb = -1;
    QString error;
    if (!numberOption(parser, u"max-mb"_s, 1, &limitMb, &error) || !parser.positionalArguments().isEmpty()) {
        // An empty error means the number was fine and the problem is a stray argument, which is
        // named.
        printError(error.isEmpty() ? u"download 不接受参数“%1”。"_s.arg(parser.positionalArguments().value(0))
                                   : error);
        return Usage;
    }
    Database db;
    if (!openCatalogue(parser.value(command.catalogue), &db, &error)) {
        printError(error);
        return Failed;
    }
    DownloadOptions options;
    options.requester.version = QCoreApplication::applicationVersion();
    options.family = parser.value(family);
    options.photoBase = Settings().photoBase();
    // Widened before multiplying: 4096 MB is 4294967296 bytes, which does not fit in an int.
    options.byteLimit = limitMb < 0 ? -1 : qint64(limitMb) * 1024 * 1024;
    PhotoDownloadRun downloadRun(db, options);

    std::optional<ProgressLine> progress;
    int exitCode = Failed;
    QObject::connect(&downloadRun, &PhotoDownloadRun::started,
                     [&](qsizetype photos) { progress.emplace(m_err, m_terminal, photos, u"张"_s); });
    // The note shows the bytes saved so far, in megabytes.
    QObject::connect(&downloadRun, &PhotoDownloadRun::progress, [&](qsizetype done, qsizetype, qint64 bytes) {
        progress->update(done, PhotoDownloadRun::megabytes(bytes));
    });
    QObject::connect(&downloadRun, &PhotoDownloadRun::failed, [&](const QString& reason) {
        if (progress)
            progress->finish();
        printError(reason);
        exitCode = Failed;
        QCoreApplication::quit();
    });
    QObject::connect(&downloadRun, &PhotoDownloadRun::finished, [&](const DownloadSummary& summary) {
        progress->finish();
        exitCode = reportDownload(summary);
        QCoreApplication::quit();
    });
    // A run that cannot begin says so before start() returns.
    downloadRun.start();
    // exec is entered only while the run is still going; a failure inside start has already set
    // the exit code.
    if (downloadRun.isRunning())
        QCoreApplication::exec();
    return exitCode;
}

int PhotoTool::reportDownload(const DownloadSummary& summary)
{
    if (summary.diskFull)
        printError(summary.diskFullError + u"。已停止；腾出空间后再次运行会接着保存其余的照片。"_s);
    for (const QString& line : PhotoDownloadRun::summaryLines(summary))
        print(line);
    if (summary.limitReached)
        print(u"已到 --max-mb 的上限；再次运行会接着保存其余的照片。"_s);
    // Failures all caused by no network give Unreachable, while a full disk or any other failure
    // gives Failed. For example, 3 failed with 3 unreachable gives Unreachable, and 3 failed with
    // 1 unreachable gives Failed.
    if (summary.diskFull || (summary.failed > 0 && summary.failed > summary.unreachable))
        return Failed;
    return summary.failed > 0 ? Unreachable : Done;
}

int PhotoTool::runStatus(const QStringList& arguments)
{
    CommandParser command(u"verdalis-photos status：目录中有照片的植物、按来源和许可协议分的照片数、"
                          u"可离线查看的照片。不改动目录。"_s,
                          {});
    QCommandLineParser& parser = command.parser;
    if (const std::optional<int> ended = begin(command.parser, command.help, arguments, u"status"_s))
        return *ended;
    Database db;
    // The store is built on db here but opened only after the catalogue is.
    PhotoStore store(db);
    PhotoStatus status;
    QString error;
    // Opened for reading only, so status changes nothing.
    if (!openCatalogue(parser.value(command.catalogue), &db, &error) ||
        !store.open(PhotoStore::Use::Read, &error) || !store.status(&status, &error)) {
        printError(error);
        return Failed;
    }
    print(u"植物目录：%1"_s.arg(QDir::toNativeSeparators(db.path())));
    // E.g. 56 of 1234 plants shows 4.54; zero plants shows 0.00 rather than dividing by zero.
    print(u"植物：%1 种，其中 %2 种有照片（%3%）"_s.arg(status.plants)
              .arg(status.plantsWithPhotos)
              .arg(status.plants == 0 ? 0.0 : 100.0 * status.plantsWithPhotos / status.plants, 0, 'f', 2));
    print(u"照片：%1 张"_s.arg(status.photos));
    // Names padded by the columns they take: a Chinese name takes two a character.
    const auto table = [this](const QString& title, const QList<QPair<QString, int>>& rows,
                              const QString& none) {
        // The title is printed even when there are no rows.
        print(title);
        for (const auto& [name, count] : rows) {
            // Names come from the catalogue and are escaped; an empty name shows as the none
            // label.
            const QString shown = TerminalText::escapedControls(name.isEmpty() ? none : name);
            // The name is padded to 24 columns and the count right-aligned in 6, so the columns
            // line up when Chinese and Latin names are mixed.
            print(u"  "_s + TerminalText::padded(shown, 24) + u"  "_s + u"%1"_s.arg(count, 6));
        }
    };
    table(u"按来源："_s, status.bySource, u"（未注明）"_s);
    table(u"按许可协议："_s, status.byLicence, u"（未注明）"_s);
    // Photos that can be viewed offline are the local files plus the saved copies.
    print(u"可离线查看：%1 张（本机的照片 %2 张；保存的副本 %3 张，%4）"_s
              .arg(status.localFiles + status.offline)
              .arg(status.localFiles)
              .arg(status.offline)
              .arg(PhotoDownloadRun::megabytes(status.offlineBytes)));
    return Done;
}

int PhotoTool::runRemove(const QStringList& arguments)
{
    const QCommandLineOption source(
        u"source"_s, u"移去来自 <来源> 的照片（如 iNaturalist、GBIF、自己的照片）。"_s, u"来源"_s);
    const QCommandLineOption address(u"address"_s, u"移去网址为 <网址> 的照片；可以写多次。"_s, u"网址"_s);
    const QCommandLineOption includeBundled(
        u"include-bundled"_s, u"程序自带的照片也一并移去（默认只移去用 verdalis-photos 加入的照片）。"_s);
    const QCommandLineOption yes(u"yes"_s, u"不再询问，直接移去（供脚本使用）。"_s);
    CommandParser command(
        u"verdalis-photos remove：从目录中移去用 verdalis-photos 加入的照片。移去前先说明要移去"
        u"多少张照片并请你确认。植物的最后一张照片移去后，它重新显示“暂无照片”。"_s,
        {source, address, includeBundled, yes});
    QCommandLineParser& parser = command.parser;
    if (const std::optional<int> ended = begin(command.parser, command.help, arguments, u"remove"_s))
        return *ended;
    // Equal isSet values mean both options or neither, and both cases are refused.
    if (parser.isSet(source) == parser.isSet(address) || !parser.positionalArguments().isEmpty()) {
        printError(u"remove 要 --source 或 --address 中的一个。见 verdalis-photos remove --help"_s);
        return Usage;
    }
    Database db;
    PhotoStore store(db);
    QString error;
    // Starts from the --address values; with --source, that source's addresses are looked up into
    // this list.
    QStringList addresses = parser.values(address);
    // Opened for writing before anything is asked, so a catalogue that cannot be written fails
    // before the user is asked to confirm.
    if (!openCatalogue(parser.value(command.catalogue), &db, &error) ||
        !store.open(PhotoStore::Use::Write, &error) ||
        (parser.isSet(source) && !store.addressesOfSource(parser.value(source), &addresses, &error))) {
        printError(error);
        return Failed;
    }
    // The program's own photos stay unless asked for: a source names the program's
    // photos and the user's alike.
    QStringList bundled;
    if (!parser.isSet(includeBundled)) {
        // Bundled photos move from addresses to bundled, so each list can be counted on its own.
        addresses.removeIf([&bundled](const QString& photo) {
            if (!BundledPhotos::contains(photo))
                return false;
            bundled.append(photo);
            return true;
        });
    }
    PhotoCount taken;
    PhotoCount kept;
    // Each count gives the plants and photos of one list.
    if (!store.countListed(addresses, &taken, &error) || !store.countListed(bundled, &kept, &error)) {
        printError(error);
        return Failed;
    }
    const QString keptNote =
        kept.photos == 0
            ? QString()
            : u"另有 %1 种植物的 %2 张照片是程序自带的，不移去；要一并移去，请加 --include-bundled。"_s
                  .arg(kept.plants)
                  .arg(kept.photos);
    if (taken.photos == 0) {
        // "No photos from this source" is shown only when the source gave nothing at all;
        // otherwise the general message appears, e.g. when every photo is bundled.
        print(parser.isSet(source) && bundled.isEmpty() && addresses.isEmpty()
                  ? u"目录中没有来源为“%1”的照片。"_s.arg(parser.value(source))
                  : u"没有要移去的照片。"_s);
        if (!keptNote.isEmpty())
            print(keptNote);
        return Done;
    }
    print(u"将从目录中移去 %1 种植物的 %2 张照片。"_s.arg(taken.plants).arg(taken.photos));
    if (!keptNote.isEmpty())
        print(keptNote);
    if (!parser.isSet(yes)) {
        // With no input to read answers from, nothing can be asked, so only --yes lets removal go
        // on.
        if (m_answers == nullptr) {
            printError(u"没有移去照片：移去前要确认，而这里没有终端可以询问。确定要移去时，请加 --yes。"_s);
            return Usage;
        }
        // A declined answer exits with Failed, so a script can tell that nothing was removed.
        if (!confirmed(u"确定移去这些照片吗？[y/N] "_s)) {
            print(u"没有移去照片。"_s);
            return Failed;
        }
    }
    int removed = 0;
    QStringList files;
    // The store hands back the file names of saved copies of the removed photos.
    if (!store.remove(addresses, &removed, &files, &error)) {
        printError(error);
        return Failed;
    }
    const QDir folder(store.offlineFolder());
    for (const QString& file : std::as_const(files)) {
        // Each name is resolved against the offline folder and deleted only if the cleaned path
        // stays inside it; "../db.dat" would resolve beside the folder and is left alone.
        const QString path = QDir::cleanPath(folder.absoluteFilePath(file));
        if (path.startsWith(folder.absolutePath() + u'/'))
            QFile::remove(path);
    }
    print(u"移去了 %1 张照片。"_s.arg(removed));
    return Done;
}

bool PhotoTool::confirmed(const QString& question)
{
    // The question goes to the error stream and is flushed, so it shows before the answer is read.
    std::fputs(question.toLocal8Bit().constData(), m_err);
    std::fflush(m_err);
    // At most 255 characters are read; the rest of a longer line is not read here.
    std::array<char, 256> line{};
    if (std::fgets(line.data(), int(line.size()), m_answers) == nullptr) {
        // The input ended: the answer is no, on a line of its own.
        std::fputc('\n', m_err);
        return false;
    }
    // Trimmed and lowered, so "Y" and " yes " count. Empty or any other answer is no, the default
    // the prompt shows.
    const QString answer = QString::fromLocal8Bit(line.data()).trimmed().toLower();
    return answer == u"y"_s || answer == u"yes"_s || answer == u"是"_s;
}
