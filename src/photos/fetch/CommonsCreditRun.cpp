// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "CommonsCreditRun.h"

#include "core/catalogue/Database.h"
#include "core/photos/PhotoStore.h"
#include "core/support/Logging.h"
#include "photos/fetch/CommonsAnswers.h"
#include "photos/fetch/CommonsClient.h"
#include "photos/fetch/ServiceAddress.h"

#include <QSet>
#include <QThread>

using namespace Qt::Literals::StringLiterals;

namespace {

// Failed answers in a row after which Commons is taken to be failing.
constexpr int failuresToStop = 3;

} // namespace

// An empty `api` selects Commons' default address.
CommonsCreditRun::CommonsCreditRun(Database& db, const QUrl& api, const Requester& requester, QObject* parent)
    : QObject(parent), m_db(db), m_api(api.isEmpty() ? CommonsClient::defaultApi() : api),
      m_requester(requester)
{}

CommonsCreditRun::~CommonsCreditRun() = default;

void CommonsCreditRun::setAddresses(const QStringList& addresses)
{
    m_addresses = addresses;
}

void CommonsCreditRun::start()
{
    // A second start while a run is under way is ignored.
    if (m_running)
        return;
    m_running = true;
    // Cleared here so that a cancel of an earlier run does not stop this one.
    m_cancelled = false;
    // From the event loop: whoever started the run is ready for its signals by then.
    QMetaObject::invokeMethod(this, &CommonsCreditRun::begin, Qt::QueuedConnection);
}

void CommonsCreditRun::cancel()
{
    // A window may ask from its own thread; the run's state is its thread's.
    if (thread() != QThread::currentThread()) {
        // Posted to the run's own thread, where it runs again and takes the branch below.
        QMetaObject::invokeMethod(this, &CommonsCreditRun::cancel, Qt::QueuedConnection);
        return;
    }
    if (!m_running)
        return;
    // Each answer is stored as it comes: the one under way is dropped, nothing is lost.
    m_cancelled = true;
    // Dropping the pending request means its callback, and so answered(), never comes; hence the
    // queued end below.
    if (m_client)
        m_client->cancelAll();
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Ends only while still running, so a run that has already finished or failed emits
            // nothing more. Before begin() has made the client, nothing is ended here: askNext()
            // sees `m_cancelled` and ends the run itself.
            if (m_running && m_client)
                end(CreditsSummary::Stop::Cancelled);
        },
        Qt::QueuedConnection);
}

void CommonsCreditRun::begin()
{
    m_summary = CreditsSummary();
    m_photosOfTitle.clear();
    m_batches.clear();
    m_next = 0;
    m_done = 0;
    m_failuresInARow = 0;
    // A read-only catalogue fails the run before anything is asked.
    if (m_db.isReadOnly()) {
        fail(u"目录文件只读，作者无法保存。"_s);
        return;
    }
    m_store = std::make_unique<PhotoStore>(m_db);
    QList<StoredPhoto> photos;
    QString error;
    // An empty plant name is passed as a null QString, so photos of every plant are listed.
    if (!m_store->open(PhotoStore::Use::Write, &error) ||
        !m_store->photosWithoutAuthor(CommonsAnswers::sourceName(), &photos, &error,
                                      m_plant.isEmpty() ? QString() : m_plant)) {
        fail(error);
        return;
    }
    if (m_addresses) {
        const QSet<QString> wanted(m_addresses->cbegin(), m_addresses->cend());
        photos.removeIf([&](const StoredPhoto& photo) { return !wanted.contains(photo.address); });
    }
    QStringList titles;
    for (const StoredPhoto& photo : std::as_const(photos)) {
        // A photo whose loaded-from address gives no file title is counted but never asked about.
        const QString title = CommonsAnswers::fileTitle(photo.loadedFrom);
        if (title.isEmpty()) {
            ++m_summary.notCommons;
            continue;
        }
        // Photos of one file share its title, which is asked only once: two photos of the same
        // file count as 2 photos but 1 file.
        QStringList& stored = m_photosOfTitle[title];
        if (stored.isEmpty())
            titles.append(title);
        stored.append(photo.address);
        ++m_summary.photos;
    }
    m_summary.files = int(titles.size());
    m_batches = CommonsAnswers::batches(titles);

    // A new client for each run, paced for the address it talks to.
    m_client = std::make_unique<CommonsClient>(m_requester);
    m_client->setApi(m_api);
    ServiceAddress::paceFor(m_api, m_client->http());
    Q_EMIT started(titles.size());
    askNext();
}

void CommonsCreditRun::askNext()
{
    // Checked before each request, so a cancel that arrives between answers ends the run here.
    if (m_cancelled) {
        end(CreditsSummary::Stop::Cancelled);
        return;
    }
    if (m_next >= m_batches.size()) {
        end(CreditsSummary::Stop::None);
        return;
    }
    // Advanced before asking, so each batch is asked once even if its answer fails.
    const QStringList titles = m_batches.at(m_next++);
    m_client->creditsOf(titles, this,
                        [this, titles](const CommonsCredits& credits) { answered(titles, credits); });
}

void CommonsCreditRun::answered(const QStringList& titles, const CommonsCredits& credits)
{
    // Counts the batch's files whether or not the answer could be used, so progress reaches the
    // total.
    m_done += titles.size();
    if (!credits.ok) {
        ++m_summary.failures;
        // An unreachable service ends the run at once. Other failures end it only when three come
        // in a row: fail, fail, success, fail goes on, while a third failure in a row stops it.
        if (credits.unreachable()) {
            end(CreditsSummary::Stop::Unreachable, credits.error);
            return;
        }
        if (++m_failuresInARow >= failuresToStop) {
            end(CreditsSummary::Stop::ServiceFailing, credits.error);
            return;
        }
    } else {
        m_failuresInARow = 0;
        m_summary.asked += int(titles.size());
        m_summary.missing += int(credits.missing.size());
        QList<PhotoCredit> found;
        for (const QString& title : titles) {
            const auto credit = credits.byTitle.constFind(title);
            // A title Commons did not answer for, such as a missing file, yields no credit.
            if (credit == credits.byTitle.cend())
                continue;
            // A file without an author is counted, yet its photos are still handed to storeCredits
            // with an empty author.
            if (credit->author.isEmpty())
                ++m_summary.noAuthor;
            // One credit for each catalogue photo of the file.
            for (const QString& address : m_photosOfTitle.value(title))
                found.append({address, credit->author, credit->licence});
        }
        int credited = 0;
        QString error;
        // `credited` is what the store reports it wrote; a store that cannot write fails the run
        // instead of ending it.
        if (!m_store->storeCredits(found, &credited, &error)) {
            fail(u"作者没有保存：%1"_s.arg(error));
            return;
        }
        m_summary.credited += credited;
    }
    Q_EMIT progress(m_done, m_summary.files, m_summary.credited);
    askNext();
}

void CommonsCreditRun::end(CreditsSummary::Stop stop, const QString& error)
{
    m_summary.stop = stop;
    m_summary.stopError = error;
    // Cleared before the signal, so its handlers see the run as over and may start another.
    m_running = false;
    if (m_client)
        m_client->cancelAll();
    Q_EMIT finished(m_summary);
}

void CommonsCreditRun::fail(const QString& reason)
{
    // Ends like end(), but reports a reason instead of a summary.
    m_running = false;
    if (m_client)
        m_client->cancelAll();
    Q_EMIT failed(reason);
}
