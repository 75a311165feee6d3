// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "Lookups.h"

#include "core/catalogue/Database.h"
#include "core/lookup/PlantExport.h"
#include "core/lookup/SearchHistory.h"
#include "core/support/Errors.h"
#include "core/support/Logging.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QTimer>

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// After the first part, which goes at once, a walk hands on its rows at most this
// often: often enough to look continuous, seldom enough that the window's thread
// spends its time on few, larger parts.
constexpr qint64 partIntervalMs = 12;
// How long a history write waits for a busy file before it lets the next try come (a
// short wait: the thread stays free to take the program's end), and the pause between
// two tries.
constexpr int historyBusyWaitMs = 100;
constexpr int historyRetryMs = 100;
// The most of the catalogue file the lookups' connections map: more than a catalogue
// ten times the bundled one's size.
constexpr qint64 mappedBytes = qint64(512) << 20;

bool saysBusy(const QString& error)
{
    return error.contains(QLatin1StringView(sqlite3_errstr(SQLITE_BUSY))) ||
           error.contains(QLatin1StringView(sqlite3_errstr(SQLITE_LOCKED)));
}

bool saysReadOnly(const QString& error)
{
    return error.contains(QLatin1StringView(sqlite3_errstr(SQLITE_READONLY)));
}

// Opens `path` into `db` unless it has it open already. Only for reading when the
// window's own connection could only read it: the history then fails as it would there.
bool useFile(Database& db, const QString& path, bool readOnly, QString* error)
{
    if (db.isOpen() && db.path() == path && (!readOnly || db.isReadOnly()))
        return true;
    db.close();
    if (path.isEmpty())
        return fail(error, u"no catalogue is open"_s);
    if (!db.open(path, readOnly ? Database::OpenMode::ReadOnly : Database::OpenMode::ReadWrite, error))
        return false;
    // Searches and exports read much of the file: mapped, its pages are read where
    // they lie instead of copied in one by one. Without it they are read as ever.
    if (!db.execute({u"PRAGMA mmap_size = %1"_s.arg(mappedBytes), {}}))
        qCInfo(lcLookup) << "the catalogue is read without mapping it";
    return true;
}

} // namespace

// The walks' side: their connection and the photo counts read through it.
class Lookups::Walker final : public QObject
{
public:
    Database catalogue;
    PhotoCounts photos;

    // The rows `names[from, to)`, each marked when `marked` and the plant has photos.
    ListedRows rows(const QStringList& names, qsizetype from, qsizetype to, bool marked) const
    {
        ListedRows out;
        out.reserve(to - from);
        for (qsizetype i = from; i < to; ++i)
            out.append({names.at(i), marked && photos.hasPhotos(names.at(i))});
        return out;
    }

    // A walk's rows as it finds them, handed on by `send`: the first part at once, then
    // a part at most every partIntervalMs.
    class Parts
    {
    public:
        using Send = std::function<void(ListedRows rows, bool last)>;
        Parts(const Walker& walker, const QStringList& names, bool marked, Send send)
            : m_walker(walker), m_names(names), m_marked(marked), m_send(std::move(send))
        {
            m_sinceSent.start();
        }

        // Hands on the rows found since the last part when a part is due; with `last`,
        // whatever is left.
        void handOn(bool last)
        {
            if (!last && (m_names.size() == m_sent || (m_sent > 0 && m_sinceSent.elapsed() < partIntervalMs)))
                return;
            ListedRows rows = m_walker.rows(m_names, m_sent, m_names.size(), m_marked);
            m_sent = m_names.size();
            m_sinceSent.restart();
            m_send(std::move(rows), last);
        }

    private:
        const Walker& m_walker;
        const QStringList& m_names;
        bool m_marked;
        Send m_send;
        qsizetype m_sent = 0;
        QElapsedTimer m_sinceSent;
    };

    bool refreshPhotos()
    {
        QString error;
        if (photos.refresh(catalogue, &error))
            return true;
        qCWarning(lcLookup).noquote() << "the plants with photos cannot be read:" << error;
        return false;
    }
};

// The history's side: its own connection, and the writes waiting for it in order.
class Lookups::HistoryWriter final : public QObject
{
public:
    struct Entry
    {
        QString path;
        bool readOnly = false;
        bool clear = false; // else a record of `keyword` at `when`
        QString keyword;
        QDateTime when;
    };

    explicit HistoryWriter(Lookups* owner) : m_owner(owner) {}

    void add(const Entry& entry)
    {
        {
            const QMutexLocker locker(&m_mutex);
            m_waiting.append(entry);
            if (m_waiting.size() > 1)
                return; // the write under way goes on to it
        }
        QMetaObject::invokeMethod(
            this, [this] { writeNext(); }, Qt::QueuedConnection);
    }

