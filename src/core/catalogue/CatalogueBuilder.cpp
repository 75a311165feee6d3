// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "CatalogueBuilder.h"

#include "core/catalogue/CatalogueSchema.h"
#include "core/catalogue/CatalogueUpgrade.h"
#include "core/catalogue/Collation.h"
#include "core/catalogue/SearchForms.h"
#include "core/catalogue/SqliteSupport.h"
#include "core/lookup/ChineseScript.h"
#include "core/support/Errors.h"
#include "core/support/Logging.h"
#include "core/support/WebAddress.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringDecoder>
#include <QStringList>
#include <QTemporaryFile>
#include <QTime>
#include <QUrl>

#include <sqlite3.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// A UTF-8 TSV file read whole: a header line naming the columns, then one row per
// line, every row with as many fields as the header. No quoting.
class TsvFile final
{
public:
    bool read(const QString& path, const QStringList& requiredColumns, QString* error)
    {
        m_path = path;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return fail(error, u"%1: cannot read: %2"_s.arg(path, file.errorString()));
        QByteArray data = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return fail(error, u"%1: cannot read: %2"_s.arg(path, file.errorString()));
        if (data.startsWith("\xEF\xBB\xBF"))
            data.remove(0, 3);

        int lineNumber = 0;
        qsizetype start = 0;
        bool haveHeader = false;
        while (start < data.size()) {
            qsizetype end = data.indexOf('\n', start);
            if (end < 0)
                end = data.size();
            const QByteArrayView bytes = QByteArrayView(data).sliced(start, end - start);
            start = end + 1;
            ++lineNumber;

            QStringDecoder decoder(QStringConverter::Utf8);
            QString line = decoder(bytes);
            if (decoder.hasError())
                return fail(error, u"%1:%2: not valid UTF-8"_s.arg(path).arg(lineNumber));
            if (line.endsWith(u'\r'))
                line.chop(1);

            if (!haveHeader) {
                if (!readHeader(line, requiredColumns, error))
                    return false;
                haveHeader = true;
                continue;
            }
            if (line.isEmpty())
                continue;
            QStringList fields = line.split(u'\t');
            if (fields.size() != m_header.size())
                return fail(error, u"%1:%2: %3 fields where the header has %4"_s.arg(path)
                                       .arg(lineNumber)
                                       .arg(fields.size())
                                       .arg(m_header.size()));
            for (QString& field : fields)
                field = field.trimmed();
            m_rows.append(fields);
            m_lines.append(lineNumber);
        }
        if (!haveHeader)
            return fail(error, u"%1:1: empty file, the header line is missing"_s.arg(path));
        return true;
    }

    qsizetype rowCount() const { return m_rows.size(); }
    // Column index of a header name, -1 when the file has no such column.
    qsizetype column(const QString& name) const { return m_header.indexOf(name); }
    QString field(qsizetype row, qsizetype column) const
    {
        return column < 0 ? QString() : m_rows.at(row).at(column);
    }
    // Field `index` of the columns `read` required, in their order there.
    QString requiredField(qsizetype row, int index) const { return field(row, m_required.at(index)); }
    QString where(qsizetype row) const { return u"%1:%2"_s.arg(m_path).arg(m_lines.at(row)); }

private:
    bool readHeader(const QString& line, const QStringList& requiredColumns, QString* error)
    {
        for (const QString& name : line.split(u'\t'))
            m_header.append(name.trimmed());
        QStringList missing;
        for (const QString& name : requiredColumns) {
            if (!m_header.contains(name))
                missing.append(name);
        }
        if (!missing.isEmpty())
            return fail(error, u"%1:1: missing column(s) %2"_s.arg(m_path, missing.join(u", "_s)));
        for (const QString& name : requiredColumns)
            m_required.append(column(name));
        return true;
    }

    QString m_path;
    QStringList m_header;
    QList<qsizetype> m_required;
    QList<QStringList> m_rows;
    QList<int> m_lines;
};

