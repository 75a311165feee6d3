// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "photopage/PhotoPage.h"

#include "catalogue/CatalogueSchema.h"
#include "catalogue/Database.h"
#include "catalogue/ResultSet.h"
#include "lookup/DistinctValues.h"

#include <QHash>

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

} // namespace

namespace {

bool isAbsoluteAddress(const QString& path)
{
    for (const QString& scheme : {u"http://"_s, u"https://"_s, u"file://"_s}) {
        if (path.startsWith(scheme, Qt::CaseInsensitive))
            return true;
    }
    return false;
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

QString photoAddress(const QString& photoBase, const QString& path)
{
    return isAbsoluteAddress(path) ? path : photoBase + path;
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

QString block(const QString& caption, const QString& path, const QString& photoBase, const QString& title)
{
    QString text = u"<p>&lt;"_s + escaped(caption) + u"&gt;</p>\r\n"_s;
    if (!path.isEmpty()) {
        text += u"<P><img src=\""_s + escaped(photoAddress(photoBase, path)) + u'"';
        if (!title.isEmpty())
            text += u" title=\""_s + escaped(title) + u'"';
        text += u"></P>\r\n"_s;
    }
    return text + u"<p>&nbsp;</p>\r\n"_s;
}

bool pageText(Database& db, const QList<Row>& rows, const QString& photoBase, QString* text, QString* error)
{
    text->clear();
    // The credits of every photo of the page in one statement, rather than one each.
    // p.URL first: its plain comparison lets the statement use the index on it.
    QHash<QString, QString> credits;
    bool complete = true;
    if (!rows.isEmpty()) {
        const auto sources = db.query(
            {u"select p.URL, p.licence, p.author, p.source from photo_sources p join list l on p.URL = l.URL "
             "where l.中文名 = ?"_s,
             {rows.first().name}},
            error);
        complete = sources != nullptr;
        for (; sources && !sources->atEnd(); sources->next())
            credits.insert(sources->text(0),
                           attribution(sources->text(1), sources->text(2), sources->text(3)));
    }
    for (const Row& row : rows) {
        // A photo without its credit still shows.
        *text +=
            block(row.caption, row.path, photoBase, row.path.isEmpty() ? QString() : credits.value(row.path));
    }
    return complete;
}

QString windowTitle(const QString& name, const QList<Row>& rows)
{
    return name + u'-' + (rows.isEmpty() ? QString() : rows.first().family);
}

bool plantsOfFamily(Database& db, const QString& family, std::unique_ptr<ResultSet>* plantRows,
                    QStringList* names, QString* error)
{
    names->clear();
    auto opened = db.query({u"select * from list where 科名 = ?"_s, {family}}, error);
    if (!opened)
        return false;
    *plantRows = std::move(opened);
    ResultSet* cursor = plantRows->get();
    DistinctValues taken;
    while (!cursor->atEnd()) {
        const QString name = cursor->text(CatalogueSchema::Name);
        if (taken.take(name))
            names->append(name);
        if (!cursor->next(error))
            return false;
    }
    return true;
}

} // namespace PhotoPage
