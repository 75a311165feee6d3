// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "DarwinCoreArchive.h"

#include "core/catalogue/Database.h"
#include "core/catalogue/ResultSet.h"
#include "core/support/Errors.h"
#include "core/support/WebAddress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>

#include <algorithm>
#include <memory>
#include <new>
#include <zip.h>

using namespace Qt::Literals::StringLiterals;

namespace DarwinCoreArchive {

namespace {

constexpr qint64 chunkSize = 256 * 1024;

const QString occurrenceFile = u"occurrence.txt"_s;
const QString multimediaFile = u"multimedia.txt"_s;

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// A file inside a zip, read as it is inflated.
class ZipMember final : public QIODevice
{
public:
    explicit ZipMember(zip_file_t* file) : m_file(file) { open(QIODevice::ReadOnly); }
    ~ZipMember() override
    {
        close();
        zip_fclose(m_file);
    }
    ZipMember(const ZipMember&) = delete;
    ZipMember& operator=(const ZipMember&) = delete;

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const zip_int64_t count = zip_fread(m_file, data, static_cast<zip_uint64_t>(maxSize));
        if (count < 0)
            setErrorString(QString::fromLocal8Bit(zip_file_strerror(m_file)));
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    zip_file_t* const m_file;
};

// The download: a zip or a folder, and the files in it.
class Archive
{
public:
    explicit Archive(const QString& path) : m_path(path) {}
    ~Archive()
    {
        if (m_zip)
            zip_discard(m_zip);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool open(QString* error)
    {
        const QFileInfo info(m_path);
        if (!info.exists())
            return fail(error, u"找不到 GBIF 下载 "_s + shown(m_path));
        if (info.isDir())
            return true;
        int code = 0;
        m_zip = zip_open(QFile::encodeName(m_path).constData(), ZIP_RDONLY, &code);
        if (m_zip)
            return true;
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, code);
        const QString reason = QString::fromLocal8Bit(zip_error_strerror(&zipError));
        zip_error_fini(&zipError);
        return fail(error, u"无法打开 GBIF 下载 "_s + shown(m_path) +
                               u"：它不是完好的 zip 文件，也不是文件夹（"_s + reason + u"）"_s);
    }

    // `name` in the download, open for reading.
    std::unique_ptr<QIODevice> member(const QString& name, QString* error)
    {
        const QString missing = u"GBIF 下载 "_s + shown(m_path) + u" 中没有 "_s + name +
                                u"：请给出 GBIF 以 Darwin Core Archive 格式下载的文件"_s;
        if (!m_zip) {
            const QString path = QDir(m_path).filePath(name);
            if (!QFileInfo(path).isFile()) {
                fail(error, missing);
                return {};
            }
            auto file = std::make_unique<QFile>(path);
            if (!file->open(QIODevice::ReadOnly)) {
                fail(error, u"无法读取 "_s + shown(path) + u"（"_s + file->errorString() + u"）"_s);
                return {};
            }
            return file;
        }
        const zip_int64_t index = zip_name_locate(m_zip, name.toUtf8().constData(), 0);
        if (index < 0) {
            fail(error, missing);
            return {};
        }
        zip_file_t* file = zip_fopen_index(m_zip, static_cast<zip_uint64_t>(index), 0);
        if (!file) {
            fail(error, u"无法读取 GBIF 下载 "_s + shown(m_path) + u" 中的 "_s + name + u"（"_s +
                            QString::fromLocal8Bit(zip_strerror(m_zip)) + u"）"_s);
            return {};
        }
        return std::make_unique<ZipMember>(file);
    }

    QString path() const { return m_path; }

private:
    const QString m_path;
    zip_t* m_zip = nullptr;
};

// A tab-separated file of the download, read a line at a time: its first line the
// column names, no quoting, lines ending in LF or CR LF. At most a chunk and one line
// are held: a longer line is passed over as it is read, never kept.
class Table
{
public:
    enum class Row
    {
        Read,
        TooLong, // a line over maxLineBytes, or one of the fields asked for over maxFieldBytes
        End,     // the end, or a read error (see failed())
    };

    Table(const Archive& archive, const QString& name, std::unique_ptr<QIODevice> device)
        : m_archivePath(archive.path()), m_name(name), m_device(std::move(device))
    {}

    // Reads the column names; false on a read error or a header over the limit.
    bool readHeader(QString* error)
    {
        QByteArray line;
        const Row read = readLine(&line);
        if (read == Row::TooLong)
            return fail(error, u"GBIF 下载 "_s + shown(m_archivePath) + u" 中 "_s + m_name +
                                   u" 的第一行（列名）过长，这不是 GBIF 的下载文件"_s);
        if (read == Row::End)
            return !m_failed || fail(error, m_errorString);
        if (line.startsWith("\xEF\xBB\xBF"))
            line.remove(0, 3);
        const QList<QByteArray> names = line.split('\t');
        for (qsizetype column = 0; column < names.size(); ++column) {
            const QByteArray name = names.at(column).trimmed();
            if (!m_columns.contains(name))
                m_columns.insert(name, int(column));
        }
        return true;
    }

