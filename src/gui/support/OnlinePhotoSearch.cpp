// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "OnlinePhotoSearch.h"

#include "core/catalogue/Database.h"
#include "core/catalogue/ResultSet.h"
#include "core/photopage/PhotoPage.h"
#include "core/support/Errors.h"
#include "core/support/Logging.h"
#include "core/support/Version.h"
#include "photos/fetch/CommonsCreditRun.h"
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
    // An answer given during this run wins over the stored one, even when the settings file could
    // not keep it.
    return m_answer.value_or(m_settings.onlineLookups());
}

bool OnlinePhotoSearch::setConsent(Settings::OnlineLookups answer, QString* error)
{
    // The answer is kept in memory before the settings write, so it holds for this run whatever
    // that write returns.
    m_answer = answer;
    const bool kept = m_settings.setOnlineLookups(answer, error);
    // Every window hears of the new answer whether or not the settings kept it; only the return
    // value tells the caller.
    Q_EMIT consentChanged(answer);
    return kept;
}

bool OnlinePhotoSearch::page(const QString& name, bool offer, const QString& note, QString* title,
                             QString* text, QString* error)
{
    // Each page opens its own read-only connection, which closes when this function returns.
    Database db;
    std::unique_ptr<ResultSet> plantRows;
    QList<PhotoPage::Row> rows;
    if (!db.open(m_catalogue, Database::OpenMode::ReadOnly, error) ||
        !PhotoPage::readRows(db, name, &plantRows, &rows, error))
        return false;
    plantRows.reset();
    // A photo without its credit still shows.
    QString why;
    // A credit that cannot be read is only logged; the page text still comes back and the function
    // returns true.
    if (!PhotoPage::pageText(db, rows, m_settings.photoBase(), text, &why))
        qCWarning(lcPhotos).noquote() << "a photo's credit cannot be read:" << why;
    *text += PhotoPage::lookupBlock(PhotoPage::photoCount(rows), consent(), offer, note);
    *title = PhotoPage::windowTitle(name, rows);
    return true;
}

QString OnlinePhotoSearch::servicesText()
{
    return u"iNaturalist（api.inaturalist.org）和 Wikimedia Commons（commons.wikimedia.org）"_s;
}

QString OnlinePhotoSearch::failuresText(const FetchSummary& summary)
{
    const auto sentence = [](const QString& text) {
        // Ends a message with a full stop unless it is empty or already ends in punctuation:
        // "timeout" becomes "timeout。", while "网络错误！" stays as it is.
        return text.isEmpty() || u"。！？.!?"_s.contains(text.back()) ? text : text + u'。';
    };
    QStringList failed;
    QStringList answered;
    // A source with failures goes to the failed list; one that was asked and failed nothing goes
    // to the answered list; a source with neither is left out.
    for (const SourceCounts& counts : summary.sources) {
        if (counts.failures > 0)
            failed << u"%1 查找失败：%2"_s.arg(
                counts.source, sentence(counts.error.isEmpty() ? failedText() : counts.error));
        else if (counts.asked > 0)
            answered << u"%1 没有找到公开授权的照片。"_s.arg(counts.source);
    }
    // A stop that failed no plant: iNaturalist's day's limit reached, or another reason.
    if (failed.isEmpty() && summary.stop == FetchSummary::Stop::DailyLimit)
        failed << u"今天向 iNaturalist 的请求已近每日上限（10,000 次），明天再试。"_s;
    else if (failed.isEmpty() && summary.stop != FetchSummary::Stop::None)
        failed << sentence(summary.stopError.isEmpty() ? failedText() : summary.stopError);
    // With nothing failed there is nothing to say, even when some services answered with no
    // photos.
    if (failed.isEmpty())
        return QString();
    // With photos found the page says so itself; without, it says who had none.
    return (summary.stored.added > 0 ? failed : failed + answered).join(u' ');
}

Requester OnlinePhotoSearch::requester(const Settings& settings, const QString& version)
{
    const QString homePage = QString::fromUtf8(Verdalis::homePage);
    // The build's home page is used when it is non-empty, else the one in the settings.
    return Requester(u"Verdalis"_s, version, homePage.isEmpty() ? settings.makerHomePage() : homePage);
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
    // A refusal is sent through a zero-delay timer, so searched() is never emitted from inside
    // find() itself.
    if (consent() != Settings::OnlineLookups::Allowed) {
        // Nothing is sent; said on the event loop, as any lookup's outcome is.
        QTimer::singleShot(0, this, [this, name] { Q_EMIT searched(name, 0, notAllowedText()); });
        return;
    }
    // A name already waiting is queued only once; the name being looked up right now is not in the
    // list and can be queued again.
    if (!m_waiting.contains(name))
        m_waiting.append(name);
    // While a run is going, done() schedules the next lookup instead.
    if (!m_running)
        QTimer::singleShot(0, this, &OnlinePhotoSearch::next);
}

