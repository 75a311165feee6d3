// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "OnlinePhotoSearch.h"

#include "core/catalogue/Database.h"
#include "core/catalogue/ResultSet.h"
#include "core/photopage/PhotoPage.h"
#include "core/support/Errors.h"
#include "core/support/Logging.h"
#include "photos/fetch/PhotoFetchRun.h"

#include <QTimer>
#include <QUrl>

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

QString OnlinePhotoSearch::servicesText()
{
    // The fetch run asks iNaturalist alone.
    return u"iNaturalist（api.inaturalist.org）"_s;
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
    auto db = std::make_unique<Database>();
    QString error;
    if (!db->open(m_catalogue, Database::OpenMode::ReadWrite, &error)) {
        done(name, 0, error);
        return;
    }
    FetchOptions options;
    options.api = QUrl(m_settings.inaturalistApi());
    options.requester.version = m_version;
    options.plants = QStringList{name};
    // The user asks for this plant now, whatever an earlier run found.
    options.again = true;
    m_running = true;
    // The run and its connection go together, once it has ended.
    Database* catalogue = db.release();
    auto* run = new PhotoFetchRun(*catalogue, options, this);
    connect(run, &QObject::destroyed, [catalogue] { delete catalogue; });
    connect(run, &PhotoFetchRun::finished, this, [this, run, name](const FetchSummary& summary) {
        run->deleteLater();
        if (summary.plants == 0)
            done(name, 0, noLatinNameText());
        else if (summary.stop != FetchSummary::Stop::None || summary.failures > 0)
            done(name, summary.stored.added, summary.stopError.isEmpty() ? failedText() : summary.stopError);
        else
            done(name, summary.stored.added, QString());
    });
    connect(run, &PhotoFetchRun::failed, this, [this, run, name](const QString& reason) {
        run->deleteLater();
        done(name, 0, reason);
    });
    run->start();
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