// Plants are told apart by Chinese name and family together: one name can stand
// for plants of two families.
QString plantKey(const QString& name, const QString& family)
{
    return name % u'\t' % family;
}

bool isValidTime(const QString& text)
{
    // CatalogueSchema::timeFormat, parsed as date and time apart so that no time
    // zone can turn a valid value into an invalid one.
    return text.size() == 19 && text.at(10) == u' ' &&
           QDate::fromString(text.left(10), u"yyyy-MM-dd"_s).isValid() &&
           QTime::fromString(text.mid(11), u"HH:mm:ss"_s).isValid();
}

bool isUnknownAuthor(const QString& author)
{
    return author.compare(u"unknown"_s, Qt::CaseInsensitive) == 0 ||
           author.compare(u"unknown author"_s, Qt::CaseInsensitive) == 0;
}

const QString commonsName = u"Wikimedia Commons"_s;
const QString inaturalistName = u"iNaturalist"_s;

// The Commons page of the file at `path`: the file name is the path's last part,
// percent-encoded there (as "Dill_bl%C3%BCht.jpg"). The page's address takes the name
// decoded, blanks as underscores, and encoded again the way Commons writes its own
// links, so that nothing is encoded twice.
QString commonsFilePage(const QString& path)
{
    QString name = QString::fromUtf8(QByteArray::fromPercentEncoding(path.section(u'/', -1).toUtf8()));
    name.replace(u' ', u'_');
    if (name.isEmpty())
        return QString();
    return u"https://commons.wikimedia.org/wiki/File:"_s +
           QString::fromLatin1(QUrl::toPercentEncoding(name, "!$()*,:;@"));
}

class Connection final
{
public:
    bool open(const QString& path, QString* error)
    {
        sqlite3* opened = nullptr;
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &opened,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        m_connection.reset(opened);
        if (rc != SQLITE_OK)
            return fail(error, u"%1: cannot open: %2"_s.arg(path, lastError()));
        return true;
    }

    bool exec(const QString& sql, QString* error)
    {
        char* message = nullptr;
        if (sqlite3_exec(handle(), sql.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK)
            return true;
        const QString text = QString::fromUtf8(message);
        sqlite3_free(message);
        return fail(error, text);
    }

    // Closes now, so that the file is complete on disk before it is renamed.
    bool close(QString* error)
    {
        if (sqlite3_close(handle()) != SQLITE_OK)
            return fail(error, lastError());
        (void)m_connection.release(); // closed above
        return true;
    }

    sqlite3* handle() const { return m_connection.get(); }
    QString lastError() const { return sqlite::lastError(handle()); }

private:
    sqlite::ConnectionPtr m_connection;
};

// One prepared INSERT, run once per row with every value bound as text.
class Insert final
{
public:
    bool prepare(Connection& db, const QString& table, const QStringList& columns, QString* error)
    {
        m_db = &db;
        QStringList quoted;
        QStringList placeholders;
        for (const QString& column : columns) {
            quoted.append(u'"' % column % u'"');
            placeholders.append(u"?"_s);
        }
        const QByteArray sql = (u"INSERT INTO \"%1\" (%2) VALUES (%3)"_s.arg(table, quoted.join(u", "_s),
                                                                             placeholders.join(u", "_s)))
                                   .toUtf8();
        sqlite3_stmt* prepared = nullptr;
        const int rc = sqlite3_prepare_v2(db.handle(), sql.constData(), int(sql.size()), &prepared, nullptr);
        m_stmt.reset(prepared);
        if (rc != SQLITE_OK)
            return fail(error, u"%1: %2"_s.arg(table, db.lastError()));
        m_table = table;
        m_columns = columns.size();
        return true;
    }

