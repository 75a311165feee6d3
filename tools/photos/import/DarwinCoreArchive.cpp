// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "import/DarwinCoreArchive.h"

#include "support/Errors.h"
#include "support/WebAddress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>

#include <memory>
#include <zip.h>

using namespace Qt::Literals::StringLiterals;

namespace DarwinCoreArchive {

namespace {

// Bytes a Table asks of its device each time its buffer holds no complete line.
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
    // Takes ownership of `file`, which the destructor closes with zip_fclose. It opens itself
    // read-only at once, so callers read without calling open.
    explicit ZipMember(zip_file_t* file) : m_file(file) { open(QIODevice::ReadOnly); }
    ~ZipMember() override
    {
        close();
        zip_fclose(m_file);
    }
    ZipMember(const ZipMember&) = delete;
    ZipMember& operator=(const ZipMember&) = delete;

    // An inflated stream cannot seek, so QIODevice treats it as sequential.
    bool isSequential() const override { return true; }

protected:
    // Passes on zip_fread's count: 0 at the member's end, and negative on a read error. A negative
    // count sets errorString, which Table::readLine puts into its failure message.
    qint64 readData(char* data, qint64 maxSize) override
    {
        const zip_int64_t count = zip_fread(m_file, data, static_cast<zip_uint64_t>(maxSize));
        if (count < 0)
            setErrorString(QString::fromLocal8Bit(zip_file_strerror(m_file)));
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    zip_file_t* m_file;
};

// The download: a zip or a folder, and the files in it.
class Archive
{
public:
    explicit Archive(const QString& path) : m_path(path) {}
    // zip_discard closes the archive without writing anything back, as nothing was changed.
    ~Archive()
    {
        if (m_zip)
            zip_discard(m_zip);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // A folder needs no opening: m_zip stays null and member reads plain files from it. Anything
    // else that exists is tried as a zip, and libzip's error code becomes the reason in the
    // message.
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
        // Both branches report a missing file with this same message. The caller owns the returned
        // device; an empty pointer means failure, with `error` set.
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
        // The name is looked up as given, in UTF-8, with no lookup flags.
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
        // The ZipMember reads through m_zip. In read, the Tables holding these devices are
        // declared after the Archive, so they are destroyed before it.
        return std::make_unique<ZipMember>(file);
    }

    QString path() const { return m_path; }

private:
    QString m_path;
    zip_t* m_zip = nullptr;
};

// A tab-separated file of the download, read a line at a time: its first line the
// column names, no quoting, lines ending in LF or CR LF.
class Table
{
public:
    Table(const Archive& archive, const QString& name, std::unique_ptr<QIODevice> device)
        : m_archivePath(archive.path()), m_name(name), m_device(std::move(device))
    {}

    // Reads the column names; false on a read error.
    bool readHeader(QString* error)
    {
        QByteArray line;
        // A file with no line at all is not an error here. m_columns stays empty, so columns later
        // reports every requested name as missing. A read error returns false with its message.
        if (!readLine(&line))
            return !m_failed || fail(error, m_errorString);
        // A UTF-8 byte order mark would otherwise stay part of the first column's name, and that
        // column would not be found.
        if (line.startsWith("\xEF\xBB\xBF"))
            line.remove(0, 3);
        const QList<QByteArray> names = line.split('\t');
        for (qsizetype column = 0; column < names.size(); ++column) {
            const QByteArray name = names.at(column).trimmed();
            // When a name repeats, its first column is kept.
            if (!m_columns.contains(name))
                m_columns.insert(name, int(column));
        }
        return true;
    }

