// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "PhotoPage.h"

#include "core/catalogue/CatalogueSchema.h"
#include "core/catalogue/Database.h"
#include "core/catalogue/ResultSet.h"
#include "core/photopage/LocalPhotos.h"
#include "core/photopage/PhotoVersions.h"
#include "core/photos/IncomingPhoto.h"
#include "core/support/WebAddress.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QUrl>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace PhotoPage {

namespace {

// Most texts hold nothing to escape: hand those back as they are, without a copy.
QString escaped(const QString& text)
{
    for (const QChar c : text) {
        if (c == u'<' || c == u'>' || c == u'&' || c == u'"')
            return text.toHtmlEscaped();
    }
    return text;
}

// A Latin name in italics, its infraspecific marker ("var.", "subsp.") upright as
// botanists write it.
QString latinName(const QString& name, const QString& marker)
{
    const QString spaced = u' ' + marker + u' ';
    const qsizetype at = marker.isEmpty() ? -1 : name.indexOf(spaced);
    if (at < 0)
        return u"<i>"_s + escaped(name) + u"</i>"_s;
    return u"<i>"_s + escaped(name.left(at)) + u"</i> "_s + escaped(marker) + u" <i>"_s +
           escaped(name.mid(at + spaced.size())) + u"</i>"_s;
}

} // namespace

bool readRows(Database& db, const QString& name, std::unique_ptr<ResultSet>* plantRows, QList<Row>* rows,
              QString* error)
{
    using namespace CatalogueSchema;
    rows->clear();
    auto opened = db.query({u"select * from list where 中文名 = ?"_s, {name}}, error);
    if (!opened)
        return false;
    *plantRows = std::move(opened);
    ResultSet* cursor = plantRows->get();
    while (!cursor->atEnd()) {
        rows->append({cursor->text(Name), cursor->text(Family), cursor->text(Caption), cursor->text(Path)});
        if (!cursor->next(error))
            return false;
    }
    return true;
}

QString attribution(const QString& licence, const QString& author, const QString& source)
{
    if (licence.isEmpty() || (author.isEmpty() && source.isEmpty()))
        return QString();
    QStringList parts{licence};
    if (!author.isEmpty())
        parts.append(author);
    if (!source.isEmpty())
        parts.append(source);
    return parts.join(u" · "_s);
}

QString creditLine(const Credit& credit)
{
    if (credit.licence.isEmpty() && credit.author.isEmpty() && credit.source.isEmpty() &&
        credit.sourcePage.isEmpty())
        return QString();
    // Only a web page is linked: any other address (a script's, a file's) is no place
    // to send the reader.
    const bool linked = WebAddress::isWeb(credit.sourcePage);
    QStringList parts;
    if (!credit.author.isEmpty())
        parts.append(u"作者："_s + escaped(credit.author));
    else if (credit.source != ownPhotosSource() || linked)
        parts.append(linked || !credit.source.isEmpty() ? u"作者见来源页"_s : u"作者不详"_s);
    if (!credit.licence.isEmpty())
        parts.append(escaped(credit.licence));
    const QString source = credit.source.isEmpty() && linked ? u"来源页"_s : escaped(credit.source);
    if (linked)
        parts.append(u"<a href=\""_s + escaped(credit.sourcePage) + u"\">"_s + source + u"</a>"_s);
    else if (!source.isEmpty())
        parts.append(source);
    return u"<p class=\"credit\">"_s + parts.join(u" · "_s) + u"</p>\r\n"_s;
}

QString photoUnavailableText()
{
    return u"照片暂时无法载入，请检查网络"_s;
}