    // The columns `names`, in their order, then those of `anyOf` that the file has (-1
    // for the others); false, naming what is missing, when one of `names` is or none of
    // `anyOf` is. Only the fields of the columns asked for here are held to
    // maxFieldBytes.
    bool columns(const QList<QByteArray>& names, QList<int>* columns, QString* error,
                 const QList<QByteArray>& anyOf = {})
    {
        columns->clear();
        QStringList missing;
        for (const QByteArray& name : names + anyOf) {
            const int column = m_columns.value(name, -1);
            if (column < 0 && !anyOf.contains(name))
                missing.append(QString::fromLatin1(name));
            columns->append(column);
            if (column >= 0)
                m_taken.append(column);
            m_lastColumn = std::max(m_lastColumn, column);
        }
        QString oneOf;
        if (!anyOf.isEmpty() && std::all_of(columns->cend() - anyOf.size(), columns->cend(),
                                            [](int column) { return column < 0; })) {
            QStringList all;
            for (const QByteArray& name : anyOf)
                all.append(QString::fromLatin1(name));
            missing += all;
            oneOf = u"（"_s + all.join(u"、"_s) + u" 至少要有一列）"_s;
        }
        if (missing.isEmpty())
            return true;
        return fail(error, u"GBIF 下载 "_s + shown(m_archivePath) + u" 的 "_s + m_name + u" 缺少列 "_s +
                               missing.join(u"、"_s) + oneOf +
                               u"：请给出 GBIF 以 Darwin Core Archive 格式下载的文件"_s);
    }

    // The next row that has anything on it.
    Row next()
    {
        for (;;) {
            const Row read = readLine(&m_line);
            if (read != Row::Read)
                return read;
            if (m_line.isEmpty())
                continue;
            m_starts.clear();
            qsizetype start = 0;
            for (int column = 0; column <= m_lastColumn && start <= m_line.size(); ++column) {
                m_starts.append(start);
                const qsizetype tab = m_line.indexOf('\t', start);
                start = tab < 0 ? m_line.size() + 1 : tab + 1;
            }
            m_starts.append(start);
            const bool fits = std::all_of(m_taken.cbegin(), m_taken.cend(), [this](int column) {
                return field(column).size() <= maxFieldBytes;
            });
            return fits ? Row::Read : Row::TooLong;
        }
    }

    // Where the row last read is, for the user: "multimedia.txt 第 12 行".
    QString where() const { return u"%1 第 %2 行"_s.arg(m_name).arg(m_lineNumber); }

    // A field of the row; empty when the row is shorter.
    QByteArrayView field(int column) const
    {
        if (column < 0 || column + 1 >= m_starts.size())
            return {};
        const qsizetype start = m_starts.at(column);
        return QByteArrayView(m_line).sliced(start, m_starts.at(column + 1) - 1 - start);
    }

    QString text(int column) const { return QString::fromUtf8(field(column)).trimmed(); }

    // Whether reading stopped at a read error, and that error.
    bool failed(QString* error) const { return m_failed && !fail(error, m_errorString); }

private:
    // NOLINTNEXTLINE(readability-function-cognitive-complexity): a line, its limit and the next chunk
    Row readLine(QByteArray* line)
    {
        for (;;) {
            const qsizetype end = m_buffer.indexOf('\n', m_scanned);
            if (end >= 0 || (m_atEnd && (m_position < m_buffer.size() || m_passingOver))) {
                const qsizetype stop = end >= 0 ? end : m_buffer.size();
                const bool tooLong = m_passingOver || stop - m_position > maxLineBytes + 1;
                if (!tooLong)
                    *line = m_buffer.mid(m_position, stop - m_position);
                m_position = m_scanned = stop + 1;
                m_passingOver = false;
                ++m_lineNumber;
                if (tooLong)
                    return Row::TooLong;
                if (line->endsWith('\r'))
                    line->chop(1);
                return Row::Read;
            }
            if (m_atEnd)
                return Row::End;
            if (m_buffer.size() - m_position > maxLineBytes + 1) {
                // No line end in sight: what is read of this line is dropped.
                m_passingOver = true;
                m_buffer.clear();
            } else {
                m_buffer.remove(0, m_position);
            }
            m_position = 0;
            m_scanned = m_buffer.size();
            m_buffer.resize(m_scanned + chunkSize);
            const qint64 count = m_device->read(m_buffer.data() + m_scanned, chunkSize);
            m_buffer.resize(m_scanned + std::max<qint64>(count, 0));
            if (count < 0) {
                m_failed = true;
                m_atEnd = true;
                m_passingOver = false;
                m_buffer.clear();
                m_position = m_scanned = 0;
                m_errorString = u"读取 GBIF 下载 "_s + shown(m_archivePath) + u" 中的 "_s + m_name +
                                u" 时出错，文件可能已损坏（"_s + m_device->errorString() + u"）"_s;
                return Row::End;
            }
            m_atEnd = count == 0;
        }
    }

