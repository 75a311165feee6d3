// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class Database;
class ResultSet;

// What a click on the result list reads from the catalogue: a plant's photo page,
// or the plants of a family.
namespace PhotoPage {

// One row of table `list`.
struct Row
{
    QString name;
    QString family;
    QString caption;
    QString path;
};

// The rows of plant `name`, in stored order, read in full before anything else
// happens. The result set opened becomes `*plantRows`; when the statement fails
// `*plantRows` is left as it was and there are no rows.
bool readRows(Database& db, const QString& name, std::unique_ptr<ResultSet>* plantRows, QList<Row>* rows,
              QString* error = nullptr);

// Where the page loads a photo from: `photoBase` + `path`, unless the path is an
// http, https or file address of its own.
QString photoAddress(const QString& photoBase, const QString& path);

// The image's title that credits the photo: "licence · author · source" with the
// parts known. Empty unless the licence and the author or the source are known.
QString attribution(const QString& licence, const QString& author, const QString& source);

// One row's part of the page: the caption in angle brackets, the photo (none for a
// row without a path, which a plant without photos has) and an empty paragraph.
// Every text is escaped, so a catalogue's markup shows as text.
QString block(const QString& caption, const QString& path, const QString& photoBase, const QString& title);

// The blocks of `rows` one after the other, in their order.
bool pageText(Database& db, const QList<Row>& rows, const QString& photoBase, QString* text,
              QString* error = nullptr);

// "name-family", the family being that of the first row (none without rows).
QString windowTitle(const QString& name, const QList<Row>& rows);

// The distinct plant names of `family` in stored order, every name whole (a name
// held in another is listed too). The result set opened becomes `*plantRows`; when
// the statement fails `*plantRows` is left as it was.
bool plantsOfFamily(Database& db, const QString& family, std::unique_ptr<ResultSet>* plantRows,
                    QStringList* names, QString* error = nullptr);

} // namespace PhotoPage