    // The columns `names`, in their order, then those of `anyOf` that the file has (-1
    // for the others); false, naming what is missing, when one of `names` is or none of
    // `anyOf` is.
    bool columns(const QList<QByteArray>& names, QList<int>* columns, QString* error,
                 const QList<QByteArray>& anyOf = {})
    {
        // Indices are appended in the order of names followed by anyOf. m_lastColumn keeps the
        // highest one asked for, so next splits a row only that far. Example: names {gbifID} and
        // anyOf {species, scientificName}, with gbifID at 0 and only scientificName present at 5,
        // gives {0, -1, 5} and no error.
        columns->clear();
        QStringList missing;
        for (const QByteArray& name : names + anyOf) {
            const int column = m_columns.value(name, -1);
            // An absent anyOf column is not missing by itself. Only when all of them are absent,
            // checked on the last anyOf.size() entries, are they all listed.
            if (column < 0 && !anyOf.contains(name))
                missing.append(QString::fromLatin1(name));
            columns->append(column);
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

    // The next row that has anything on it; false at the end or on a read error.
    bool next()
    {
        do {
            // Lines that are empty after the line ending is removed are skipped, so a trailing
            // blank line yields no row.
            if (!readLine(&m_line))
                return false;
        } while (m_line.isEmpty());
        m_starts.clear();
        qsizetype start = 0;
        // Records the start of each field up to m_lastColumn, then one start past the last field;
        // a field ends one byte before the next start. Example: "a\tbc" with m_lastColumn 1 gives
        // {0, 2, 5}, so field 0 is "a" and field 1 is "bc". The loop stops early once start passes
        // the line's end.
        for (int column = 0; column <= m_lastColumn && start <= m_line.size(); ++column) {
            m_starts.append(start);
            const qsizetype tab = m_line.indexOf('\t', start);
            start = tab < 0 ? m_line.size() + 1 : tab + 1;
        }
        m_starts.append(start);
        return true;
    }

    // A field of the row; empty when the row is shorter.
    QByteArrayView field(int column) const
    {
        // A row with fewer fields than asked for leaves m_starts short, and this test turns that
        // into an empty field.
        if (column + 1 >= m_starts.size())
            return {};
        const qsizetype start = m_starts.at(column);
        return QByteArrayView(m_line).sliced(start, m_starts.at(column + 1) - 1 - start);
    }

    QString text(int column) const { return QString::fromUtf8(field(column)).trimmed(); }

    // Whether reading stopped at a read error, and that error.
    bool failed(QString* error) const { return m_failed && !fail(error, m_errorString); }

private:
    // m_position is where unread text starts, and m_scanned is where the search for '\n' resumes.
    // Already-searched bytes are not searched again when a line spans reads. Consumed bytes are
    // removed before each read, so the buffer holds one partial line plus one chunk.
    bool readLine(QByteArray* line)
    {
        for (;;) {
            const qsizetype end = m_buffer.indexOf('\n', m_scanned);
            // After the device's end, a last line with no '\n' is still returned.
            if (end >= 0 || (m_atEnd && m_position < m_buffer.size())) {
                const qsizetype stop = end >= 0 ? end : m_buffer.size();
                *line = m_buffer.mid(m_position, stop - m_position);
                m_position = m_scanned = stop + 1;
                if (line->endsWith('\r'))
                    line->chop(1);
                return true;
            }
            if (m_atEnd)
                return false;
            m_buffer.remove(0, m_position);
            m_position = 0;
            m_scanned = m_buffer.size();
            m_buffer.resize(m_scanned + chunkSize);
            const qint64 count = m_device->read(m_buffer.data() + m_scanned, chunkSize);
            // The buffer is shrunk to what was actually read; a negative count keeps none of the
            // new space.
            m_buffer.resize(m_scanned + std::max<qint64>(count, 0));
            if (count < 0) {
                m_failed = true;
                m_atEnd = true;
                m_errorString = u"读取 GBIF 下载 "_s + shown(m_archivePath) + u" 中的 "_s + m_name +
                                u" 时出错，文件可能已损坏（"_s + m_device->errorString() + u"）"_s;
                return false;
            }
            // A zero read marks the end; the next pass returns any unterminated last line, or
            // false.
            m_atEnd = count == 0;
        }
    }

    QString m_archivePath;
    QString m_name;
    std::unique_ptr<QIODevice> m_device;
    QHash<QByteArray, int> m_columns;
    int m_lastColumn = 0;
    QByteArray m_buffer;
    qsizetype m_position = 0;
    qsizetype m_scanned = 0;
    bool m_atEnd = false;
    bool m_failed = false;
    QString m_errorString;
    QByteArray m_line;
    QList<qsizetype> m_starts; // where each field starts; one more after the last
};

bool isImage(const QString& type, const QString& format)
{
    // Without a type, the MIME format decides, so "image/jpeg" counts and "audio/mpeg" does not.
    if (type.isEmpty())
        return format.startsWith(u"image/"_s, Qt::CaseInsensitive);
    // GBIF writes the DCMI type's name; a publisher's own files may give its address.
    return type.compare(u"StillImage"_s, Qt::CaseInsensitive) == 0 ||
           type.compare(u"http://purl.org/dc/dcmitype/StillImage"_s, Qt::CaseInsensitive) == 0;
}

// An image of multimedia.txt, before its occurrence is read.
struct Image
{
    QByteArray gbifId;
    IncomingPhoto photo;
};

struct Occurrence
{
    bool found = false;
    QStringList names;
};

// Kept images stay in file order. Each adds an empty Occurrence for its gbifID, so readNames fills
// in only occurrences some image needs. A skipped row is counted once, by the first test it fails:
// type, then address, then gbifID.
bool readImages(Table& multimedia, QList<Image>* images, QHash<QByteArray, Occurrence>* occurrences,
                Skipped* skipped, QString* error)
{
    QList<int> columns;
    if (!multimedia.columns(
            {"gbifID", "type", "format", "identifier", "references", "creator", "license", "rightsHolder"},
            &columns, error))
        return false;
    const int id = columns.at(0), type = columns.at(1), format = columns.at(2), identifier = columns.at(3),
              references = columns.at(4), creator = columns.at(5), license = columns.at(6),
              rightsHolder = columns.at(7);
    while (multimedia.next()) {
        if (!isImage(multimedia.text(type), multimedia.text(format))) {
            ++skipped->notImages;
            continue;
        }
        Image image;
        image.photo.address = multimedia.text(identifier);
        if (!WebAddress::isHttpUrl(image.photo.address)) {
            ++skipped->badAddresses;
            continue;
        }
        image.gbifId = multimedia.field(id).trimmed().toByteArray();
        if (image.gbifId.isEmpty()) {
            ++skipped->noOccurrence;
            continue;
        }
        image.photo.licence = multimedia.text(license);
        image.photo.author = multimedia.text(creator);
        if (image.photo.author.isEmpty())
            image.photo.author = multimedia.text(rightsHolder);
        const QString page = multimedia.text(references);
        image.photo.sourcePage =
            WebAddress::isHttpUrl(page) ? page : occurrencePage(QString::fromUtf8(image.gbifId));
        image.photo.source = source();
        // When two images share a gbifID, inserting again replaces one empty Occurrence with
        // another, since nothing has been found yet.
        occurrences->insert(image.gbifId, {});
        images->append(std::move(image));
    }
    return !multimedia.failed(error);
}

// Only the first row of each wanted gbifID is used; later rows with the same id are passed over
// through `found`. Names come from the columns after the first, in the order read asked for them,
// without empty or repeated ones.
bool readNames(Table& occurrence, const QList<int>& columns, QHash<QByteArray, Occurrence>* occurrences,
               QString* error)
{
    const int id = columns.at(0);
    while (occurrence.next()) {
        const auto found = occurrences->find(occurrence.field(id).trimmed().toByteArray());
        if (found == occurrences->end() || found->found)
            continue;
        found->found = true;
        for (int column : columns.sliced(1)) {
            if (column < 0)
                continue;
            const QString name = occurrence.text(column);
            if (!name.isEmpty() && !found->names.contains(name))
                found->names.append(name);
        }
    }
    return !occurrence.failed(error);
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

// Both outputs are cleared first, so every failure leaves `photos` empty.
bool read(const QString& path, QList<IncomingPhoto>* photos, Skipped* skipped, QString* error)
{
    photos->clear();
    *skipped = {};
    QString reason;
    Archive archive(path);
    if (!archive.open(&reason))
        return fail(error, reason);
    // Both files are looked at before either is read through: a download that lacks
    // one fails at once, not after minutes of reading the other.
    auto multimediaDevice = archive.member(multimediaFile, &reason);
    if (!multimediaDevice)
        return fail(error, reason);
    auto occurrenceDevice = archive.member(occurrenceFile, &reason);
    if (!occurrenceDevice)
        return fail(error, reason);
    Table multimedia(archive, multimediaFile, std::move(multimediaDevice));
    Table occurrence(archive, occurrenceFile, std::move(occurrenceDevice));
    QList<int> occurrenceColumns;
    // occurrence.txt must have gbifID and at least one name column. multimedia.txt's columns are
    // checked later, in readImages.
    if (!multimedia.readHeader(&reason) || !occurrence.readHeader(&reason) ||
        !occurrence.columns({"gbifID"}, &occurrenceColumns, &reason,
                            {"species", "acceptedScientificName", "scientificName"}))
        return fail(error, reason);

    QList<Image> images;
    QHash<QByteArray, Occurrence> occurrences;
    if (!readImages(multimedia, &images, &occurrences, skipped, &reason) ||
        !readNames(occurrence, occurrenceColumns, &occurrences, &reason)) {
        *skipped = {};
        return fail(error, reason);
    }

    // Images whose gbifID no occurrence row held are counted here as noOccurrence, added to those
    // readImages skipped for having no gbifID.
    for (Image& image : images) {
        const Occurrence found = occurrences.value(image.gbifId);
        if (!found.found) {
            ++skipped->noOccurrence;
        } else if (found.names.isEmpty()) {
            ++skipped->noName;
        } else {
            image.photo.names = found.names;
            photos->append(std::move(image.photo));
        }
    }
    return true;
}

} // namespace DarwinCoreArchive