QString block(const QString& caption, const QString& path, const QString& photoBase, const QString& title,
              const Credit& credit, const QString& offlineCopy)
{
    QString text = u"<p>&lt;"_s + escaped(caption) + u"&gt;</p>\r\n"_s;
    if (!path.isEmpty()) {
        using PhotoVersions::Use;
        const QString address = WebAddress::ofPhoto(photoBase, path);
        const QString shown = offlineCopy.isEmpty()
                                  ? LocalPhotos::served(PhotoVersions::sized(address, Use::Page))
                                  : LocalPhotos::address(offlineCopy);
        const QString enlarged = LocalPhotos::served(PhotoVersions::sized(address, Use::Enlarged));
        // What the page shows when its version cannot load: the original (Commons makes
        // no thumbnail wider than it), or the copy kept offline.
        const QString fallback = offlineCopy.isEmpty() ? LocalPhotos::served(address) : shown;
        text += u"<P><img src=\""_s + escaped(shown) + u'"';
        if (enlarged != shown)
            text += u" data-large=\""_s + escaped(enlarged) + u'"';
        if (fallback != shown)
            text += u" data-fallback=\""_s + escaped(fallback) + u'"';
        if (!title.isEmpty())
            text += u" title=\""_s + escaped(title) + u'"';
        text += u"></P>\r\n"_s + creditLine(credit);
    }
    return text + u"<p>&nbsp;</p>\r\n"_s;
}

QString card(const Plant& plant)
{
    QString text = u"<div class=\"card\">\r\n<p class=\"name\"><b>"_s + escaped(plant.name) + u"</b>"_s;
    if (!plant.latinName.isEmpty())
        text += u' ' + latinName(plant.latinName, plant.marker);
    if (!plant.author.isEmpty())
        text += u' ' + escaped(plant.author);
    text += u"</p>\r\n"_s;
    // The family's Latin name upright, the genus' in italics, as botanists write them.
    if (!plant.family.isEmpty() || !plant.familyLatin.isEmpty()) {
        text += u"<p>科："_s + escaped(plant.family);
        if (!plant.familyLatin.isEmpty())
            text += (plant.family.isEmpty() ? QString() : u" "_s) + escaped(plant.familyLatin);
        text += u"</p>\r\n"_s;
    }
    if (!plant.genus.isEmpty() || !plant.genusLatin.isEmpty()) {
        text += u"<p>属："_s + escaped(plant.genus);
        if (!plant.genusLatin.isEmpty())
            text += (plant.genus.isEmpty() ? QString() : u" "_s) + u"<i>"_s + escaped(plant.genusLatin) +
                    u"</i>"_s;
        text += u"</p>\r\n"_s;
    }
    if (!plant.pinyin.isEmpty())
        text += u"<p>拼音："_s + escaped(plant.pinyin) + u"</p>\r\n"_s;
    return text + u"</div>\r\n"_s;
}

namespace {

// The plant's card onto `*text`; false when the checklist could not be read. A name
// the checklist gives twice is shown with the row of the page's family.
bool addCard(Database& db, const Row& first, QString* text, QString* error)
{
    if (!db.hasTable(CatalogueSchema::plantsTable()))
        return true;
    const auto plants =
        db.query({u"select 中文名, 科名, latin_name, author, family_latin, genus, genus_latin, "
                  u"name_pinyin, infraspecies_marker from plant_names where 中文名 = ? "
                  u"order by 科名 <> ?, rowid limit 1"_s,
                  {first.name, first.family}},
                 error);
    if (plants && !plants->atEnd()) {
        *text += card({plants->text(0), plants->text(1), plants->text(2), plants->text(3), plants->text(4),
                       plants->text(5), plants->text(6), plants->text(7), plants->text(8)});
    }
    return plants != nullptr;
}

// The credits of every photo of the plant in one statement, rather than one each;
// false when not all could be read. p.URL first: its plain comparison lets the
// statement use the index on it.
bool readCredits(Database& db, const QString& name, QHash<QString, Credit>* credits, QString* error)
{
    using namespace CatalogueSchema;
    if (!db.hasTable(photoSourcesTable()))
        return true;
    const QString sourcePage =
        db.hasColumn(photoSourcesTable(), sourcePageColumn()) ? u"p.source_page"_s : u"''"_s;
    const auto sources =
        db.query({u"select p.URL, p.licence, p.author, p.source, "_s + sourcePage +
                      u" from photo_sources p join list l on p.URL = l.URL where l.中文名 = ?"_s,
                  {name}},
                 error);
    bool complete = sources != nullptr;
    while (sources && !sources->atEnd()) {
        credits->insert(sources->text(0),
                        {sources->text(1), sources->text(2), sources->text(3), sources->text(4)});
        if (!sources->next(error))
            complete = false;
    }
    return complete;
}

// Photos of the plant with a copy kept for use offline, to the file's absolute path;
// false when not all could be read.
bool readCopies(Database& db, const QString& name, QHash<QString, QString>* copies, QString* error)
{
    using namespace CatalogueSchema;
    if (!db.hasTable(offlinePhotosTable()))
        return true;
    const QDir folder(QFileInfo(db.path()).absolutePath() + u'/' + offlineFolderName());
    const auto kept = db.query({u"select o.URL, o.file from offline_photos o join list l on o.URL = l.URL "
                                u"where l.中文名 = ?"_s,
                                {name}},
                               error);
    bool complete = kept != nullptr;
    while (kept && !kept->atEnd()) {
        const QString file = QDir::cleanPath(folder.absoluteFilePath(kept->text(1)));
        // Only a file inside the folder of copies, whatever the catalogue says.
        if (file.startsWith(folder.absolutePath() + u'/') && QFileInfo(file).isFile())
            copies->insert(kept->text(0), file);
        if (!kept->next(error))
            complete = false;
    }
    return complete;
}

} // namespace

