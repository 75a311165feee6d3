// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QString>
#include <QStringList>

class Database;
class QUrl;

// Photos on this computer (one's own, copies kept for use offline) reach a page
// through the program's own address scheme, never as file:// addresses: a page then
// has no access to the file system, and the program alone says which files it shows.
namespace LocalPhotos {

// "verdalis-photo": its addresses are "verdalis-photo:" and a file's absolute path.
QString scheme();

// The address a page loads the file at absolute path `file` from.
QString address(const QString& file);

// The absolute path an address of the scheme names; empty for any other address or
// a path that is not absolute.
QString fileOf(const QUrl& address);

// A file:// address as the page loads it (the scheme's address); any other as it is.
QString served(const QString& address);

} // namespace LocalPhotos

// Which local files a page may read: images under the program's data folder, the
// folder of offline copies beside the catalogue, or a folder one's own photos were
// brought in from, as the catalogue lists them. Nothing else, whatever the address
// asks for: a way out of the folders (.., a symbolic link) counts where it leads.
class LocalPhotoAccess final
{
public:
    LocalPhotoAccess(Database& catalogue, QString dataFolder);

    // The file's real path when a page may read it, else empty. A file outside every
    // folder known asks the catalogue again: photos may have been brought in since.
    QString readable(const QString& file);

    // The folders of one's own photos the catalogue lists, as real paths.
    QStringList importFolders();

private:
    bool inside(const QString& realFile) const;

    Database& m_catalogue;
    const QString m_dataFolder;
    QStringList m_importFolders;
};