    const QString m_archivePath;
    const QString m_name;
    std::unique_ptr<QIODevice> m_device;
    QHash<QByteArray, int> m_columns;
    QList<int> m_taken; // the columns asked for
    int m_lastColumn = 0;
    QByteArray m_buffer;
    qsizetype m_position = 0;
    qsizetype m_scanned = 0;
    bool m_atEnd = false;
    bool m_failed = false;
    bool m_passingOver = false; // in a line over the limit, dropping it up to its end
    qint64 m_lineNumber = 0;    // of the line last read, counting from 1
    QString m_errorString;
    QByteArray m_line;
    QList<qsizetype> m_starts; // where each field starts; one more after the last
};

bool isImage(const QString& type, const QString& format)
{
    if (type.isEmpty())
        return format.startsWith(u"image/"_s, Qt::CaseInsensitive);
    // GBIF writes the DCMI type's name; a publisher's own files may give its address.
    return type.compare(u"StillImage"_s, Qt::CaseInsensitive) == 0 ||
           type.compare(u"http://purl.org/dc/dcmitype/StillImage"_s, Qt::CaseInsensitive) == 0;
}

void noteLongRow(const Table& table, Skipped* skipped)
{
    constexpr qsizetype named = 10;
    if (skipped->longRows.size() < named)
        skipped->longRows.append(table.where());
}

// Each occurrence's names, on disk: a download's occurrences may not fit in memory.
// Its first row counts for an occurrence given twice.
class Occurrences
{
public:
    bool open(QString* error)
    {
        // An empty name: a private database in a temporary file, gone when closed.
        // Nothing in it needs to survive a crash, so it is written without a journal.
        return m_db.open(QString(), Database::OpenMode::Private, error) &&
               m_db.execute({u"PRAGMA journal_mode = OFF"_s, {}}, error) &&
               m_db.execute({u"PRAGMA synchronous = OFF"_s, {}}, error) &&
               m_db.execute({u"PRAGMA cache_size = -8192"_s, {}}, error) &&
               m_db.execute({u"create table occurrences (id blob primary key, names text not null) "
                             u"without rowid"_s,
                             {}},
                            error);
    }

    bool begin(QString* error) { return m_db.execute({u"begin"_s, {}}, error); }
    bool commit(QString* error) { return m_db.execute({u"commit"_s, {}}, error); }

    bool add(const QByteArray& id, const QStringList& names, QString* error)
    {
        return m_db.execute(
            {u"insert or ignore into occurrences (id, names) values (?, ?)"_s, {id, names.join(u'\t')}},
            error);
    }

