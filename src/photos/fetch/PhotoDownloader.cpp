// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "PhotoDownloader.h"

#include "core/photos/ImageSignature.h"
#include "core/support/Logging.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

// Photos are raster images; an SVG can carry script when opened on its own.
bool isPhotoType(const HttpAnswer& answer)
{
    const QByteArray type = answer.header("Content-Type").split(';').constFirst().trimmed().toLower();
    return type.startsWith("image/") && type != "image/svg+xml";
}

// How a download went, the file written when the answer is a photo.
PhotoDownload saved(const HttpAnswer& answer, const QString& filePath)
{
    PhotoDownload result;
    result.answer = answer;
    const QUrl& address = answer.address;
    // Asked again: the folder may have changed while the request waited its turn.
    if (answer.ok() && !PhotoDownloader::isPlainFilePath(filePath)) {
        result.outcome = PhotoDownload::Outcome::BadPath;
        result.error = PhotoDownloader::badPathText(filePath);
        return result;
    }
    switch (result.answer.outcome) {
    case HttpAnswer::Outcome::Success:
        break;
    case HttpAnswer::Outcome::BadAddress:
        result.outcome = PhotoDownload::Outcome::BadAddress;
        result.error = PoliteHttp::errorText(result.answer);
        return result;
    case HttpAnswer::Outcome::TooLarge:
        result.outcome = PhotoDownload::Outcome::TooLarge;
        result.error = PoliteHttp::errorText(result.answer);
        return result;
    default:
        result.outcome = PhotoDownload::Outcome::NetworkFailed;
        result.error = PoliteHttp::errorText(result.answer);
        return result;
    }
    const QByteArray& body = result.answer.body;
    // The type is what the server claims; the first bytes are what the file is.
    if (!isPhotoType(result.answer) || ImageSignature::kindOf(body) == ImageSignature::Kind::None) {
        qCWarning(lcPhotos).noquote()
            << address.toDisplayString() << "is not an image:" << result.answer.header("Content-Type")
            << body.left(16).toHex(' ');
        result.outcome = PhotoDownload::Outcome::NotImage;
        result.error = PhotoDownloader::notImageText(address);
        return result;
    }

    // QSaveFile writes beside the target and renames only once all is written.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || !file.commit()) {
        // Qt names a full disk a resource error only where it sees the system's
        // error; the space left says it as well.
        const bool full = file.error() == QFileDevice::ResourceError ||
                          QStorageInfo(QFileInfo(filePath).absolutePath()).bytesAvailable() < body.size();
        qCWarning(lcPhotos).noquote() << "cannot write" << filePath << ":" << file.errorString();
        result.outcome = full ? PhotoDownload::Outcome::DiskFull : PhotoDownload::Outcome::WriteFailed;
        result.error = full ? PhotoDownloader::diskFullText(filePath)
                            : PhotoDownloader::writeFailedText(filePath, file.errorString());
        return result;
    }
    result.outcome = PhotoDownload::Outcome::Saved;
    result.bytes = body.size();
    return result;
}

} // namespace

PhotoDownloader::PhotoDownloader(const Requester& requester) : m_http(requester)
{
    m_http.setMinimumInterval(std::chrono::milliseconds(200));
    m_http.setBodyLimit(20 * 1024 * 1024);
}

void PhotoDownloader::download(const QUrl& address, const QString& filePath, QObject* context, Done done)
{
    if (!isPlainFilePath(filePath)) {
        PhotoDownload refused;
        refused.outcome = PhotoDownload::Outcome::BadPath;
        refused.error = badPathText(filePath);
        // Nothing is asked; the answer still comes from the event loop, as any other.
        QMetaObject::invokeMethod(
            context, [refused, done] { done(refused); }, Qt::QueuedConnection);
        return;
    }
    m_http.get(
        address, context, [filePath, done](const HttpAnswer& answer) { done(saved(answer, filePath)); },
        "image/*");
}

bool PhotoDownloader::isPlainFilePath(const QString& filePath)
{
    if (filePath.isEmpty() || filePath.contains(QChar(0)))
        return false;
    const QFileInfo info(filePath);
    // cleanPath leaves a clean absolute path as it is: no "..", ".", "//" or final "/".
    if (!info.isAbsolute() || QDir::cleanPath(filePath) != filePath || info.fileName().isEmpty())
        return false;
    if (info.isSymLink() || (info.exists() && !info.isFile()))
        return false;
    return QFileInfo(info.absolutePath()).isDir();
}

QString PhotoDownloader::notImageText(const QUrl& address)
{
    return u"%1 返回的不是图片。"_s.arg(address.toDisplayString());
}

QString PhotoDownloader::badPathText(const QString& filePath)
{
    return u"照片不能保存到 %1：这不是一个已有文件夹中的文件路径。"_s.arg(filePath);
}

QString PhotoDownloader::diskFullText(const QString& filePath)
{
    return u"磁盘空间不足，无法写入照片文件 %1"_s.arg(filePath);
}

QString PhotoDownloader::writeFailedText(const QString& filePath, const QString& reason)
{
    return u"无法写入照片文件 %1：%2"_s.arg(filePath, reason);
}