    bool run(const QStringList& values, QString* error)
    {
        Q_ASSERT(values.size() == m_columns);
        sqlite3_stmt* stmt = m_stmt.get();
        sqlite3_reset(stmt);
        for (int i = 0; i < values.size(); ++i) {
            const QByteArray utf8 = values.at(i).toUtf8();
            // Never NULL: a value that is missing is stored as empty text.
            const char* text = utf8.isNull() ? "" : utf8.constData();
            if (sqlite3_bind_text(stmt, i + 1, text, int(utf8.size()), SQLITE_TRANSIENT) != SQLITE_OK)
                return fail(error, u"%1: %2"_s.arg(m_table, m_db->lastError()));
        }
        if (sqlite3_step(stmt) != SQLITE_DONE)
            return fail(error, u"%1: %2"_s.arg(m_table, m_db->lastError()));
        return true;
    }

private:
    Connection* m_db = nullptr;
    sqlite::StatementPtr m_stmt;
    QString m_table;
    qsizetype m_columns = 0;
};

// Pinyin for Chinese text the checklist gives none for, by ICU's Han-Latin
// transliteration: tone marks, a blank between syllables, as the checklist writes it.
// Each character gets its most common reading.
class HanPinyin final
{
public:
    bool toPinyin(const QString& text, QString* pinyin, QString* error)
    {
        if (!m_transliterator) {
            UErrorCode status = U_ZERO_ERROR;
            m_transliterator.reset(icu::Transliterator::createInstance("Han-Latin", UTRANS_FORWARD, status));
            if (U_FAILURE(status) || !m_transliterator) {
                m_transliterator.reset();
                return fail(error, u"ICU has no Han-Latin transliteration: %1"_s.arg(
                                       QString::fromLatin1(u_errorName(status))));
            }
        }
        icu::UnicodeString unicode(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
        m_transliterator->transliterate(unicode);
        *pinyin = QString(reinterpret_cast<const QChar*>(unicode.getBuffer()), unicode.length()).simplified();
        return true;
    }

private:
    std::unique_ptr<icu::Transliterator> m_transliterator;
};

struct Tables
{
    QList<QStringList> list;
    QList<QStringList> plantNames;
    QList<QStringList> photoSources;
    QList<QStringList> history;
    QList<QStringList> searchForms;
    QList<QStringList> familyForms;
    int skippedPhotos = 0;
    int duplicatePhotos = 0;
};

// Positions in a plant_names row.
enum PlantColumn
{
    PlantName,
    PlantFamily,
    PlantLatin,
    PlantAuthor,
    PlantFamilyLatin,
    PlantGenus,
    PlantGenusLatin,
    PlantPinyin,
    PlantFamilyPinyin,
    PlantGenusPinyin,
    PlantPhylum,
    PlantMarker,
    PlantId
};

// `keyOfLatin`: the plant of each Latin name, from its first row with a Chinese name.
bool readChecklist(const QString& path, HanPinyin& hanPinyin, Tables* tables, QStringList* plantOrder,
                   QHash<QString, QStringList>* plantOfKey, QHash<QString, QString>* keyOfLatin,
                   QString* error)
{
    const QStringList columns = {u"SP_ID"_s,          u"species_c"_s,
                                 u"infraspecies_c"_s, u"canonical_name"_s,
                                 u"family_c"_s,       u"family"_s,
                                 u"genus_c"_s,        u"genus"_s,
                                 u"species_c_py"_s,   u"infraspecies_c_py"_s,
                                 u"family_c_py"_s,    u"genus_c_py"_s,
                                 u"phylum_c"_s,       u"infraspecies_marker"_s,
                                 u"author"_s};
    TsvFile tsv;
    if (!tsv.read(path, columns, error))
        return false;
    enum
    {
        Id,
        Species,
        Infra,
        Latin,
        Family,
        FamilyLatin,
        Genus,
        GenusLatin,
        SpeciesPy,
        InfraPy,
        FamilyPy,
        GenusPy,
        Phylum,
        Marker,
        Author
    };
    const auto field = [&](qsizetype row, int which) { return tsv.requiredField(row, which); };

    for (qsizetype row = 0; row < tsv.rowCount(); ++row) {
        const QString infra = field(row, Infra);
        const QString name = infra.isEmpty() ? field(row, Species) : infra;
        if (name.isEmpty())
            continue; // nothing to look it up by
        const QString family = field(row, Family);
        QStringList plant = {name,
                             family,
                             field(row, Latin),
                             field(row, Author),
                             field(row, FamilyLatin),
                             field(row, Genus),
                             field(row, GenusLatin),
                             infra.isEmpty() ? field(row, SpeciesPy) : field(row, InfraPy),
                             field(row, FamilyPy),
                             field(row, GenusPy),
                             field(row, Phylum),
                             field(row, Marker),
                             field(row, Id)};
        // The checklist's pinyin where it has one, ICU's where it has none.
        for (const auto& [text, pinyin] :
             {std::pair{PlantName, PlantPinyin}, std::pair{PlantFamily, PlantFamilyPinyin},
              std::pair{PlantGenus, PlantGenusPinyin}}) {
            if (plant.at(pinyin).isEmpty() && !plant.at(text).isEmpty() &&
                !hanPinyin.toPinyin(plant.at(text), &plant[pinyin], error))
                return false;
        }
        tables->plantNames.append(plant);
        const QString key = plantKey(name, family);
        if (!plantOfKey->contains(key)) {
            plantOfKey->insert(key, {name, family});
            plantOrder->append(key);
        }
        if (!field(row, Latin).isEmpty() && !keyOfLatin->contains(field(row, Latin)))
            keyOfLatin->insert(field(row, Latin), key);
    }
    return true;
}

// What reading the photo files gathers besides the tables.
struct PhotoRows
{
    // Each plant's `list` rows, by plantKey, in the order read.
    QHash<QString, QList<QStringList>> ofPlant;
    // Rows naming a (name, family) the checklist lacks, and their Latin names.
    QList<QStringList> unmatched;
    QHash<QString, QString> latinOfUnmatched;
    QString firstUnmatched;
    // Every address taken, so that a photo is listed once.
    QSet<QString> addresses;
    int duplicates = 0;
    QString firstDuplicate;
    int skipped = 0;
    QString firstSkipped;
};

// Whether `address` is new; else counts the row as a duplicate.
bool takeAddress(PhotoRows* photos, const QString& address, const QString& where)
{
    if (!photos->addresses.contains(address)) {
        photos->addresses.insert(address);
        return true;
    }
    if (photos->duplicates++ == 0)
        photos->firstDuplicate = where;
    return false;
}

bool readPhotos(const QString& path, const QHash<QString, QStringList>& plantOfKey, Tables* tables,
                PhotoRows* photos, QString* error)
{
    const QStringList columns = {u"chinese_name"_s, u"family_c"_s, u"caption"_s, u"relative_path"_s,
                                 u"base_address"_s, u"licence"_s,  u"author"_s,  u"latin_name"_s};
    TsvFile tsv;
    if (!tsv.read(path, columns, error))
        return false;
    enum
    {
        Name,
        Family,
        Caption,
        Path,
        Base,
        Licence,
        Author,
        Latin
    };
    const auto field = [&](qsizetype row, int which) { return tsv.requiredField(row, which); };
    // A collection from elsewhere may say where it comes from and give each photo's
    // page; ours is all from Commons, whose pages follow from the file names.
    const qsizetype sourceColumn = tsv.column(u"source"_s);
    const qsizetype sourcePageColumn = tsv.column(u"source_page"_s);

    for (qsizetype row = 0; row < tsv.rowCount(); ++row) {
        const QString name = field(row, Name);
        const QString family = field(row, Family);
        const QString photo = field(row, Path);
        if (name.isEmpty())
            return fail(error, u"%1: chinese_name is empty"_s.arg(tsv.where(row)));
        if (photo.isEmpty())
            return fail(error, u"%1: relative_path is empty"_s.arg(tsv.where(row)));

        if (!takeAddress(photos, WebAddress::ofPhoto(field(row, Base), photo), tsv.where(row)))
            continue;

        QString author = field(row, Author);
        if (isUnknownAuthor(author))
            author.clear();
        QString source = tsv.field(row, sourceColumn);
        if (source.isEmpty())
            source = commonsName;
        QString sourcePage = tsv.field(row, sourcePageColumn);
        if (sourcePage.isEmpty() && source == commonsName)
            sourcePage = commonsFilePage(photo);
        tables->photoSources.append(
            {photo, field(row, Base), field(row, Licence), author, source, field(row, Latin), sourcePage});

        QStringList listRow = {name, family, field(row, Caption), photo};
        const QString key = plantKey(name, family);
        if (plantOfKey.contains(key)) {
            photos->ofPlant[key].append(listRow);
        } else {
            if (photos->unmatched.isEmpty())
                photos->firstUnmatched = tsv.where(row);
            photos->unmatched.append(listRow);
            if (!field(row, Latin).isEmpty())
                photos->latinOfUnmatched.insert(key, field(row, Latin));
        }
    }
    return true;
}

// iNaturalist's photos name their plant by Latin name alone: the checklist row of that
// name gives its Chinese name and family. A row whose name gives none is left out
// (and counted): the program finds plants by their Chinese names. Each photo is at an
// address of its own, credited on its page there.
bool readInatPhotos(const QString& path, const QHash<QString, QStringList>& plantOfKey,
                    const QHash<QString, QString>& keyOfLatin, Tables* tables, PhotoRows* photos,
                    QString* error)
{
    const QStringList columns = {u"canonical_name"_s, u"url"_s, u"page"_s, u"licence"_s, u"author"_s};
    TsvFile tsv;
    if (!tsv.read(path, columns, error))
        return false;
    enum
    {
        Latin,
        Address,
        Page,
        Licence,
        Author
    };
    const auto field = [&](qsizetype row, int which) { return tsv.requiredField(row, which); };

    for (qsizetype row = 0; row < tsv.rowCount(); ++row) {
        const QString address = field(row, Address);
        if (!WebAddress::isWeb(address))
            return fail(error,
                        u"%1: url \"%2\" is not an http or https address"_s.arg(tsv.where(row), address));
        const QString key = keyOfLatin.value(field(row, Latin));
        if (key.isEmpty()) {
            if (photos->skipped++ == 0)
                photos->firstSkipped = tsv.where(row);
            continue;
        }
        if (!takeAddress(photos, address, tsv.where(row)))
            continue;

        QString author = field(row, Author);
        if (isUnknownAuthor(author))
            author.clear();
        tables->photoSources.append({address, QString(), field(row, Licence), author, inaturalistName,
                                     field(row, Latin), field(row, Page)});
        const QStringList& plant = plantOfKey.value(key);
        photos->ofPlant[key].append({plant.at(0), plant.at(1), QString(), address});
    }
    return true;
}

bool readHistory(const QString& path, Tables* tables, QString* error)
{
    const QString keyword = CatalogueSchema::keywordColumn();
    const QString time = CatalogueSchema::timeColumn();
    TsvFile tsv;
    if (!tsv.read(path, {keyword, time}, error))
        return false;
    const qsizetype keywordAt = tsv.column(keyword);
    const qsizetype timeAt = tsv.column(time);
    for (qsizetype row = 0; row < tsv.rowCount(); ++row) {
        const QString text = tsv.field(row, keywordAt);
        const QString when = tsv.field(row, timeAt);
        if (text.isEmpty())
            return fail(error, u"%1: empty %2"_s.arg(tsv.where(row), keyword));
        if (!isValidTime(when))
            return fail(error, u"%1: %2 \"%3\" is not of the form yyyy-MM-dd HH:mm:ss"_s.arg(tsv.where(row),
                                                                                             time, when));
        tables->history.append({text, when});
    }
    return true;
}

// The search forms of every plant and family: a row for each plant_names row (a
// plant listed twice may have two Latin names), and one for each plant that only a
// photo names, with ICU's pinyin and the photo's Latin name.
bool makeSearchForms(const QList<QStringList>& unmatched, const QHash<QString, QString>& latinOfUnmatched,
                     HanPinyin& hanPinyin, Tables* tables, QString* error)
{
    using namespace SearchForms;
    QSet<QString> taken;
    const auto add = [&](QList<QStringList>* table, const QStringList& row) {
        if (!taken.contains(row.join(u'\t'))) {
            taken.insert(row.join(u'\t'));
            table->append(row);
        }
    };
    const auto addPlant = [&](const QString& name, const QString& family, const QString& namePinyin,
                              const QString& latinName, const QString& marker) {
        add(&tables->searchForms, {name, family, lines({pinyin(namePinyin), initials(namePinyin)}),
                                   lines({latin(latinName), latinWithoutMarker(latinName, marker)})});
    };
    const auto addFamily = [&](const QString& family, const QString& familyPinyin, const QString& latinName) {
        add(&tables->familyForms,
            {family, lines({pinyin(familyPinyin), initials(familyPinyin)}), lines({latin(latinName)})});
    };

    QSet<QString> families;
    for (const QStringList& plant : std::as_const(tables->plantNames)) {
        addPlant(plant.at(PlantName), plant.at(PlantFamily), plant.at(PlantPinyin), plant.at(PlantLatin),
                 plant.at(PlantMarker));
        if (!plant.at(PlantFamily).isEmpty()) {
            addFamily(plant.at(PlantFamily), plant.at(PlantFamilyPinyin), plant.at(PlantFamilyLatin));
            families.insert(plant.at(PlantFamily));
        }
    }
    for (const QStringList& row : unmatched) {
        const QString& name = row.at(CatalogueSchema::Name);
        const QString& family = row.at(CatalogueSchema::Family);
        QString namePinyin;
        if (!hanPinyin.toPinyin(name, &namePinyin, error))
            return false;
        addPlant(name, family, namePinyin, latinOfUnmatched.value(plantKey(name, family)), QString());
        if (!family.isEmpty() && !families.contains(family)) {
            QString familyPinyin;
            if (!hanPinyin.toPinyin(family, &familyPinyin, error))
                return false;
            addFamily(family, familyPinyin, QString());
            families.insert(family);
        }
    }
    return true;
}

bool readSources(const CatalogueSources& sources, Tables* tables, QString* error)
{
    HanPinyin hanPinyin;
    QStringList plantOrder;
    QHash<QString, QStringList> plantOfKey;
    QHash<QString, QString> keyOfLatin;
    PhotoRows photos;
    if (!readChecklist(sources.checklistPath, hanPinyin, tables, &plantOrder, &plantOfKey, &keyOfLatin,
                       error) ||
        !readPhotos(sources.photosPath, plantOfKey, tables, &photos, error) ||
        (!sources.inatPhotosPath.isEmpty() &&
         !readInatPhotos(sources.inatPhotosPath, plantOfKey, keyOfLatin, tables, &photos, error)) ||
        !readHistory(sources.historyPath, tables, error)) {
        return false;
    }
    // Worth knowing when bringing in another collection: names that differ from the
    // checklist's, a family the checklist does not file them under, the same photo twice.
    if (!photos.unmatched.isEmpty()) {
        qCWarning(lcCatalogue).noquote() << u"%1 photo row(s) name no plant of the checklist (first at %2); "
                                            u"they go at the end of the list"_s.arg(photos.unmatched.size())
                                                .arg(photos.firstUnmatched);
    }
    if (photos.skipped > 0) {
        qCWarning(lcCatalogue).noquote()
            << u"%1 iNaturalist photo row(s) name no plant of the checklist with a Chinese name (first at "
               u"%2); left out"_s.arg(photos.skipped)
                   .arg(photos.firstSkipped);
    }
    if (photos.duplicates > 0) {
        qCWarning(lcCatalogue).noquote()
            << u"%1 photo row(s) have the address of an earlier row (first at %2); left out"_s
                   .arg(photos.duplicates)
                   .arg(photos.firstDuplicate);
    }
    tables->skippedPhotos = photos.skipped;
    tables->duplicatePhotos = photos.duplicates;

    // Checklist order; a plant with photos is there with all of them, in their own
    // order (Commons' first), and without the placeholder row.
    for (const QString& key : std::as_const(plantOrder)) {
        const QList<QStringList> ofPlant = photos.ofPlant.value(key);
        if (ofPlant.isEmpty()) {
            const QStringList& plant = plantOfKey.value(key);
            tables->list.append({plant.at(0), plant.at(1), CatalogueSchema::noPhotoCaption(), QString()});
        } else {
            tables->list.append(ofPlant);
        }
    }
    tables->list.append(photos.unmatched);
    return makeSearchForms(photos.unmatched, photos.latinOfUnmatched, hanPinyin, tables, error);
}

bool insertAll(Connection& db, const QString& table, const QStringList& columns,
               const QList<QStringList>& rows, QString* error)
{
    Insert insert;
    if (!insert.prepare(db, table, columns, error))
        return false;
    for (const QStringList& row : rows) {
        if (!insert.run(row, error))
            return false;
    }
    return true;
}

// The Chinese characters of the names and families of `list`, each once.
QList<QStringList> nameCharacters(const QList<QStringList>& list)
{
    QSet<char32_t> seen;
    QList<QStringList> rows;
    for (const QStringList& row : list) {
        for (const int column : {CatalogueSchema::Name, CatalogueSchema::Family}) {
            for (const char32_t c : ChineseScript::hanCharacters(row.at(column))) {
                if (!seen.contains(c)) {
                    seen.insert(c);
                    rows.append({QString::fromUcs4(&c, 1)});
                }
            }
        }
    }
    return rows;
}

bool writeTables(const QString& path, const Tables& tables, const CatalogueSources& sources, QString* error)
{
    Connection db;
    if (!db.open(path, error))
        return false;
    QString why;
    if (!registerCatalogueFunctions(db.handle(), &why))
        return fail(error, u"%1: %2"_s.arg(path, why));
    // Write-ahead logging: a search's history row is then stored without waiting for
    // the disk twice, and readers never block the writer. The mode is kept in the
    // file, so every copy made of it opens so; the log is folded back in on close.
    if (!db.exec(u"PRAGMA journal_mode = WAL"_s, &why) ||
        !db.exec(u"PRAGMA user_version = "_s + QString::number(sources.edition), &why) ||
        !db.exec(u"PRAGMA application_id = "_s +
                     QString::number(sources.bundled ? CatalogueUpgrade::bundledMark : 0),
                 &why) ||
        !db.exec(u"BEGIN"_s, &why) || !db.exec(CatalogueSchema::createStatements(), &why) ||
        !db.exec(CatalogueSchema::createFormsStatements(), &why) ||
        !db.exec(CatalogueSchema::createPhotoToolStatements(), &why) ||
        !db.exec(CatalogueSchema::createNameCharactersStatement(), &why))
        return fail(error, u"%1: %2"_s.arg(path, why));

    using namespace CatalogueSchema;
    const QStringList listColumns = {nameColumn(), familyColumn(), captionColumn(), pathColumn()};
    const QStringList plantColumns = {
        nameColumn(), familyColumn(),           u"latin_name"_s,  u"author"_s,        u"family_latin"_s,
        u"genus"_s,   u"genus_latin"_s,         u"name_pinyin"_s, u"family_pinyin"_s, u"genus_pinyin"_s,
        u"phylum"_s,  u"infraspecies_marker"_s, u"checklist_id"_s};
    const QStringList photoColumns = {pathColumn(), u"base_address"_s, u"licence"_s,      u"author"_s,
                                      u"source"_s,  u"latin_name"_s,   sourcePageColumn()};
    if (!insertAll(db, listTable(), listColumns, tables.list, &why) ||
        !insertAll(db, plantsTable(), plantColumns, tables.plantNames, &why) ||
        !insertAll(db, photoSourcesTable(), photoColumns, tables.photoSources, &why) ||
        !insertAll(db, historyTable(), {keywordColumn(), timeColumn()}, tables.history, &why) ||
        !insertAll(db, searchFormsTable(),
                   {nameColumn(), familyColumn(), u"pinyin_forms"_s, u"latin_forms"_s}, tables.searchForms,
                   &why) ||
        !insertAll(db, familyFormsTable(), {familyColumn(), u"pinyin_forms"_s, u"latin_forms"_s},
                   tables.familyForms, &why) ||
        !insertAll(db, nameCharactersTable(), {u"character"_s}, nameCharacters(tables.list), &why) ||
        !db.exec(createIndexStatements(), &why) || !db.exec(u"COMMIT"_s, &why) || !db.close(&why)) {
        return fail(error, u"%1: %2"_s.arg(path, why));
    }
    return true;
}

} // namespace

bool buildCatalogue(const CatalogueSources& sources, const QString& outputPath, CatalogueBuildReport* report,
                    QString* error)
{
    Tables tables;
    if (!readSources(sources, &tables, error))
        return false;

    const QFileInfo output(outputPath);
    if (output.isDir())
        return fail(error, u"%1: is a directory"_s.arg(outputPath));
    if (!QDir().mkpath(output.absolutePath()))
        return fail(error, u"%1: cannot create the directory"_s.arg(output.absolutePath()));

    // Built under a name of its own beside the output and renamed over it at the
    // end: a build that fails leaves the old file, never half of a new one.
    QTemporaryFile temporary(output.absolutePath() % u'/' % output.fileName() % u".XXXXXX.part"_s);
    if (!temporary.open())
        return fail(error,
                    u"%1: cannot create a file beside it: %2"_s.arg(outputPath, temporary.errorString()));
    temporary.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                             QFileDevice::ReadOther);
    temporary.close();