    QList<Entry> waiting() const
    {
        const QMutexLocker locker(&m_mutex);
        return m_waiting;
    }

    // Tries the writes still waiting once more: the program is closing. A file still
    // busy after the engine's own wait takes no more of the closing's time.
    void drain()
    {
        m_closing = true;
        while (!waiting().isEmpty()) {
            if (!writeNext()) {
                const QMutexLocker locker(&m_mutex);
                qCWarning(lcLookup) << m_waiting.size()
                                    << "searches were not recorded: the catalogue stayed busy";
                m_waiting.clear();
            }
        }
    }

private:
    // False when the file was busy and the write still waits.
    bool writeNext()
    {
        Entry entry;
        {
            const QMutexLocker locker(&m_mutex);
            if (m_waiting.isEmpty())
                return true;
            entry = m_waiting.constFirst();
        }
        QString error;
        const bool written =
            useFile(m_catalogue, entry.path, entry.readOnly, &error) &&
            m_catalogue.execute({u"PRAGMA busy_timeout = %1"_s.arg(m_closing ? 5000 : historyBusyWaitMs), {}},
                                &error) &&
            (entry.clear ? SearchHistory::clear(m_catalogue, &error)
                         : SearchHistory::record(m_catalogue, entry.keyword, entry.when, &error));
        if (!written && saysBusy(error)) {
            // Another program writes (an import): the keyword waits, and so do those
            // after it, so that they keep their order.
            qCInfo(lcLookup).noquote() << "the catalogue is busy, the history waits:" << error;
            if (!m_closing)
                QTimer::singleShot(historyRetryMs, this, [this] { writeNext(); });
            return false;
        }
        bool more = false;
        {
            const QMutexLocker locker(&m_mutex);
            m_waiting.removeFirst();
            more = !m_waiting.isEmpty();
        }
        if (!written) {
            const bool readOnly = saysReadOnly(error) || m_catalogue.isReadOnly();
            qCWarning(lcLookup).noquote()
                << (entry.clear ? "the search history was not cleared:" : "the search was not recorded:")
                << error;
            QMetaObject::invokeMethod(
                m_owner,
                [owner = m_owner, readOnly, clearing = entry.clear] {
                    Q_EMIT owner->historyNotWritten(readOnly, clearing);
                },
                Qt::QueuedConnection);
        }
        if (more && !m_closing)
            QMetaObject::invokeMethod(
                this, [this] { writeNext(); }, Qt::QueuedConnection);
        return true;
    }

    Lookups* m_owner;
    Database m_catalogue;
    mutable QMutex m_mutex;
    QList<Entry> m_waiting; // under m_mutex
    bool m_closing = false;
};

Lookups::Lookups(Database& catalogue, QObject* parent) : QObject(parent), m_catalogue(catalogue)
{
    m_walker = new Walker;
    m_walker->moveToThread(&m_walkThread);
    m_history = new HistoryWriter(this);
    m_history->moveToThread(&m_historyThread);
    m_exporter = new QObject;
    m_exporter->moveToThread(&m_exportThread);
    m_walkThread.setObjectName(u"lookups"_s);
    m_historyThread.setObjectName(u"history"_s);
    m_exportThread.setObjectName(u"export"_s);
    m_walkThread.start();
    m_historyThread.start();
    m_exportThread.start();
}

Lookups::~Lookups()
{
    m_gate.stop();
    // The searches made are kept: what still waits is tried once more.
    QMetaObject::invokeMethod(
        m_history, [history = m_history] { history->drain(); }, Qt::BlockingQueuedConnection);
    for (QThread* thread : {&m_walkThread, &m_historyThread, &m_exportThread}) {
        thread->quit();
        thread->wait();
    }
    delete m_walker;
    delete m_history;
    delete m_exporter;
}

QString Lookups::cataloguePath() const
{
    return m_catalogue.isOpen() ? m_catalogue.path() : QString();
}

void Lookups::post(const std::function<void(Walker&)>& job)
{
    QMetaObject::invokeMethod(
        m_walker, [walker = m_walker, job] { job(*walker); }, Qt::QueuedConnection);
}

LookupTicket Lookups::beginWalk(ListContent content)
{
    LookupTicket ticket = m_gate.begin();
    m_content = content;
    m_listed.clear();
    m_walking = true;
    m_relist = nullptr;
    return ticket;
}

bool Lookups::relistPlants()
{
    if (!m_relist || m_content != ListContent::Plants)
        return false;
    const std::function<void()> relist = m_relist;
    relist();
    return true;
}

void Lookups::stop()
{
    m_gate.stop();
    m_walking = false;
}

