// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "OnlinePhotoSearch.h"

#include "core/catalogue/Database.h"
#include "core/catalogue/ResultSet.h"
#include "core/photopage/PhotoPage.h"
#include "core/photos/PhotoStore.h"
#include "core/support/Errors.h"
#include "core/support/Logging.h"
#include "photos/fetch/InaturalistClient.h"
#include "photos/fetch/PhotoFetchRun.h"

#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <utility>

using namespace Qt::Literals::StringLiterals;

OnlinePhotoSearch::OnlinePhotoSearch(QString catalogue, const Settings& settings, QString version,
                                     QObject* parent)
    : QObject(parent), m_catalogue(std::move(catalogue)), m_settings(settings), m_version(std::move(version))
{}

OnlinePhotoSearch::~OnlinePhotoSearch() = default;

Settings::OnlineLookups OnlinePhotoSearch::consent() const
{
    return m_answer.value_or(m_settings.onlineLookups());
}

bool OnlinePhotoSearch::setConsent(Settings::OnlineLookups answer, QString* error)
{
    m_answer = answer;
    const bool kept = m_settings.setOnlineLookups(answer, error);
    Q_EMIT consentChanged(answer);
    return kept;
}

bool OnlinePhotoSearch::page(const QString& name, bool offer, const QString& note, QString* title,
                             QString* text, QString* error)
{
    Database db;
    std::unique_ptr<ResultSet> plantRows;
    QList<PhotoPage::Row> rows;
    if (!db.open(m_catalogue, Database::OpenMode::ReadOnly, error) ||
        !PhotoPage::readRows(db, name, &plantRows, &rows, error))
        return false;
    plantRows.reset();
    // A photo without its credit still shows.
    QString why;
    if (!PhotoPage::pageText(db, rows, m_settings.photoBase(), text, &why))
        qCWarning(lcPhotos).noquote() << "a photo's credit cannot be read:" << why;
    *text += PhotoPage::lookupBlock(PhotoPage::photoCount(rows), consent(), offer, note);
    *title = PhotoPage::windowTitle(name, rows);
    return true;
}

QString OnlinePhotoSearch::failedText()
{
    return u"查找失败，请稍后再试。"_s;
}

QString OnlinePhotoSearch::noLatinNameText()
{
    return u"名录中没有这种植物的学名，无法在线查找。"_s;
}

QString OnlinePhotoSearch::notAllowedText()
{
    return u"未允许在线查找照片。"_s;
}

void OnlinePhotoSearch::find(const QString& name)
{
    if (consent() != Settings::OnlineLookups::Allowed) {
        // Nothing is sent; said on the event loop, as any lookup's outcome is.
        QTimer::singleShot(0, this, [this, name] { Q_EMIT searched(name, 0, notAllowedText()); });
        return;
    }
    if (!m_waiting.contains(name))
        m_waiting.append(name);
    if (!m_running)
        QTimer::singleShot(0, this, &OnlinePhotoSearch::next);
}

void OnlinePhotoSearch::next()
{
    if (m_running || m_waiting.isEmpty())
        return;
    const QString name = m_waiting.takeFirst();
    // The answer may have changed while the lookup waited.
    if (consent() != Settings::OnlineLookups::Allowed) {
        done(name, 0, notAllowedText());
        return;
    }
    m_running = true;
    Database db;
    QString error;
    if (!db.open(m_catalogue, Database::OpenMode::ReadWrite, &error)) {
        done(name, 0, error);
        return;
    }
    if (db.isReadOnly()) {
        done(name, 0, u"目录文件只读，照片无法保存。"_s);
        return;
    }
    PhotoStore store(db);
    QList<PlantRef> plants;
    if (!store.open(PhotoStore::Use::Write, &error) || !store.plantsWithLatinNames(false, &plants, &error)) {
        done(name, 0, error);
        return;
    }
    const auto plant =
        std::find_if(plants.cbegin(), plants.cend(), [&](const PlantRef& each) { return each.name == name; });
    if (plant == plants.cend()) {
        done(name, 0, noLatinNameText());
        return;
    }
    InaturalistClient client(m_version);
    if (!m_settings.inaturalistApi().isEmpty())
        client.setApi(QUrl(m_settings.inaturalistApi()));
    const FetchOptions options;
    const InaturalistPhotos found =
        client.photosOf(plant->latinName, options.photosPerPlant, options.licences);
    if (found.outcome == InaturalistPhotos::Outcome::Failed) {
        done(name, 0, found.error.isEmpty() ? failedText() : found.error);
        return;
    }
    QList<IncomingPhoto> photos = found.photos;
    for (IncomingPhoto& photo : photos)
        photo.names = QStringList{plant->latinName, plant->name};
    StoreReport report;
    if (!store.add(photos, &report, &error, PhotoFetchRun::sourceName(), {plant->latinName})) {
        done(name, 0, u"照片没有保存：%1"_s.arg(error));
        return;
    }
    done(name, report.added, QString());
}

void OnlinePhotoSearch::done(const QString& name, int added, const QString& failure)
{
    m_running = false;
    if (added > 0)
        Q_EMIT photosAdded(name);
    Q_EMIT searched(name, added, failure);
    if (!m_waiting.isEmpty())
        QTimer::singleShot(0, this, &OnlinePhotoSearch::next);
}