void OnlinePhotoSearch::next()
{
    // Guards against a second scheduled call arriving while a run is going or after the queue has
    // emptied.
    if (m_running || m_waiting.isEmpty())
        return;
    const QString name = m_waiting.takeFirst();
    // The answer may have changed while the lookup waited.
    if (consent() != Settings::OnlineLookups::Allowed) {
        done(name, 0, notAllowedText());
        return;
    }
    // Each handler below captures this shared pointer, so the connection stays open until the last
    // run's handler has gone.
    auto db = std::make_shared<Database>();
    QString error;
    if (!db->open(m_catalogue, Database::OpenMode::ReadWrite, &error)) {
        done(name, 0, error);
        return;
    }
    FetchOptions options;
    options.source = PhotoSource::All;
    options.api = QUrl(m_settings.inaturalistApi());
    options.commonsApi = QUrl(m_settings.commonsApi());
    options.requester = requester(m_settings, m_version);
    options.plants = QStringList{name};
    // The user asks for this plant now, whatever an earlier run found.
    options.again = true;
    // Set before the run starts and cleared only in done(), so every path out of a started run
    // must end in done().
    m_running = true;
    // The connection goes with the last run that uses it (their connections hold it).
    auto* run = new PhotoFetchRun(*db, options, this);
    connect(run, &PhotoFetchRun::finished, this, [this, run, name, db](const FetchSummary& summary) {
        run->deleteLater();
        // A summary with no plant in it is reported as the catalogue having no Latin name for the
        // plant.
        if (summary.plants == 0) {
            done(name, 0, noLatinNameText());
            return;
        }
        const QString failure = failuresText(summary);
        // Commons out of reach or failing would not answer for the credits either.
        const bool commonsFailed =
            std::any_of(summary.sources.cbegin(), summary.sources.cend(), [](const SourceCounts& counts) {
                return counts.source == PhotoFetchRun::sourceName(PhotoSource::Commons) &&
                       counts.failures > 0;
            });
        // When Commons already failed in this lookup, the credit run is skipped and the outcome is
        // reported at once.
        if (commonsFailed)
            done(name, summary.stored.added, failure);
        else
            creditPhotos(db, name, summary.stored.added, failure);
    });
    // A failed run counts as no photos added, with its reason as the failure.
    connect(run, &PhotoFetchRun::failed, this, [this, run, name, db](const QString& reason) {
        run->deleteLater();
        done(name, 0, reason);
    });
    run->start();
}

void OnlinePhotoSearch::creditPhotos(const std::shared_ptr<Database>& db, const QString& name, int added,
                                     const QString& failure)
{
    auto* run =
        new CommonsCreditRun(*db, QUrl(m_settings.commonsApi()), requester(m_settings, m_version), this);
    run->setPlant(name);
    // Credits are for the page's next showing: whatever becomes of them, the lookup's
    // outcome stands.
    connect(run, &CommonsCreditRun::finished, this,
            [this, run, name, added, failure, db](const CreditsSummary& summary) {
                run->deleteLater();
                // An early stop is only logged: the credits are for the page's next showing, so
                // the lookup's outcome stays as it was.
                if (summary.stop != CreditsSummary::Stop::None)
                    qCInfo(lcPhotos).noquote()
                        << "the authors of" << name << "were not all asked:" << summary.stopError;
                done(name, added, failure);
            });
    connect(run, &CommonsCreditRun::failed, this,
            [this, run, name, added, failure, db](const QString& reason) {
                run->deleteLater();
                // A failed credit run is only logged; done() still reports the photos that were
                // added.
                qCWarning(lcPhotos).noquote() << "the authors of" << name << "were not stored:" << reason;
                done(name, added, failure);
            });
    run->start();
}

void OnlinePhotoSearch::done(const QString& name, int added, const QString& failure)
{
    // Cleared first, so a handler of the signals below may call find() and have its lookup
    // scheduled.
    m_running = false;
    // photosAdded comes before searched, and only when at least one photo was stored.
    if (added > 0)
        Q_EMIT photosAdded(name);
    Q_EMIT searched(name, added, failure);
    // The next waiting lookup starts on the event loop, after these signals' handlers have
    // returned.
    if (!m_waiting.isEmpty())
        QTimer::singleShot(0, this, &OnlinePhotoSearch::next);
}
