// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "PhotoDownloadRun.h"

#include "core/catalogue/Database.h"
#include "core/photopage/PhotoVersions.h"
#include "core/photos/PhotoStore.h"
#include "core/support/WebAddress.h"
#include "photos/fetch/PhotoDownloader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

// The name of the offline copy of `stored`: a digest of the address, so that no part
// of it decides where the file goes, and the kind of image `downloaded` is.
QString copyFileName(const QString& stored, const QString& downloaded)
{
    // The name is the hex SHA-1 of the stored address's UTF-8 bytes: 40 characters, and the same
    // for each run, so a later run writes the same file for the same photo.
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(stored.toUtf8(), QCryptographicHash::Sha1).toHex());
    // The suffix is taken from the address actually asked, which may be the sized version or the
    // fallback. Only the URL's path is read, so a query string does not count.
    const QString suffix = QFileInfo(QUrl(downloaded).path()).suffix().toLower();
    static const QStringList known = {u"jpg"_s, u"jpeg"_s, u"png"_s, u"webp"_s, u"gif"_s, u"svg"_s};
    // Any other suffix, or none, becomes "jpg". For example, ".../Leaf.PNG" gives "<digest>.png",
    // and ".../photo?w=1" gives "<digest>.jpg".
    return digest + u'.' + (known.contains(suffix) ? suffix : u"jpg"_s);
}

// The reasons of this many failures are kept for the user.
constexpr qsizetype failuresShown = 5;

// With plants named, it keeps their uncopied photos that are also in the family's uncopied list,
// in the plants' order. With no plants, it returns the family's list alone.
bool readAddresses(PhotoStore& store, const DownloadOptions& options, QStringList* addresses, QString* error)
{
    if (!options.plants.isEmpty()) {
        if (!store.plantPhotosWithoutCopy(options.plants, addresses, error))
            return false;
        if (!options.family.isEmpty()) {
            QStringList ofFamily;
            if (!store.photosWithoutCopy(options.family, &ofFamily, error))
                return false;
            const QSet<QString> inFamily(ofFamily.cbegin(), ofFamily.cend());
            addresses->removeIf([&](const QString& address) { return !inFamily.contains(address); });
        }
        return true;
    }
    return store.photosWithoutCopy(options.family, addresses, error);
}

} // namespace

PhotoDownloadRun::PhotoDownloadRun(Database& db, DownloadOptions options, QObject* parent)
    : QObject(parent), m_db(db), m_options(std::move(options))
{}

PhotoDownloadRun::~PhotoDownloadRun() = default;

bool PhotoDownloadRun::plan(Database& db, const DownloadOptions& options, DownloadPlan* plan, QString* error)
{
    PhotoStore store(db);
    QStringList addresses;
    PhotoStatus status;
    if (!store.open(PhotoStore::Use::Read, error) || !readAddresses(store, options, &addresses, error) ||
        !store.status(&status, error))
        return false;
    plan->photos = addresses.size();
    // This is the mean size of the copies kept so far. For example, 30 copies of 6,000,000 bytes
    // give 200,000 each, so 12 photos plan 2,400,000 bytes. Before the first copy it uses
    // typicalPhotoBytes.
    const qint64 each = status.offline > 0 ? status.offlineBytes / status.offline : typicalPhotoBytes;
    plan->estimatedBytes = each * plan->photos;
    return true;
}

void PhotoDownloadRun::start()
{
    // A start during a run is ignored, so the counters of the run under way are not reset.
    if (m_running)
        return;
    m_store = std::make_unique<PhotoStore>(m_db);
    QString error;
    if (!m_store->open(PhotoStore::Use::Write, &error) ||
        !readAddresses(*m_store, m_options, &m_addresses, &error)) {
        Q_EMIT failed(error);
        return;
    }
    m_folder = m_store->offlineFolder();
    if (!QDir().mkpath(m_folder)) {
        Q_EMIT failed(u"无法创建文件夹 %1"_s.arg(QDir::toNativeSeparators(m_folder)));
        return;
    }
    m_downloader = std::make_unique<PhotoDownloader>(m_options.requester);
    // Every counter is reset here, so the same object can be started again after finished or
    // failed.
    m_summary = DownloadSummary();
    m_summary.photos = m_addresses.size();
    m_next = 0;
    m_cancelled = false;
    m_unreachableHosts.clear();
    m_downloading = false;
    m_running = true;
    Q_EMIT started(m_addresses.size());
    // The first step is queued, so start returns at once and started reaches listeners before any
    // progress.
    QMetaObject::invokeMethod(this, &PhotoDownloadRun::step, Qt::QueuedConnection);
}

void PhotoDownloadRun::cancel()
{
    // A window may ask from its own thread; the run's state is its thread's.
    if (thread() != QThread::currentThread()) {
        QMetaObject::invokeMethod(this, &PhotoDownloadRun::cancel, Qt::QueuedConnection);
        return;
    }
    // Between photos, setting the flag is enough: the queued step sees it and finishes.
    if (!m_running)
        return;
    m_cancelled = true;
    // The photo under way is dropped (no file is left of it), and the run ends now.
    if (m_downloading) {
        // cancelAll drops the pending callback, so answered never runs for this photo and finish
        // has to be called here.
        m_downloader->cancelAll();
        m_downloading = false;
        m_summary.cancelled = true;
        finish();
    }
}