    if (!writeTables(temporary.fileName(), tables, sources, error))
        return false;

    std::error_code renameError;
    std::filesystem::rename(QFile::encodeName(temporary.fileName()).toStdString(),
                            QFile::encodeName(output.absoluteFilePath()).toStdString(), renameError);
    if (renameError) {
        return fail(error, u"%1: cannot replace: %2"_s.arg(outputPath,
                                                           QString::fromLocal8Bit(renameError.message())));
    }
    temporary.setAutoRemove(false);

    if (report) {
        QSet<QString> names;
        QSet<QString> families;
        for (const QStringList& row : std::as_const(tables.list)) {
            names.insert(row.at(CatalogueSchema::Name));
            if (!row.at(CatalogueSchema::Family).isEmpty())
                families.insert(row.at(CatalogueSchema::Family));
        }
        report->listRows = int(tables.list.size());
        report->photoRows = int(tables.photoSources.size());
        // Distinct Chinese names one can look up; plant_names has a row per
        // checklist entry, a few of which share a name.
        report->plantNames = int(names.size());
        report->families = int(families.size());
        report->historyRows = int(tables.history.size());
        report->skippedPhotos = tables.skippedPhotos;
        report->duplicatePhotos = tables.duplicatePhotos;
    }
    return true;
}