void Lookups::onRows(quint64 generation, const ListedRows& rows, const QString& status, bool last,
                     const QString& error)
{
    if (!m_gate.isCurrent(generation))
        return; // a newer lookup took over: nothing of this one shows
    m_listed.reserve(m_listed.size() + rows.size());
    for (const ListedRow& row : rows)
        m_listed.append(row.name);
    if (!rows.isEmpty() || !status.isNull())
        Q_EMIT listed(rows, m_content, status);
    if (!error.isEmpty()) {
        qCWarning(lcLookup).noquote() << error;
        Q_EMIT failed(error);
    }
    if (last) {
        m_walking = false;
        Q_EMIT finished();
    }
}

void Lookups::listFamilies()
{
    // The family box's list, not the result list: that keeps what it holds, but the
    // walk filling it is superseded all the same.
    LookupTicket ticket = m_gate.begin();
    m_walking = false;
    const QString path = cataloguePath();
    post([this, ticket, path](Walker& walker) mutable {
        QStringList families;
        QString error;
        WalkStatus status = WalkStatus::Failed;
        if (useFile(walker.catalogue, path, false, &error))
            status = FamilyBrowser::listFamilies(walker.catalogue, ticket, &families, &error);
        if (status == WalkStatus::Superseded)
            return;
        if (status == WalkStatus::Failed)
            qCWarning(lcLookup).noquote() << "the family list is incomplete:" << error;
        QMetaObject::invokeMethod(
            this,
            [this, generation = ticket.generation(), families] {
                if (m_gate.isCurrent(generation))
                    Q_EMIT familiesListed(families);
            },
            Qt::QueuedConnection);
    });
}

void Lookups::listFamilyPlants(const QString& family, FamilyBrowser::PlantOrder order)
{
    LookupTicket ticket = beginWalk(ListContent::Plants);
    m_relist = [this, family, order] { listFamilyPlants(family, order); };
    const QString path = cataloguePath();
    post([this, ticket, path, family, order, filter = m_filter](Walker& walker) mutable {
        QStringList names;
        QString error;
        QString failure;
        const bool opened = useFile(walker.catalogue, path, false, &error);
        Walker::Parts parts(walker, names, opened && walker.refreshPhotos(), [&](ListedRows rows, bool last) {
            QMetaObject::invokeMethod(
                this,
                [this, generation = ticket.generation(), rows = std::move(rows), last, failure] {
                    onRows(generation, rows, QString(), last, failure);
                },
                Qt::QueuedConnection);
        });
        ticket.setProgress([&] { parts.handOn(false); });
        const WalkStatus status = opened ? FamilyBrowser::listPlants(walker.catalogue, ticket, family, order,
                                                                     &names, &error, filter)
                                         : WalkStatus::Failed;
        if (status == WalkStatus::Superseded)
            return;
        if (status == WalkStatus::Failed)
            failure = u"the family's plants cannot be listed: "_s + error;
        parts.handOn(true);
    });
}

void Lookups::search(const SearchRequest& asked, const QString& remembered)
{
    const bool byName = asked.field == SearchRequest::Field::Name;
    LookupTicket ticket = beginWalk(byName ? ListContent::Plants : ListContent::Families);
    SearchRequest request = asked;
    request.filter = byName ? m_filter : PlantFilter::All;
    if (byName)
        m_relist = [this, asked] { search(asked, QString()); };
    const QString path = cataloguePath();
    post([this, ticket, path, request, remembered](Walker& walker) mutable {
        SearchResult result;
        QString error;
        QString failure;
        const bool opened = useFile(walker.catalogue, path, false, &error);
        const bool marked = opened && request.field == SearchRequest::Field::Name && walker.refreshPhotos();
        Walker::Parts parts(walker, result.items, marked, [&](ListedRows rows, bool last) {
            const QString status = last ? foundStatus(result.plantCount, request.filter) : QString();
            QMetaObject::invokeMethod(
                this,
                [this, generation = ticket.generation(), rows = std::move(rows), status, last, failure,
                 remembered] {
                    if (last && m_gate.isCurrent(generation) && !remembered.isNull())
                        remember(remembered); // before finished(): the history is whole by then
                    onRows(generation, rows, status, last, failure);
                },
                Qt::QueuedConnection);
        });
        ticket.setProgress([&] { parts.handOn(false); });
        const WalkStatus status =
            opened ? PlantSearch::search(walker.catalogue, ticket, request, &result, &error)
                   : WalkStatus::Failed;
        if (status == WalkStatus::Superseded)
            return;
        if (status == WalkStatus::Failed)
            failure = u"the search failed: "_s + error;
        parts.handOn(true);
    });
}