    // The names of occurrence `id`; false when there is no such occurrence.
    bool find(const QByteArray& id, QStringList* names, QString* error)
    {
        // Images of one occurrence mostly come one after another.
        if (m_lastId == id && !id.isEmpty()) {
            *names = m_lastNames;
            return m_lastFound;
        }
        const std::unique_ptr<ResultSet> rows =
            m_db.query({u"select names from occurrences where id = ?"_s, {id}}, error);
        if (!rows)
            return false;
        m_lastId = id;
        m_lastFound = !rows->atEnd();
        m_lastNames = m_lastFound ? rows->text(0).split(u'\t', Qt::SkipEmptyParts) : QStringList();
        *names = m_lastNames;
        return m_lastFound;
    }

private:
    Database m_db;
    QByteArray m_lastId;
    bool m_lastFound = false;
    QStringList m_lastNames;
};

bool readOccurrences(Table& occurrence, const QList<int>& columns, Occurrences* occurrences, Skipped* skipped,
                     QString* error)
{
    const int id = columns.at(0);
    if (!occurrences->begin(error))
        return false;
    for (;;) {
        const Table::Row row = occurrence.next();
        if (row == Table::Row::End)
            break;
        if (row == Table::Row::TooLong) {
            ++skipped->longOccurrences;
            noteLongRow(occurrence, skipped);
            continue;
        }
        const QByteArray gbifId = occurrence.field(id).trimmed().toByteArray();
        if (gbifId.isEmpty())
            continue;
        QStringList names;
        for (int column : columns.sliced(1)) {
            const QString name = occurrence.text(column);
            if (!name.isEmpty() && !names.contains(name))
                names.append(name);
        }
        if (!occurrences->add(gbifId, names, error))
            return false;
    }
    return !occurrence.failed(error) && occurrences->commit(error);
}

// NOLINTNEXTLINE(readability-function-cognitive-complexity): each row's checks, each with its own count
bool readImages(Table& multimedia, Occurrences* occurrences, const Take& take, Skipped* skipped,
                QString* error)
{
    QList<int> columns;
    if (!multimedia.columns(
            {"gbifID", "type", "format", "identifier", "references", "creator", "license", "rightsHolder"},
            &columns, error))
        return false;
    const int id = columns.at(0), type = columns.at(1), format = columns.at(2), identifier = columns.at(3),
              references = columns.at(4), creator = columns.at(5), license = columns.at(6),
              rightsHolder = columns.at(7);
    QList<IncomingPhoto> batch;
    for (;;) {
        const Table::Row row = multimedia.next();
        if (row == Table::Row::End)
            break;
        if (row == Table::Row::TooLong) {
            ++skipped->tooLong;
            noteLongRow(multimedia, skipped);
            continue;
        }
        if (!isImage(multimedia.text(type), multimedia.text(format))) {
            ++skipped->notImages;
            continue;
        }
        IncomingPhoto photo;
        photo.address = multimedia.text(identifier);
        if (!WebAddress::isHttpUrl(photo.address)) {
            ++skipped->badAddresses;
            continue;
        }
        const QByteArray gbifId = multimedia.field(id).trimmed().toByteArray();
        QString reason;
        if (gbifId.isEmpty() || !occurrences->find(gbifId, &photo.names, &reason)) {
            if (!reason.isEmpty())
                return fail(error, reason);
            ++skipped->noOccurrence;
            continue;
        }
        if (photo.names.isEmpty()) {
            ++skipped->noName;
            continue;
        }
        photo.licence = multimedia.text(license);
        photo.author = multimedia.text(creator);
        if (photo.author.isEmpty())
            photo.author = multimedia.text(rightsHolder);
        const QString page = multimedia.text(references);
        photo.sourcePage = WebAddress::isHttpUrl(page) ? page : occurrencePage(QString::fromUtf8(gbifId));
        photo.source = source();
        batch.append(std::move(photo));
        if (batch.size() >= batchSize) {
            take(batch);
            batch.clear();
        }
    }
    if (multimedia.failed(error))
        return false;
    if (!batch.isEmpty())
        take(batch);
    return true;
}

bool readDownload(const QString& path, const Take& take, Skipped* skipped, QString* error)
{
    Archive archive(path);
    if (!archive.open(error))
        return false;
    // Both files are looked at before either is read through: a download that lacks
    // one fails at once, not after minutes of reading the other.
    auto multimediaDevice = archive.member(multimediaFile, error);
    if (!multimediaDevice)
        return false;
    auto occurrenceDevice = archive.member(occurrenceFile, error);
    if (!occurrenceDevice)
        return false;
    Table multimedia(archive, multimediaFile, std::move(multimediaDevice));
    Table occurrence(archive, occurrenceFile, std::move(occurrenceDevice));
    QList<int> occurrenceColumns;
    if (!multimedia.readHeader(error) || !occurrence.readHeader(error) ||
        !occurrence.columns({"gbifID"}, &occurrenceColumns, error,
                            {"species", "acceptedScientificName", "scientificName"}))
        return false;
    Occurrences occurrences;
    QString reason;
    if (!occurrences.open(&reason))
        return fail(error, u"无法建立读取 GBIF 下载所需的临时文件（%1）"_s.arg(reason));
    return readOccurrences(occurrence, occurrenceColumns, &occurrences, skipped, error) &&
           readImages(multimedia, &occurrences, take, skipped, error);
}

} // namespace

QString source()
{
    return u"GBIF"_s;
}

QString occurrencePage(const QString& gbifId)
{
    return u"https://www.gbif.org/occurrence/"_s + gbifId;
}

bool read(const QString& path, const Take& take, Skipped* skipped, QString* error)
{
    *skipped = {};
    bool read = false;
    try {
        read = readDownload(path, take, skipped, error);
    } catch (const std::bad_alloc&) {
        read = fail(error, u"内存不足，无法读完 GBIF 下载 "_s + shown(path));
    }
    if (!read)
        *skipped = {};
    return read;
}

bool read(const QString& path, QList<IncomingPhoto>* photos, Skipped* skipped, QString* error)
{
    photos->clear();
    const bool read = DarwinCoreArchive::read(
        path, [photos](QList<IncomingPhoto>& batch) { photos->append(std::move(batch)); }, skipped, error);
    if (!read)
        photos->clear();
    return read;
}

} // namespace DarwinCoreArchive
