// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "CatalogueFile.h"

#include "core/catalogue/CatalogueUpgrade.h"
#include "core/catalogue/Database.h"
#include "core/support/Errors.h"
#include "core/support/Logging.h"

#include <QDir>
#include <QFileInfo>
#include <QResource>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace {

QString inFile(const QString& path, const QString& reason)
{
    return u"无法使用植物目录文件 "_s + QDir::toNativeSeparators(path) + u"：" + reason;
}

QByteArray resourceBytes(const QResource& resource)
{
    return resource.compressionAlgorithm() == QResource::NoCompression
               ? QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()),
                                         static_cast<qsizetype>(resource.size()))
               : resource.uncompressedData();
}

// Writes the bytes under a temporary name and renames them into place, so that an
// interrupted write never leaves a partial catalogue behind.
bool writeFromResource(const QString& path, const QString& resourcePath, QString* error)
{
    const QResource resource(resourcePath);
    if (!resource.isValid())
        return fail(error, inFile(path, u"程序自带的目录数据 "_s + resourcePath + u" 不存在"_s));
    const QByteArray bytes = resourceBytes(resource);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, inFile(path, u"无法在该目录中写入（"_s + file.errorString() + u"）"_s));
    errno = 0;
    const bool written = file.write(bytes) == bytes.size();
    const int cause = errno;
    // The write's own reason: a commit after a failed write reports none.
    const QString writeError = file.errorString();
    if (written && file.commit())
        return true;
    if (!written)
        file.cancelWriting();
    if (cause == ENOSPC || cause == EDQUOT)
        return fail(error, inFile(path, u"磁盘空间不足，无法写入（"_s +
                                            QString::fromLocal8Bit(std::strerror(cause)) + u"）"_s));
    const QString reason = !written && cause != 0 ? QString::fromLocal8Bit(std::strerror(cause))
                           : written              ? file.errorString()
                                                  : writeError;
    return fail(error, inFile(path, u"写入失败（"_s + reason + u"）"_s));
}

} // namespace

bool CatalogueFile::systemDirectory(QString* directory, QString* error)
{
    QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (path.isEmpty())
        return fail(error, u"无法确定用户数据目录"_s);
    path = QDir::cleanPath(path);
    const QFileInfo info(path);
    if (info.exists() && !info.isDir())
        return fail(error, u"用户数据目录 "_s + QDir::toNativeSeparators(path) + u" 不是一个文件夹"_s);
    if (!QDir().mkpath(path))
        return fail(error, u"无法创建用户数据目录 "_s + QDir::toNativeSeparators(path));
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    *directory = path;
    return true;
}

QString CatalogueFile::livePath(const QString& directory)
{
    QString base = directory;
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + u"/db.dat"_s;
}

bool CatalogueFile::prepare(const QString& path, const QString& resourcePath, Database* db, QString* error,
                            Database::Check check, Upgrade upgrade, bool* upgradeDue)
{
    if (upgradeDue)
        *upgradeDue = false;
    const QFileInfo info(path);
    bool written = false;
    if (info.isSymLink() && !info.exists())
        return fail(error, inFile(path, u"它是一个指向不存在位置的链接"_s));
    if (info.exists()) {
        if (info.isDir())
            return fail(error, inFile(path, u"该位置是一个文件夹"_s));
        if (!info.isFile())
            return fail(error, inFile(path, u"它不是普通文件"_s));
    } else if (resourcePath.isEmpty()) {
        return fail(error, inFile(path, u"文件不存在"_s));
    } else if (!writeFromResource(path, resourcePath, error)) {
        return false;
    } else {
        written = true;
    }

    QString reason;
    if (!db->open(path, Database::OpenMode::ReadWrite, &reason))
        return fail(error, inFile(path, u"无法打开（"_s + reason + u"）"_s));
    // A file just written from the program's own catalogue is known to be sound;
    // only one that was there already is worth checking first.
    if (!written && !db->checkCatalogue(check, &reason)) {
        db->close();
        return fail(error, inFile(path, reason));
    }
    // A live file from an earlier edition of the program's catalogue gets what is new
    // in it; a catalogue that is not the program's own stays as it is. A failure leaves
    // the file as it was, and it still serves.
    const QResource resource(resourcePath);
    if (written || resourcePath.isEmpty() || !resource.isValid() || db->isReadOnly())
        return true;
    if (upgrade == Upgrade::Now) {
        CatalogueFile::upgrade(*db, resourcePath);
    } else if (upgradeDue) {
        // Only the program's own catalogue takes in a newer edition: the window says an
        // upgrade runs only when one will.
        CatalogueUpgrade::Origin origin = CatalogueUpgrade::Origin::Other;
        *upgradeDue =
            CatalogueUpgrade::editionOfImage(resourceBytes(resource)) > CatalogueUpgrade::editionOf(*db) &&
            CatalogueUpgrade::originOf(*db, &origin) && origin != CatalogueUpgrade::Origin::Other;
    }
    return true;
}

bool CatalogueFile::upgrade(Database& db, const QString& resourcePath, QString* error)
{
    const QResource resource(resourcePath);
    CatalogueUpgrade::Report report;
    QString reason;
    if (!CatalogueUpgrade::bringUpToDate(db, resourceBytes(resource), &report, &reason)) {
        qCWarning(lcCatalogue).noquote()
            << db.path() << "could not take in the newer bundled catalogue:" << reason;
        return fail(error, reason);
    }
    if (report.notOwn) {
        qCInfo(lcCatalogue).noquote()
            << db.path() << "is not the program's own catalogue: the newer bundled one is not merged into it";
    } else if (report.upgraded) {
        qCInfo(lcCatalogue).noquote()
            << db.path() << "took in the newer bundled catalogue:" << report.plantsAdded << "plants,"
            << report.photosAdded << "photos";
    }
    return true;
}