QString Lookups::foundStatus(int plantCount, PlantFilter filter)
{
    return PlantSearch::foundText(plantCount, filter) + PlantSearch::closingSuffix();
}

void Lookups::runFirst(Work work, std::function<void(bool, const QString&)> done)
{
    ++m_held;
    const QString path = cataloguePath();
    post([this, path, work = std::move(work), done = std::move(done)](Walker& walker) {
        QString error;
        const bool ok = useFile(walker.catalogue, path, false, &error) && work(walker.catalogue, &error);
        QMetaObject::invokeMethod(
            this,
            [this, done, ok, error] {
                --m_held;
                if (done)
                    done(ok, error);
            },
            Qt::QueuedConnection);
    });
}

void Lookups::refreshMarks()
{
    if (m_content != ListContent::Plants || m_listed.isEmpty())
        return;
    const QString path = cataloguePath();
    post([this, path, names = m_listed](Walker& walker) {
        QString error;
        if (!useFile(walker.catalogue, path, false, &error) || !walker.refreshPhotos())
            return;
        ListedRows rows = walker.rows(names, 0, names.size(), true);
        QMetaObject::invokeMethod(
            this,
            [this, rows = std::move(rows)] {
                // The list may have changed meanwhile: the marks are for the names they
                // were read for.
                if (m_content != ListContent::Plants || m_listed.size() < rows.size())
                    return;
                for (qsizetype i = 0; i < rows.size(); ++i) {
                    if (m_listed.at(i) != rows.at(i).name)
                        return;
                }
                Q_EMIT marksRefreshed(rows);
            },
            Qt::QueuedConnection);
    });
}

ListedRows Lookups::setListed(const QStringList& names, ListContent content)
{
    m_relist = nullptr;
    m_content = content;
    m_listed = names;
    ListedRows rows;
    rows.reserve(names.size());
    QString error;
    const bool marked = content == ListContent::Plants && m_menuPhotos.refresh(m_catalogue, &error);
    if (!error.isEmpty())
        qCWarning(lcLookup).noquote() << "the plants with photos cannot be read:" << error;
    for (const QString& name : names)
        rows.append({name, marked && m_menuPhotos.hasPhotos(name)});
    return rows;
}

void Lookups::exportList(const QString& path)
{
    const QStringList names = m_listed;
    const QString catalogue = cataloguePath();
    QMetaObject::invokeMethod(
        m_exporter,
        [this, names, catalogue, path] {
            Database db;
            PhotoCounts photos;
            QList<PlantRecord> records;
            QStringList sources;
            QString error;
            if (!useFile(db, catalogue, false, &error) || !photos.refresh(db, &error) ||
                !PlantExport::readRecords(db, names, photos, &records, &error) ||
                !PlantExport::photoSources(db, &sources, &error)) {
                qCWarning(lcLookup).noquote() << "the list cannot be exported:" << error;
                QMetaObject::invokeMethod(
                    this, [this] { Q_EMIT exportFailed(u"无法读取目录"_s); }, Qt::QueuedConnection);
                return;
            }
            const bool written = PlantExport::write(path, records, sources, &error);
            QMetaObject::invokeMethod(
                this,
                [this, written, error, count = records.size(), path] {
                    if (written)
                        Q_EMIT exported(count, path);
                    else
                        Q_EMIT exportFailed(error);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

bool Lookups::historyKeywords(QStringList* keywords, QString* error)
{
    const bool read = SearchHistory::keywords(m_catalogue, keywords, error);
    // The writes still waiting, as they will leave the stored list: a record renews the
    // first row of its keyword (or adds one) and comes first; a clear leaves nothing.
    const QString path = cataloguePath();
    for (const HistoryWriter::Entry& entry : m_history->waiting()) {
        if (entry.path != path)
            continue;
        if (entry.clear) {
            keywords->clear();
            continue;
        }
        keywords->removeOne(entry.keyword);
        keywords->prepend(entry.keyword);
    }
    return read;
}

void Lookups::remember(const QString& keyword)
{
    m_history->add({cataloguePath(), m_catalogue.isReadOnly(), false, keyword, QDateTime::currentDateTime()});
}

void Lookups::clearHistory()
{
    m_history->add({cataloguePath(), m_catalogue.isReadOnly(), true, QString(), QDateTime()});
}

bool Lookups::historyWritten() const
{
    return m_history->waiting().isEmpty();
}

QString Lookups::latinName(const QString& name)
{
    PlantRecord record;
    QString error;
    if (m_menuPhotos.refresh(m_catalogue, &error) &&
        PlantExport::readRecord(m_catalogue, name, m_menuPhotos, &record, &error))
        return record.latin;
    qCWarning(lcLookup).noquote() << "the plant's Latin name cannot be read:" << error;
    return QString();
}