void PhotoDownloadRun::step()
{
    if (!m_running)
        return;
    const qsizetype total = m_addresses.size();
    if (m_cancelled) {
        m_summary.cancelled = true;
        finish();
        return;
    }
    if (m_next >= total) {
        finish();
        return;
    }
    // The limit is checked before each photo, not during one, so the total can pass it. For
    // example, with a limit of 1,000,000 and 950,000 saved, a 200,000-byte photo is still fetched;
    // the next step then stops and counts the rest as skipped.
    if (m_options.byteLimit >= 0 && m_summary.bytes >= m_options.byteLimit) {
        m_summary.limitReached = true;
        m_summary.skipped += int(total - m_next);
        finish();
        return;
    }
    const QString stored = m_addresses.at(m_next);
    // m_next moves on before the request, so in answered it already counts the current photo.
    ++m_next;
    const QString original = WebAddress::ofPhoto(m_options.photoBase, stored);
    const QUrl address(original);
    // QUrl::port() gives -1 when the address names no port, so the key is then "host:-1".
    const QString server = address.host() + u':' + QString::number(address.port());
    if (m_unreachableHosts.contains(server)) {
        ++m_summary.skipped;
        Q_EMIT progress(m_next, total, m_summary.bytes);
        // A skipped photo still goes through a queued step, so a long run of skips does not nest
        // calls.
        QMetaObject::invokeMethod(this, &PhotoDownloadRun::step, Qt::QueuedConnection);
        return;
    }
    // The page's size: a copy as large as the original would cost the disk for nothing
    // the page shows.
    const QString sized = PhotoVersions::sized(original, PhotoVersions::Use::Page);
    // A fallback is passed only when sizing changed the address; otherwise a refusal is final.
    download(stored, server, sized, sized != original ? original : QString());
}

void PhotoDownloadRun::download(const QString& stored, const QString& server, const QString& address,
                                const QString& fallback)
{
    const QString file = copyFileName(stored, address);
    m_downloading = true;
    m_downloader->download(QUrl(address), m_folder + u'/' + file, this,
                           [this, stored, server, fallback, file](const PhotoDownload& download) {
                               // A retry keeps the same stored address and server but takes its
                               // own file name, so answered runs only once per photo.
                               m_downloading = false;
                               // Commons refuses a thumbnail wider than its original: the
                               // original then.
                               if (!fallback.isEmpty() &&
                                   download.outcome == PhotoDownload::Outcome::NetworkFailed &&
                                   download.answer.outcome == HttpAnswer::Outcome::HttpError)
                                   this->download(stored, server, fallback, QString());
                               else
                                   answered(stored, server, file, download);
                           });
}

void PhotoDownloadRun::answered(const QString& stored, const QString& server, const QString& file,
                                const PhotoDownload& download)
{
    const qsizetype total = m_addresses.size();
    if (download.outcome == PhotoDownload::Outcome::DiskFull) {
        m_summary.diskFull = true;
        m_summary.diskFullError = download.error;
        // The photo that hit the full disk and every photo not yet begun are skipped. For example,
        // with 10 photos and m_next at 4, 7 are skipped.
        m_summary.skipped += int(total - m_next + 1);
        finish();
        return;
    }
    QString error;
    // A failed photo does not stop the run. Only the first failuresShown reasons are kept, while
    // failed keeps counting.
    if (!download.saved()) {
        ++m_summary.failed;
        if (download.unreachable()) {
            ++m_summary.unreachable;
            m_unreachableHosts.insert(server);
        }
        if (m_summary.failures.size() < failuresShown)
            m_summary.failures.append(download.error);
    } else if (!m_store->recordCopy(stored, file, download.bytes, &error)) {
        // The file just written is removed so that no copy is left without its record in the
        // catalogue, and the whole run fails.
        QFile::remove(m_folder + u'/' + file);
        failWith(error);
        return;
    } else {
        ++m_summary.saved;
        m_summary.bytes += download.bytes;
    }
    Q_EMIT progress(m_next, total, m_summary.bytes);
    // Called directly: this already runs from the downloader's callback, not from within step.
    step();
}

void PhotoDownloadRun::finish()
{
    // The downloader and store are released before the signal is emitted, and the signal comes
    // last, so nothing of the run is touched after listeners hear of it.
    m_running = false;
    m_downloader.reset();
    m_store.reset();
    Q_EMIT finished(m_summary);
}

void PhotoDownloadRun::failWith(const QString& reason)
{
    // This mirrors finish: the store is closed before failed reaches listeners.
    m_running = false;
    m_downloader.reset();
    m_store.reset();
    Q_EMIT failed(reason);
}

QString PhotoDownloadRun::megabytes(qint64 bytes)
{
    // Binary megabytes with one decimal: 1,572,864 bytes give "1.5 MB".
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + u" MB"_s;
}

QStringList PhotoDownloadRun::summaryLines(const DownloadSummary& summary)
{
    QStringList lines{u"保存了 %1 张照片（%2），可以离线查看；%3 张没能保存，%4 张跳过。"_s.arg(summary.saved)
                          .arg(megabytes(summary.bytes))
                          .arg(summary.failed)
                          .arg(summary.skipped)};
    if (!summary.failures.isEmpty()) {
        // The count of reasons shown is added only when more photos failed than reasons were kept.
        // For example, 8 failed with 5 reasons says the first 5.
        QString reasons = u"没能保存的原因%1："_s.arg(summary.failed > summary.failures.size()
                                                          ? u"（前 %1 张）"_s.arg(summary.failures.size())
                                                          : QString());
        for (const QString& failure : summary.failures)
            reasons += u"\n  "_s + failure;
        lines.append(reasons);
    }
    // Any photo of an unreachable server adds the line saying that such photos were skipped and
    // that a later run continues them.
    if (summary.unreachable > 0)
        lines.append(u"无法连接的服务器上的照片都已跳过；网络恢复后再次运行会接着保存。"_s);
    return lines;
}
