// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/lookup/FamilyBrowser.h"
#include "core/lookup/LookupGate.h"
#include "core/lookup/PhotoCounts.h"
#include "core/lookup/PlantSearch.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QThread>

#include <functional>
#include <memory>

class Database;

// What the result list holds, and so what a click on a row does: plant names open the
// plant's photo page, families list the family's plants.
enum class ListContent
{
    Families,
    Plants
};

// A row of the result list: a name, and for a plant whether it has photos.
struct ListedRow
{
    QString name;
    bool hasPhotos = false;

    bool operator==(const ListedRow&) const = default;
};
using ListedRows = QList<ListedRow>;

// The main window's lookups, without the window: what the result list holds, the
// newest-lookup-wins gate, the marks of the plants with photos and the search
// history. Walks run on a thread of their own with their own connection to the
// catalogue, and hand their rows back a part at a time through signals, so that the
// thread that asks (the window's) is never held up; the history is written on
// another, in order, waiting for the file as long as another program writes it.
class Lookups final : public QObject
{
    Q_OBJECT

public:
    // Reads and writes the file `catalogue` has open at each request (none may be open
    // yet); the history is read, and the menu's names, through `catalogue` itself.
    explicit Lookups(Database& catalogue, QObject* parent = nullptr);
    ~Lookups() override;

    // Each of these begins a lookup, which supersedes every lookup begun before it: the
    // older one stops, and nothing more of it arrives.
    // The families, for the family box: familiesListed().
    void listFamilies();
    // The plants of `family` as the list's new content.
    void listFamilyPlants(const QString& family, FamilyBrowser::PlantOrder order);
    // A search; `remembered` goes into the history once the search has listed all it found
    // (a null one goes nowhere). A name search lists the plants plantFilter() lets through.
    void search(const SearchRequest& request, const QString& remembered);

    // Which plants the plant lists show from the next lookup on; All at first.
    void setPlantFilter(PlantFilter filter) { m_filter = filter; }
    PlantFilter plantFilter() const { return m_filter; }
    // Runs the latest lookup of plants again, with the filter as it is now: a new
    // lookup, its keyword not recorded again. False, and nothing begins, when the list
    // holds no such lookup's plants (families, or plants listed by setListed()).
    bool relistPlants();
    // Supersedes the running lookup and begins none.
    void stop();

    // Runs `work` on the lookups' thread, on their connection to the catalogue, before
    // any lookup asked for after this call: those wait for it (a start-up upgrade of the
    // catalogue). `done` gets its outcome on this object's thread.
    using Work = std::function<bool(Database& catalogue, QString* error)>;
    void runFirst(Work work, std::function<void(bool ok, const QString& error)> done);
    // Whether a runFirst() is still running.
    bool isHeld() const { return m_held > 0; }

    // Lists `names` as holding `content` without a lookup: one that is running goes on,
    // adding its rows after these.
    ListedRows setListed(const QStringList& names, ListContent content);
    ListContent listContent() const { return m_content; }
    const QStringList& listedNames() const { return m_listed; }
    bool isWalking() const { return m_walking; }

    // Reads again which of the listed plants have photos, on the lookups' thread, when
    // another connection changed the catalogue since (a photo run): marksRefreshed().
    // Dropped when the list holds other names by then.
    void refreshMarks();

    // Writes the listed plants to `path` as CSV with the note on their sources beside
    // it, on a thread of its own: exported() or exportFailed().
    void exportList(const QString& path);

    // The history's keywords, newest first: those stored, after those still waiting to
    // be written.
    bool historyKeywords(QStringList* keywords, QString* error = nullptr);
    // Records a search of `keyword` now; written as soon as the file lets it, in order.
    void remember(const QString& keyword);
    // Clears the history, after the writes asked for before.
    void clearHistory();
    // Whether every history write asked for is done (written, or given up).
    bool historyWritten() const;

    // A listed plant's Latin name, for the list's menu; empty when it has none.
    QString latinName(const QString& name);

    // What the list's search and family lists are: the status line's texts.
    static QString foundStatus(int plantCount, PlantFilter filter = PlantFilter::All);

Q_SIGNALS:
    // A part of the list the current lookup found, to add after the rows listed so far;
    // `status` is the status line's new text, or null to leave it.
    void listed(const ListedRows& rows, ListContent content, const QString& status);
    // The current lookup listed all it found (or all it could, after failed()).
    void finished();
    // The current lookup's statement failed or stopped part way: what it found so far
    // is listed all the same.
    void failed(const QString& error);
    void familiesListed(const QStringList& families);
    // The marks of the first rows.size() listed names, after refreshMarks().
    void marksRefreshed(const ListedRows& rows);
    void exported(qsizetype plants, const QString& path);
    void exportFailed(const QString& reason);
    // A history write failed for good: a record, or a clear when `clearing`;
    // `readOnly` when the file cannot be written.
    void historyNotWritten(bool readOnly, bool clearing);

private:
    class Walker;
    class HistoryWriter;

    LookupTicket beginWalk(ListContent content);
    void post(const std::function<void(Walker&)>& job);
    void onRows(quint64 generation, const ListedRows& rows, const QString& status, bool last,
                const QString& error);
    QString cataloguePath() const;

    Database& m_catalogue;
    LookupGate m_gate;
    QThread m_walkThread;
    Walker* m_walker = nullptr; // lives on m_walkThread
    QThread m_historyThread;
    HistoryWriter* m_history = nullptr; // lives on m_historyThread
    QThread m_exportThread;
    QObject* m_exporter = nullptr; // lives on m_exportThread: exports wait for no lookup
    PhotoCounts m_menuPhotos;      // the window thread's, for the menu

    ListContent m_content = ListContent::Families;
    QStringList m_listed;
    PlantFilter m_filter = PlantFilter::All;
    // What relistPlants() runs again: the latest lookup of plants, while the list holds
    // its plants.
    std::function<void()> m_relist;
    bool m_walking = false;
    int m_held = 0;
};
