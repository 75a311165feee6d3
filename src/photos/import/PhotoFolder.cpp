// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "PhotoFolder.h"

#include "core/photos/ImageSignature.h"
#include "core/support/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUrl>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace PhotoFolder {

namespace {

// This one name is passed over in a plant folder when it is a regular file; a folder with this
// name is listed as skipped.
const QString creditsFileName = u"credits.tsv"_s;

// The author and licence that one line of credits.tsv gives to one file; both are empty for files
// the file does not name.
struct Credit
{
    QString author;
    QString licence;
};

// Turns a path into the platform's separators for messages and for the skipped list.
QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Everything in `directory`, hidden entries too, sorted by name.
bool entries(const QString& directory, QFileInfoList* list, QString* error)
{
    // Listing a folder needs read permission, and reaching its entries needs execute permission,
    // so both are checked to give a clear message.
    const QFileInfo info(directory);
    if (!info.isReadable() || !info.isExecutable())
        return fail(error, u"无法读取文件夹 "_s + shown(directory) + u"（没有读取权限）"_s);
    *list =
        QDir(directory).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // QString's operator< compares UTF-16 code units, so the order does not depend on the
    // platform's listing or locale.
    std::sort(list->begin(), list->end(),
              [](const QFileInfo& a, const QFileInfo& b) { return a.fileName() < b.fileName(); });
    return true;
}

// The credits of a plant folder's files, by file name; none without a credits.tsv.
// Every file a line names must be a photo in the folder: a mistyped name would leave
// a photo without its author.
bool readCredits(const QString& folder, const QFileInfoList& files, QHash<QString, Credit>* credits,
                 QString* error)
{
    // Cleared first so that a folder without credits.tsv never keeps another folder's credits.
    credits->clear();
    const QString path = QDir(folder).filePath(creditsFileName);
    // A missing credits.tsv, or a folder by that name, is no error: the folder simply has no
    // credits.
    if (!QFileInfo(path).isFile())
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, u"无法读取 "_s + shown(path) + u"（"_s + file.errorString() + u"）"_s);
    // The whole file is read at once and decoded as UTF-8.
    QString text = QString::fromUtf8(file.readAll());
    if (file.error() != QFileDevice::NoError)
        return fail(error, u"无法读取 "_s + shown(path) + u"（"_s + file.errorString() + u"）"_s);
    // A leading byte order mark is dropped so that the header's first field compares equal to
    // "file".
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    // The text is split on LF alone, and a trailing CR is chopped from each line, so files with
    // CRLF endings read the same.
    const QStringList lines = text.split(u'\n');
    bool first = true;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        QString line = lines.at(index);
        if (line.endsWith(u'\r'))
            line.chop(1);
        // Blank lines are skipped, but they still count in the line numbers, because the index
        // runs over every line.
        if (line.trimmed().isEmpty())
            continue;
        const QString where = shown(path) + u" 第 %1 行"_s.arg(index + 1);
        const QStringList fields = line.split(u'\t');
        // Exactly three fields are required, so an author with a tab in it, which gives four
        // fields, fails the read.
        if (fields.size() != 3)
            return fail(error, where + u"应有以制表符分隔的 3 个字段（文件、作者、许可），却有 %1 个"_s.arg(
                                           fields.size()));
        const QString name = fields.at(0).trimmed();
        const QString third = fields.at(2).trimmed();
        // The header is only recognised on the first non-blank line; the same words later are
        // taken as a photo named "file" and fail the check below.
        if (first && name.compare(u"file"_s, Qt::CaseInsensitive) == 0 &&
            fields.at(1).trimmed().compare(u"author"_s, Qt::CaseInsensitive) == 0 &&
            (third.compare(u"licence"_s, Qt::CaseInsensitive) == 0 ||
             third.compare(u"license"_s, Qt::CaseInsensitive) == 0)) {
            first = false;
            continue; // the header
        }
        first = false;
        // The name must match a listed entry exactly, in the same case, be a regular file and
        // carry a photo extension, so a mistyped name fails instead of leaving a photo without
        // credit.
        const bool photo = std::any_of(files.begin(), files.end(), [&](const QFileInfo& listed) {
            return listed.fileName() == name && listed.isFile() && isPhotoFileName(name);
        });
        if (!photo)
            return fail(error, where + u"的 "_s + name + u" 不是这个文件夹中的照片"_s);
        // A second line for the same file fails the read rather than overriding the first.
        if (credits->contains(name))
            return fail(error, where + u"再次给出了 "_s + name + u" 的作者和许可"_s);
        credits->insert(name, Credit{fields.at(1).trimmed(), fields.at(2).trimmed()});
    }
    return true;
}