bool pageText(Database& db, const QList<Row>& rows, const QString& photoBase, QString* text, QString* error)
{
    text->clear();
    if (rows.isEmpty())
        return true;
    const QString& name = rows.first().name;
    bool complete = addCard(db, rows.first(), text, error);
    QHash<QString, Credit> credits;
    complete = readCredits(db, name, &credits, error) && complete;
    // Photos with a copy kept for use offline show the copy.
    QHash<QString, QString> copies;
    complete = readCopies(db, name, &copies, error) && complete;
    for (const Row& row : rows) {
        // A photo without its credit still shows.
        const Credit credit = row.path.isEmpty() ? Credit() : credits.value(row.path);
        *text +=
            block(row.caption, row.path, photoBase, attribution(credit.licence, credit.author, credit.source),
                  credit, copies.value(row.path));
    }
    return complete;
}

int photoCount(const QList<Row>& rows)
{
    return static_cast<int>(
        std::count_if(rows.cbegin(), rows.cend(), [](const Row& row) { return !row.path.isEmpty(); }));
}

QString lookupBlock(int photoCount, Settings::OnlineLookups consent, bool offer, const QString& note)
{
    // Three photos are what a page shows well; a plant with them needs no more.
    constexpr int enoughPhotos = 3;
    const bool button = offer && photoCount < enoughPhotos && consent != Settings::OnlineLookups::Refused;
    if (!button && note.isEmpty())
        return QString();
    QString text = u"<div id=\""_s + lookupBlockId() + u"\" class=\"lookup\">\r\n"_s;
    if (!note.isEmpty())
        text += u"<p class=\"lookup-note\" role=\"status\">"_s + escaped(note) + u"</p>\r\n"_s;
    if (button)
        text += u"<p><a class=\"lookup-button\" role=\"button\" href=\""_s + findPhotosAddress() + u"\">"_s +
                findPhotosLabel() + u"</a></p>\r\n"_s;
    return text + u"</div>\r\n"_s;
}

QString lookupBlockId()
{
    return u"verdalis-lookup"_s;
}

QString findPhotosAddress()
{
    return u"verdalis-page:find-photos"_s;
}

QString findPhotosLabel()
{
    return u"在线查找公开照片"_s;
}

QString searchingText()
{
    return u"查找中…"_s;
}

QString foundText(int photos)
{
    return u"找到 %1 张，已加入目录"_s.arg(photos);
}

QString noneFoundText()
{
    return u"没有找到公开授权的照片"_s;
}

QString windowTitle(const QString& name, const QList<Row>& rows)
{
    return name + u'-' + (rows.isEmpty() ? QString() : rows.first().family);
}

} // namespace PhotoPage
