// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "LocalPhotos.h"

#include "core/catalogue/CatalogueSchema.h"
#include "core/catalogue/Database.h"
#include "core/catalogue/ResultSet.h"
#include "core/photos/IncomingPhoto.h"
#include "core/support/Logging.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>

#include <algorithm>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace LocalPhotos {

QString scheme()
{
    return u"verdalis-photo"_s;
}

QString address(const QString& file)
{
    QUrl url;
    url.setScheme(scheme());
    // cleanPath folds "." and ".." segments, so "/a/b/../c.jpg" becomes "/a/c.jpg" before it goes
    // into the address.
    url.setPath(QDir::cleanPath(file));
    // Spaces and non-ASCII characters come out percent-encoded; fileOf decodes them again with
    // FullyDecoded.
    return url.toString(QUrl::FullyEncoded);
}

QString fileOf(const QUrl& address)
{
    // Any other scheme names no file, so a page cannot reach files through other addresses here.
    if (address.scheme() != scheme())
        return QString();
    const QString path = address.path(QUrl::FullyDecoded);
    return QDir::isAbsolutePath(path) ? QDir::cleanPath(path) : QString();
}

QString served(const QString& address)
{
    // Addresses not starting with "file:" (web addresses) skip URL parsing and pass through
    // unchanged.
    if (!address.startsWith(u"file:"_s, Qt::CaseInsensitive))
        return address;
    const QUrl url(address);
    // A file: URL with a remote host is not a local file and is returned as given.
    return url.isLocalFile() ? LocalPhotos::address(url.toLocalFile()) : address;
}

} // namespace LocalPhotos

namespace {

// Empty for a folder that is not there.
QString realFolder(const QString& folder)
{
    // canonicalFilePath resolves symbolic links and "..", so folders and files compare by where
    // they really lead.
    return QFileInfo(folder).canonicalFilePath();
}

} // namespace

LocalPhotoAccess::LocalPhotoAccess(Database& catalogue, QString dataFolder)
    : m_catalogue(catalogue), m_dataFolder(std::move(dataFolder))
{}

QStringList LocalPhotoAccess::importFolders()
{
    using namespace CatalogueSchema;
    QStringList folders;
    if (!m_catalogue.hasTable(photoSourcesTable()))
        return folders;
    const auto own = m_catalogue.query(
        {u"select distinct URL from photo_sources where source = ?"_s, {ownPhotosSource()}});
    // A read that fails leaves folders out: fewer files served, never more.
    while (own && !own->atEnd()) {
        const QUrl url(own->text(0));
        if (url.isLocalFile()) {
            // Each photo's containing folder counts, as a real path; folders no longer present
            // give empty and are dropped, duplicates kept once.
            const QString folder = realFolder(QFileInfo(url.toLocalFile()).absolutePath());
            if (!folder.isEmpty() && !folders.contains(folder))
                folders.append(folder);
        }
        QString error;
        // A failed step stops the read but keeps the folders gathered so far.
        if (!own->next(&error)) {
            qCWarning(lcPhotos) << "Import folders not all read:" << error;
            break;
        }
    }
    return folders;
}

bool LocalPhotoAccess::inside(const QString& realFile) const
{
    // Real paths now: the folders may be made, or the catalogue opened, after this.
    QStringList folders = m_importFolders;
    if (!m_dataFolder.isEmpty())
        folders.append(realFolder(m_dataFolder));
    if (!m_catalogue.path().isEmpty()) {
        folders.append(realFolder(QFileInfo(m_catalogue.path()).absolutePath() + u'/' +
                                  CatalogueSchema::offlineFolderName()));
    }
    return std::any_of(folders.cbegin(), folders.cend(), [&realFile](const QString& folder) {
        // The trailing "/" keeps "/data/photos2/x.jpg" out of "/data/photos"; an empty folder is
        // skipped, since "/" alone would match every absolute path.
        return !folder.isEmpty() && realFile.startsWith(folder + u'/');
    });
}

QString LocalPhotoAccess::readable(const QString& file)
{
    const QFileInfo info(file);
    if (!info.isAbsolute())
        return QString();
    QString real = info.canonicalFilePath();
    if (real.isEmpty() || !QFileInfo(real).isFile() || !QFileInfo(real).isReadable())
        return QString();
    if (!inside(real)) {
        // The cached import folders are refreshed only on a miss, so files already allowed cost no
        // catalogue query.
        m_importFolders = importFolders();
        if (!inside(real))
            return QString();
    }
    // Photos only: the data folder also holds the catalogue and the browser's storage.
    static const QMimeDatabase types;
    // MatchContent reads the file's bytes, so a renamed non-image with a ".jpg" name is still
    // refused.
    if (!types.mimeTypeForFile(real, QMimeDatabase::MatchContent).name().startsWith(u"image/"_s))
        return QString();
    return real;
}