// Lists the plant folder once and uses that same list both to check credits.tsv and to make
// photos. It appends to the caller's lists without clearing them, so photos from earlier folders
// stay.
bool readPlant(const QFileInfo& folder, QList<IncomingPhoto>* photos, QStringList* skipped, QString* error)
{
    QFileInfoList files;
    if (!entries(folder.absoluteFilePath(), &files, error))
        return false;
    QHash<QString, Credit> credits;
    if (!readCredits(folder.absoluteFilePath(), files, &credits, error))
        return false;
    for (const QFileInfo& file : files) {
        const QString name = file.fileName();
        if (name == creditsFileName && file.isFile())
            continue;
        // The name says what a file should be, its first bytes what it is: an empty
        // file, a web page or a sparse file named .png is no photo.
        if (name.startsWith(u'.') || !file.isFile() || !isPhotoFileName(name) ||
            ImageSignature::kindOfFile(file.absoluteFilePath()) == ImageSignature::Kind::None) {
            skipped->append(shown(file.absoluteFilePath()));
            continue;
        }
        // value() returns an empty Credit for a file that credits.tsv does not name.
        const Credit credit = credits.value(name);
        IncomingPhoto photo;
        // The folder's name is the photo's only name: Ginkgo biloba/a.jpg is named "Ginkgo
        // biloba".
        photo.names = QStringList{folder.fileName()};
        // With FullyEncoded, spaces and non-ASCII characters in the path are percent-encoded; a
        // space becomes %20.
        photo.address = QUrl::fromLocalFile(file.absoluteFilePath()).toString(QUrl::FullyEncoded);
        // completeBaseName removes only the last extension: "a.b.jpg" becomes "a.b".
        photo.caption = file.completeBaseName();
        photo.licence = credit.licence;
        photo.author = credit.author;
        photo.source = ownPhotosSource();
        photos->append(photo);
    }
    return true;
}

} // namespace

// The case of the extension does not matter. dot <= 0 rejects names with no dot and names such as
// ".jpg" whose only dot comes first; "x.jpg.txt" is judged by "txt" and rejected.
bool isPhotoFileName(const QString& fileName)
{
    static const QStringList extensions = {u"jpg"_s, u"jpeg"_s, u"png"_s, u"webp"_s};
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot <= 0)
        return false;
    const QString extension = fileName.mid(dot + 1);
    return std::any_of(extensions.begin(), extensions.end(), [&](const QString& known) {
        return extension.compare(known, Qt::CaseInsensitive) == 0;
    });
}

// Both outputs are cleared first, and they are cleared again on every failure below, so a caller
// never sees a partial result.
bool read(const QString& directory, QList<IncomingPhoto>* photos, QStringList* skipped, QString* error)
{
    photos->clear();
    skipped->clear();
    const QFileInfo top(directory);
    if (!top.exists())
        return fail(error, u"找不到照片文件夹 "_s + shown(directory));
    if (!top.isDir())
        return fail(error, shown(directory) + u" 不是文件夹：请给出每种植物一个子文件夹的照片文件夹"_s);

    QFileInfoList folders;
    if (!entries(top.absoluteFilePath(), &folders, error))
        return false;
    for (const QFileInfo& folder : folders) {
        // A file sitting directly in the top folder, or a hidden entry, is listed as skipped,
        // never read.
        if (folder.fileName().startsWith(u'.') || !folder.isDir()) {
            skipped->append(shown(folder.absoluteFilePath()));
            continue;
        }
        // A failure in any one plant folder throws away everything gathered so far, earlier
        // folders included.
        if (!readPlant(folder, photos, skipped, error)) {
            photos->clear();
            skipped->clear();
            return false;
        }
    }
    return true;
}

} // namespace PhotoFolder
