// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Times the real code paths on the bundled catalogue and on one ten times its size,
// each next to its floor: the least the same work costs with the bare SQLite C API or
// a bare Qt window, measured in the same run, so the ratios hold on a noisy machine.
#include "CommonsServer.h"
#include "InaturalistServer.h"
#include "PhotoTool.h"
#include "app/Application.h"
#include "app/PhotoViewer.h"
#include "core/catalogue/CatalogueFile.h"
#include "core/catalogue/CatalogueSchema.h"
#include "core/catalogue/Collation.h"
#include "core/catalogue/ResultSet.h"
#include "core/lookup/FamilyBrowser.h"
#include "core/lookup/Lookups.h"
#include "core/lookup/PhotoCounts.h"
#include "core/lookup/SearchHistory.h"
#include "core/photopage/PhotoPage.h"
#include "core/photos/PhotoStore.h"
#include "core/settings/Settings.h"
#include "gui/browser/WebBrowser.h"
#include "gui/support/ProgramContext.h"
#include "gui/windows/LookupWindow.h"
#include "gui/windows/PhotoRunWindow.h"
#include "support/OtherProcesses.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QResource>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineView>
#include <QWindow>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int runs = 7;

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

double timeOnce(const std::function<void()>& work, const std::function<void()>& prepare)
{
    if (prepare)
        prepare();
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Median milliseconds of `work` and of its `floor`, run by turns so that a change in
// the machine's load (or its disk's) falls on both alike. `prepare` is not timed.
std::pair<double, double> timePair(const std::function<void()>& work, const std::function<void()>& floor,
                                   const std::function<void()>& prepareWork = {},
                                   const std::function<void()>& prepareFloor = {})
{
    QList<double> workTimes;
    QList<double> floorTimes;
    for (int i = 0; i < runs; ++i) {
        workTimes << timeOnce(work, prepareWork);
        floorTimes << timeOnce(floor, prepareFloor);
    }
    return {median(workTimes), median(floorTimes)};
}

void waitExposed(QWidget* window)
{
    QElapsedTimer timer;
    timer.start();
    while (!(window->windowHandle() && window->windowHandle()->isExposed()) && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
}

// The main window as the program starts it: catalogue prepared, window shown.
LookupWindow& loadAndShow(Application& application)
{
    QString error;
    if (!application.prepare(&error))
        qFatal("%s", qPrintable(error));
    LookupWindow& form = *application.mainWindow();
    form.show();
    waitExposed(&form);
    return form;
}

template <typename Control = QWidget>
Control* control(const LookupWindow& form, const QString& name)
{
    return form.findChild<Control*>(name, Qt::FindDirectChildrenOnly);
}

// Serves the window until `done()`: the lookups run on a thread of their own, and what
// they find reaches the window through its event loop.
void serveUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Until the lookup under way has listed all it found.
void settle(LookupWindow& form)
{
    serveUntil([&] { return !form.lookups().isWalking(); });
}

int rowCount(const QListView* list)
{
    return list->model()->rowCount();
}

// A bare window of the main window's place and size, shown.
void showBare(QWidget& bare)
{
    bare.setGeometry(171, 254, 268, 261);
    bare.show();
    waitExposed(&bare);
}

QByteArray catalogueBytes()
{
    QFile file(CatalogueFile::resourcePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A bare connection for the floors: the collation the catalogue's columns name, but
// SQLite's own `like`.
struct RawDatabase
{
    sqlite3* db = nullptr;
    ChineseCollator collator;

    explicit RawDatabase(const QString& path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_create_collation_v2(
            db, CatalogueSchema::collationName, SQLITE_UTF8, &collator,
            [](void* c, int al, const void* a, int bl, const void* b) {
                return static_cast<ChineseCollator*>(c)->compareUtf8(static_cast<const char*>(a), al,
                                                                     static_cast<const char*>(b), bl);
            },
            nullptr);
    }
    ~RawDatabase() { sqlite3_close_v2(db); }

    // Steps every row of `sql`, reading the text of `column` (-1: none) into a set.
    qsizetype step(const char* sql, const QByteArray& value = {}, int column = -1)
    {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        if (!value.isNull())
            sqlite3_bind_text(stmt, 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        QSet<QString> seen;
        qsizetype rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            ++rows;
            if (column >= 0)
                seen.insert(
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                                      sqlite3_column_bytes(stmt, column)));
        }
        sqlite3_finalize(stmt);
        return column >= 0 ? seen.size() : rows;
    }

    void exec(const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
};

// The first column of every row of `sql`, as text.
QStringList columnOf(const QString& path, const char* sql)
{
    RawDatabase raw(path);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(raw.db, sql, -1, &stmt, nullptr);
    QStringList values;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return values;
}

QString scalarText(const QString& path, const char* sql)
{
    return columnOf(path, sql).value(0);
}

// Ten copies of every row of `list`, the copies' names and families told apart by
// a number, so names, families and rows all grow tenfold.
bool makeScaledCatalogue(const QString& from, const QString& to)
{
    QFile::remove(to);
    if (!QFile::copy(from, to))
        return false;
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
    RawDatabase raw(to);
    const QByteArray rows = scalarText(to, "select count(*) from list").toUtf8();
    raw.exec("begin");
    for (int k = 1; k < 10; ++k) {
        const QByteArray n = QByteArray::number(k);
        const QByteArray sql = "insert into list select 中文名 || '" + n +
                               "', substr(科名, 1, length(科名) - 1) || '" + n +
                               "科', 照片内容, URL from list where rowid <= " + rows;
        raw.exec(sql.constData());
    }
    // The search forms alike, where the catalogue has them: each copy is found by the
    // same pinyin and Latin name as its original.
    const QByteArray forms = scalarText(to, "select count(*) from search_forms").toUtf8();
    const QByteArray familyForms = scalarText(to, "select count(*) from family_forms").toUtf8();
    for (int k = 1; !forms.isEmpty() && k < 10; ++k) {
        const QByteArray n = QByteArray::number(k);
        const QByteArray sql = "insert into search_forms select 中文名 || '" + n +
                               "', substr(科名, 1, length(科名) - 1) || '" + n +
                               "科', pinyin_forms, latin_forms from search_forms where rowid <= " + forms;
        raw.exec(sql.constData());
        const QByteArray families =
            "insert into family_forms select substr(科名, 1, length(科名) - 1) || '" + n +
            "科', pinyin_forms, latin_forms from family_forms where rowid <= " + familyForms;
        raw.exec(families.constData());
    }
    raw.exec("commit");
    return true;
}

struct Figure
{
    QString name;
    QString catalogue;
    double value;
    double floor;
    QString unit = u"ms"_s;
};

QList<Figure> figures;

void report(const Figure& figure)
{
    figures << figure;
    std::printf("%-26s %-8s %10.2f %10.2f %8.2f\n", figure.name.toUtf8().constData(),
                figure.catalogue.toUtf8().constData(), figure.value, figure.floor,
                figure.floor > 0 ? figure.value / figure.floor : 0.0);
    std::fflush(stdout);
}

// The figure in kB that /proc's `file` gives on its line `field` ("VmHWM:"), in MiB; 0
// when the file or the line is not there.
double procMiB(const QString& file, const QByteArray& field)
{
    QFile status(file);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// Peak resident memory of this process, in MiB.
double peakMemoryMiB()
{
    return procMiB(u"/proc/self/status"_s, "VmHWM:");
}

// The median over runs of the longest gap between two ticks of a timer of this thread
// while `operation` runs to its end.
double windowGap(const std::function<void()>& operation, int times = runs)
{
    QList<double> gaps;
    for (int i = 0; i < times; ++i) {
        QElapsedTimer clock;
        qint64 last = 0;
        qint64 longest = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        ticker.start(1);
        clock.start();
        operation();
        longest = std::max(longest, clock.nsecsElapsed() - last);
        gaps << static_cast<double>(longest) / 1e6;
    }
    return median(gaps);
}

void useCatalogue(Database& catalogue, const QString& path)
{
    QString error;
    if (!catalogue.open(path, Database::OpenMode::ReadWrite, &error))
        qFatal("cannot open %s: %s", qPrintable(path), qPrintable(error));
}

void benchCatalogue(const QString& label, const QString& path, const QString& largest, const QString& most)
{
    Database catalogue;
    useCatalogue(catalogue, path);
    const Settings settings;
    const ProgramContext context(QString(), settings, catalogue);
    LookupWindow form(context);
    form.show();
    waitExposed(&form);
    auto* searchButton = control<QPushButton>(form, u"Command1"_s);
    auto* nameBox = control<QComboBox>(form, u"Cobo"_s);
    auto* familyBox = control<QComboBox>(form, u"cmboKE"_s);
    auto* resultList = control<QListView>(form, u"List"_s);
    std::unique_ptr<ResultSet> pageResults;
    RawDatabase raw(path);

    // Families: the family box entered, its list filled.
    const auto [families, familiesFloor] = timePair(
        [&] {
            searchButton->setFocus();
            form.onFamilyBoxEntered();
            serveUntil([&] { return familyBox->count() > 0; });
        },
        [&] { raw.step("select * from list", {}, 1); });
    report({u"families"_s, label, families, familiesFloor});

    // Search: the list filled and the status set (the history recorded as well).
    auto search = [&](const QString& keyword, bool fuzzy) {
        nameBox->setEnabled(true);
        familyBox->setEnabled(true);
        familyBox->setEditText(u"科名"_s);
        nameBox->setEditText(keyword);
        control<QRadioButton>(form, fuzzy ? u"Opt1"_s : u"Opt2"_s)->setChecked(true);
        form.search();
        settle(form);
    };
    const auto [fuzzy, fuzzyFloor] =
        timePair([&] { search(u"花"_s, true); },
                 [&] { raw.step("select * from list where 中文名 like '%花%' order by 中文名 asc", {}, 0); });
    report({u"search fuzzy 花"_s, label, fuzzy, fuzzyFloor});
    std::printf("    (%s, %d items)\n", control<QLabel>(form, u"lblSta"_s)->text().toUtf8().constData(),
                rowCount(resultList));

    // Export: the plants 花 found, to a CSV file. Its floor reads each plant's checklist
    // row with one prepared statement and writes the lines.
    const QStringList listed = form.lookups().listedNames();
    const QString exported = QDir::temp().filePath(u"verdalis-bench-%1.csv"_s.arg(label));
    form.setSavePathChooser([&](QWidget*, const QString&) { return exported; });
    auto* exportAction = form.findChild<QAction*>(u"ExportList"_s);
    if (!exportAction)
        qFatal("the result list's menu has no export");
    // An export is done when the window says so.
    int exportsDone = 0;
    QObject::connect(&form.lookups(), &Lookups::exported, &form, [&] { ++exportsDone; });
    QObject::connect(&form.lookups(), &Lookups::exportFailed, &form, [&] { ++exportsDone; });
    const auto exportList = [&] {
        const int before = exportsDone;
        exportAction->trigger();
        serveUntil([&] { return exportsDone > before; });
    };
    const auto [exporting, exportingFloor] = timePair(exportList, [&] {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(raw.db,
                           "select latin_name, 科名, family_latin "
                           "from plant_names where 中文名 = ? limit 1",
                           -1, &stmt, nullptr);
        QByteArray text;
        for (const QString& name : std::as_const(listed)) {
            const QByteArray bytes = name.toUtf8();
            sqlite3_bind_text(stmt, 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            text += bytes;
            if (sqlite3_step(stmt) == SQLITE_ROW) {
                for (int column = 0; column < 3; ++column)
                    text +=
                        ',' + QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)));
            }
            text += "\r\n";
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        QFile out(exported + u".floor"_s);
        out.open(QIODevice::WriteOnly);
        out.write(text);
    });
    report({u"export 花 list"_s, label, exporting, exportingFloor});
    std::printf("    (%s)\n", control<QLabel>(form, u"lblSta"_s)->text().toUtf8().constData());
    QFile::remove(exported);
    QFile::remove(QDir::temp().filePath(u"verdalis-bench-%1.来源.txt"_s.arg(label)));
    QFile::remove(exported + u".floor"_s);

    // Which plants have photos, read afresh as at the first plant list after a start or
    // after another program changed the catalogue; later lists ask the catalogue's data
    // version alone.
    const auto [photoCounts, photoCountsFloor] =
        timePair([&] { PhotoCounts().refresh(catalogue); },
                 [&] { raw.step("select 中文名 from list where URL collate binary <> ''", {}, 0); });
    report({u"photo marks: first read"_s, label, photoCounts, photoCountsFloor});
    const auto [exact, exactFloor] =
        timePair([&] { search(u"*花"_s, false); },
                 [&] { raw.step("select * from list where 中文名 like '%花' order by 中文名 asc", {}, 0); });
    report({u"search exact *花"_s, label, exact, exactFloor});

    // Finding a plant by another form of its name: the Chinese search for 菊 against its
    // floor, then pinyin, initials, Latin name and traditional characters, each against
    // that same search for 菊, run by turns with it (their floor column is 菊's time).
    // Each starts from an empty list, as after a search that found nothing: taken by
    // turns, a search would otherwise pay for clearing the other one's list.
    const auto emptyList = [&] { search(u"无此植物"_s, true); };
    const auto [chrysanthemum, chrysanthemumFloor] =
        timePair([&] { search(u"菊"_s, true); },
                 [&] { raw.step("select * from list where 中文名 like '%菊%' order by 中文名 asc", {}, 0); },
                 emptyList);
    report({u"search fuzzy 菊"_s, label, chrysanthemum, chrysanthemumFloor});
    std::printf("    (%s, %d items)\n", control<QLabel>(form, u"lblSta"_s)->text().toUtf8().constData(),
                rowCount(resultList));
    for (const QString& keyword : {u"juhua"_s, u"jh"_s, u"Chrysanthemum"_s, u"銀荊"_s}) {
        const auto [found, chinese] =
            timePair([&] { search(keyword, true); }, [&] { search(u"菊"_s, true); }, emptyList, emptyList);
        report({u"search fuzzy "_s + keyword + u" (/菊)"_s, label, found, chinese});
        search(keyword, true);
        std::printf("    (%s, %d items)\n", control<QLabel>(form, u"lblSta"_s)->text().toUtf8().constData(),
                    rowCount(resultList));
    }

    // Drill-down: the plants of the largest family.
    searchButton->setFocus();
    form.onFamilyBoxEntered();
    serveUntil([&] { return familyBox->count() > 0; });
    const int index = familyBox->findText(largest);
    const auto drillDown = [&] {
        form.onFamilyChosen(index);
        settle(form);
    };
    const auto [drill, drillFloor] = timePair(drillDown, [&] {
        raw.step("select * from list where 科名 = ? order by 中文名 asc", largest.toUtf8(), 0);
    });
    report({u"drill-down "_s + largest, label, drill, drillFloor});
    std::printf("    (%d plants)\n", rowCount(resultList));

    // Page: the photo page text for the plant with the most rows.
    int blocks = 0;
    const auto [page, pageFloor] = timePair(
        [&] {
            QList<PhotoPage::Row> rows;
            QString text;
            PhotoPage::readRows(catalogue, most, &pageResults, &rows);
            PhotoPage::pageText(catalogue, rows, u"https://upload.wikimedia.org/wikipedia/commons/"_s, &text);
            blocks = int(rows.size());
        },
        [&] { raw.step("select * from list where 中文名 = ?", most.toUtf8(), 3); });
    report({u"page "_s + most, label, page, pageFloor});
    std::printf("    (%d rows)\n", blocks);

    // History: 100 new keywords, then the same 100 again.
    int round = 0;
    const auto [history, historyFloor] = timePair(
        [&] {
            ++round;
            const QDateTime now = QDateTime::currentDateTime();
            for (int pass = 0; pass < 2; ++pass) {
                for (int i = 0; i < 100; ++i)
                    SearchHistory::record(catalogue, u"键%1-%2"_s.arg(round).arg(i), now.addSecs(pass));
            }
        },
        [&] {
            ++round;
            for (int i = 0; i < 100; ++i) {
                const QByteArray sql = "insert into 搜索历史 values ('键" + QByteArray::number(round) + "-" +
                                       QByteArray::number(i) + "', '2026-01-01 00:00:00')";
                raw.exec(sql.constData());
            }
            for (int i = 0; i < 100; ++i)
                raw.exec("update 搜索历史 set 时间 = '2026-01-01 00:00:01' where rowid = (select max(rowid) "
                         "from 搜索历史)");
        });
    report({u"history 200 recordings"_s, label, history, historyFloor});

    // Clearing a history of 100,000 short keywords.
    const auto fillHistory = [&] {
        raw.exec(
            "insert into 搜索历史 with recursive n(i) as (select 1 union all select i + 1 from n where i < "
            "100000) select 'k' || i, '2026-01-01 00:00:00' from n");
    };
    const auto [clearing, clearingFloor] =
        timePair([&] { SearchHistory::clear(catalogue); }, [&] { raw.exec("delete from 搜索历史"); },
                 fillHistory, fillHistory);
    report({u"clear 100000 history rows"_s, label, clearing, clearingFloor});

    // First results: from 查询 to the first rows on screen, against the 50 ms a user
    // waits for at most.
    for (const auto& [keyword, fuzzyMode] : {std::pair{u"花"_s, true}, std::pair{u"*花"_s, false},
                                             std::pair{u"juhua"_s, true}, std::pair{u"jh"_s, true}}) {
        QList<double> firsts;
        for (int i = 0; i < runs; ++i) {
            emptyList();
            nameBox->setEditText(keyword);
            control<QRadioButton>(form, fuzzyMode ? u"Opt1"_s : u"Opt2"_s)->setChecked(true);
            QElapsedTimer timer;
            timer.start();
            form.search();
            serveUntil([&] { return rowCount(resultList) > 0 || !form.lookups().isWalking(); });
            firsts << static_cast<double>(timer.nsecsElapsed()) / 1e6;
            settle(form);
        }
        report({u"first results: "_s + keyword, label, median(firsts), 50});
    }

    // Window gap: the longest the window's thread goes without running its timer while
    // an operation runs, against the 16 ms of a frame.
    report({u"window gap: family list"_s, label, windowGap([&] {
                searchButton->setFocus();
                form.onFamilyBoxEntered();
                serveUntil([&] { return familyBox->count() > 0; });
            }),
            16});
    report({u"window gap: search"_s, label, windowGap([&] { search(u"花"_s, true); }), 16});
    report({u"window gap: drill-down"_s, label, windowGap(drillDown), 16});
    search(u"花"_s, true);
    report({u"window gap: export"_s, label, windowGap(exportList), 16});
    QFile::remove(exported);
    QFile::remove(QDir::temp().filePath(u"verdalis-bench-%1.来源.txt"_s.arg(label)));
}

void benchStart(QTemporaryDir& scratch)
{
    const QByteArray bytes = catalogueBytes();
    int run = 0;
    QString dataHome;
    const auto [start, floor] = timePair(
        [&] {
            Application application;
            loadAndShow(application);
        },
        [&] {
            QWidget bare;
            showBare(bare);
            QFile copy(dataHome + u"/copy.dat"_s);
            copy.open(QIODevice::WriteOnly);
            copy.write(bytes);
        },
        [&] {
            dataHome = scratch.filePath(u"start-%1"_s.arg(++run));
            qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
        },
        [&] {
            dataHome = scratch.filePath(u"floor-%1"_s.arg(++run));
            QDir().mkpath(dataHome);
        });
    report({u"start"_s, u"bundled"_s, start, floor});
}

// A later start: the catalogue at `path` is there already and is checked and opened.
// Its floor opens the same file bare and reads its schema.
void benchLaterStart(QTemporaryDir& scratch, const QString& label, const QString& path)
{
    const QString dataHome = scratch.filePath(u"later-"_s + label);
    const QString directory = dataHome + u"/Verdalis/Verdalis"_s;
    QDir().mkpath(directory);
    QFile::remove(directory + u"/db.dat"_s);
    QFile::copy(path, directory + u"/db.dat"_s);
    const auto [start, floor] = timePair(
        [&] {
            Application application;
            loadAndShow(application);
        },
        [&] {
            QWidget bare;
            showBare(bare);
            RawDatabase raw(directory + u"/db.dat"_s);
            raw.exec("select count(*) from sqlite_schema");
        },
        [&] { qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome)); });
    report({u"later start"_s, label, start, floor});
}

// Window gap of the start-up upgrade: a live catalogue one edition behind the bundled
// one, the window shown, then the longest gap of its thread's timer until the upgrade
// is done.
void benchUpgrade(QTemporaryDir& scratch, const QString& label, const QString& path)
{
    const QString dataHome = scratch.filePath(u"upgrade-"_s + label);
    const QString directory = dataHome + u"/Verdalis/Verdalis"_s;
    QDir().mkpath(directory);
    const QString live = directory + u"/db.dat"_s;
    const QByteArray edition = scalarText(path, "PRAGMA user_version").toUtf8();
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    QList<double> gaps;
    for (int i = 0; i < runs; ++i) {
        QFile::remove(live);
        QFile::copy(path, live);
        QFile::setPermissions(live, QFile::ReadOwner | QFile::WriteOwner);
        {
            RawDatabase raw(live);
            const QByteArray older = "PRAGMA user_version = " + QByteArray::number(edition.toInt() - 1);
            raw.exec(older.constData());
        }
        Application application;
        LookupWindow& form = loadAndShow(application);
        gaps << windowGap([&] { serveUntil([&] { return !form.lookups().isHeld(); }); }, 1);
    }
    report({u"window gap: upgrade"_s, label, median(gaps), 16});
}

// One measurement of memory, in a process of its own so that peaks do not mix.
int memoryProbe(const QString& what)
{
    QTemporaryDir scratch;
    qputenv("XDG_DATA_HOME", QFile::encodeName(scratch.path()));
    if (what == u"bare-window"_s) {
        QWidget bare;
        showBare(bare);
    } else if (what == u"bare-webview"_s) {
        QWebEngineView view;
        view.resize(600, 700);
        view.show();
        view.setUrl(QUrl(u"about:blank"_s));
        waitExposed(&view);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    } else {
        // A page opens in the photo viewer, as the program's own do: this process's
        // peak is the main process's.
        StartOptions options;
        options.viewerProgram = QStringLiteral(VERDALIS_EXECUTABLE);
        Application application(options);
        LookupWindow& form = loadAndShow(application);
        if (what != u"start"_s) {
            control(form, u"Command1"_s)->setFocus();
            form.onFamilyBoxEntered();
            serveUntil([&] { return control<QComboBox>(form, u"cmboKE"_s)->count() > 0; });
        }
        if (what == u"photo-window"_s) {
            form.onFamilyChosen(control<QComboBox>(form, u"cmboKE"_s)->findText(u"菊科"_s));
            settle(form);
            auto* list = control<QListView>(form, u"List"_s);
            list->setCurrentIndex(list->model()->index(0, 0));
            form.onResultClicked();
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 3000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    }
    std::printf("%.1f\n", peakMemoryMiB());
    return 0;
}

// Proportional set size of process `pid` (its share of what it shares), in MiB; 0 when
// it is gone.
double pssMiB(qint64 pid)
{
    return procMiB(u"/proc/%1/smaps_rollup"_s.arg(pid), "Pss:");
}

// This process and every process it started, and those they started (the photo viewer,
// the web engine's), as /proc lists them.
QList<qint64> programProcesses()
{
    QList<qint64> processes{QCoreApplication::applicationPid()};
    for (qsizetype i = 0; i < processes.size(); ++i)
        processes.append(OtherProcesses::childrenOf(processes.at(i)).keys());
    return processes;
}

void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Photo pages' memory: the program's processes together (PSS: the program's own, its
// photo viewer and the web engine's processes under it) and the program's own process,
// at start, with one page, with five, and after closing them. The pages open as a click
// opens them, in the real photo viewer (the verdalis executable), and close as a user
// closes them, by Esc.
int photoWindowsProbe(const QString& plant)
{
    QTemporaryDir scratch;
    qputenv("XDG_DATA_HOME", QFile::encodeName(scratch.path()));
    StartOptions options;
    options.viewerProgram = QStringLiteral(VERDALIS_EXECUTABLE);
    Application application(options);
    LookupWindow& form = loadAndShow(application);
    PhotoViewer& viewer = *application.photoViewer();
    int shown = 0;
    QObject::connect(&viewer, &PhotoViewer::pageShown, [&shown] { ++shown; });
    const auto measure = [&shown](const char* what, int pages) {
        // Every page filled, then time for its photos and the engine to come to rest.
        QElapsedTimer filling;
        filling.start();
        while (shown < pages && filling.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (shown < pages)
            std::fprintf(stderr, "%s: %d of %d pages shown\n", what, shown, pages);
        settle(8000);
        double total = 0;
        const QList<qint64> processes = programProcesses();
        for (const qint64 pid : processes)
            total += pssMiB(pid);
        std::printf("%s\t%.1f\t%.1f\t%.1f\t%.1f\t%lld\n", what, total,
                    pssMiB(QCoreApplication::applicationPid()), procMiB(u"/proc/self/status"_s, "VmRSS:"),
                    procMiB(u"/proc/self/status"_s, "RssAnon:"), static_cast<long long>(processes.size()));
        std::fflush(stdout);
    };
    measure("start", 0);
    // As a click on the listed plant opens its page.
    const auto open = [&form, &plant] {
        form.showResults({plant}, LookupWindow::ListContent::Plants);
        auto* list = control<QListView>(form, u"List"_s);
        list->setCurrentIndex(list->model()->index(0, 0));
        form.onResultClicked();
    };
    open();
    measure("1 photo window", 1);
    for (int i = 0; i < 4; ++i)
        open();
    measure("5 photo windows", 5);
    const qint64 pid = viewer.processId();
    for (const QString& window : OtherProcesses::shownWindows(pid))
        OtherProcesses::pressEscape(window);
    QElapsedTimer closing;
    closing.start();
    while (viewer.processId() != 0 && closing.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (viewer.processId() != 0)
        std::fprintf(stderr, "the photo viewer is still running\n");
    measure("after closing them", 0);
    return 0;
}

double memoryOf(const QString& what)
{
    QProcess probe;
    probe.start(QCoreApplication::applicationFilePath(), {u"--memory"_s, what});
    probe.waitForFinished(60000);
    return probe.readAllStandardOutput().trimmed().toDouble();
}

// Photos for the store figures: `count` photos, each at an address of its own, all of
// plant `names`' first name or spread over all of them in turn.
QList<IncomingPhoto> incomingPhotos(const QStringList& names, int count, bool onePlant)
{
    QList<IncomingPhoto> photos;
    photos.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString name = onePlant ? names.first() : names.at(i % names.size());
        photos.append({{name},
                       u"https://bench.example/%1.jpg"_s.arg(i),
                       QString(),
                       u"cc-by"_s,
                       u"bench"_s,
                       u"iNaturalist"_s,
                       QString()});
    }
    return photos;
}

// Storing photos (verdalis-photos import): many photos of one plant cost what as many
// spread over plants do; the write lock is held only while the prepared photos are
// written; and a large iNaturalist export goes in whole, through the tool itself.
void benchStore(QTemporaryDir& scratch, const QString& bundled)
{
    const QString path = scratch.filePath(u"store.dat"_s);
    const auto freshCopy = [&] {
        QFile::remove(path);
        QFile::copy(bundled, path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    };
    const QStringList names =
        columnOf(bundled, "select distinct 中文名 from list where URL = '' limit 10000");
    QString error;
    const auto store = [&](const QList<IncomingPhoto>& photos) {
        Database db;
        useCatalogue(db, path);
        PhotoStore photoStore(db);
        StoreReport stored;
        if (!photoStore.open(PhotoStore::Use::Write, &error) || !photoStore.add(photos, &stored, &error) ||
            stored.added != photos.size())
            qFatal("cannot store the photos: %s", qPrintable(error));
    };
    const QList<IncomingPhoto> onePlant = incomingPhotos(names, 10000, true);
    const QList<IncomingPhoto> spread = incomingPhotos(names, 10000, false);
    const auto [one, many] = timePair([&] { store(onePlant); }, [&] { store(spread); }, freshCopy, freshCopy);
    report({u"store 10000 photos, 1 plant (/spread)"_s, u"bundled"_s, one, many});

    // The write lock: held from BEGIN IMMEDIATE to COMMIT, that is for write(). Its
    // floor writes the same rows with the bare C API in one transaction.
    Database db;
    std::unique_ptr<PhotoStore> photoStore;
    PhotoStore::Prepared prepared;
    const auto [locked, lockedFloor] = timePair(
        [&] {
            if (!photoStore->write(&prepared, nullptr, &error))
                qFatal("cannot write the photos: %s", qPrintable(error));
        },
        [&] {
            RawDatabase raw(path);
            raw.exec("begin immediate");
            sqlite3_stmt* list = nullptr;
            sqlite3_stmt* sources = nullptr;
            sqlite3_prepare_v2(raw.db, "insert into list (中文名, 科名, 照片内容, URL) values (?, '', '', ?)",
                               -1, &list, nullptr);
            sqlite3_prepare_v2(
                raw.db,
                "insert into photo_sources (URL, base_address, licence, author, source, latin_name, "
                "source_page) values (?, '', 'cc-by', 'bench', 'iNaturalist', '', '')",
                -1, &sources, nullptr);
            for (const IncomingPhoto& photo : std::as_const(spread)) {
                const QByteArray name = photo.names.first().toUtf8();
                const QByteArray address = photo.address.toUtf8();
                sqlite3_bind_text(list, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(list, 2, address.constData(), int(address.size()), SQLITE_TRANSIENT);
                sqlite3_step(list);
                sqlite3_reset(list);
                sqlite3_bind_text(sources, 1, address.constData(), int(address.size()), SQLITE_TRANSIENT);
                sqlite3_step(sources);
                sqlite3_reset(sources);
            }
            sqlite3_finalize(list);
            sqlite3_finalize(sources);
            raw.exec("commit");
        },
        [&] {
            photoStore.reset();
            db.close();
            freshCopy();
            useCatalogue(db, path);
            photoStore = std::make_unique<PhotoStore>(db);
            if (!photoStore->open(PhotoStore::Use::Write, &error) ||
                !photoStore->prepare(spread, &prepared, &error))
                qFatal("cannot prepare the photos: %s", qPrintable(error));
        },
        [&] {
            photoStore.reset();
            db.close();
            freshCopy();
        });
    report({u"write lock, 10000 photos"_s, u"bundled"_s, locked, lockedFloor});
    photoStore.reset();
    db.close();

    // 300,000 rows of an iNaturalist export, named by the checklist's Latin names, put
    // in by the photo tool as a user runs it; once, against the time allowed.
    const QStringList latinNames = columnOf(
        bundled, "select latin_name from plant_names where latin_name <> '' and 中文名 <> '' limit 20000");
    const QString csv = scratch.filePath(u"inaturalist.csv"_s);
    {
        QFile out(csv);
        out.open(QIODevice::WriteOnly);
        out.write("id,scientific_name,image_url,license,user_login,url\n");
        for (int i = 0; i < 300000; ++i) {
            out.write(
                u"%1,%2,https://bench.example/inat/%1.jpg,cc-by,bench,https://bench.example/o/%1\n"_s.arg(i)
                    .arg(latinNames.at(i % latinNames.size()))
                    .toUtf8());
        }
    }
    freshCopy();
    std::FILE* quiet = std::fopen("/dev/null", "w");
    QElapsedTimer timer;
    timer.start();
    const int status =
        PhotoTool(quiet, quiet, false).run({u"import"_s, u"--catalogue"_s, path, u"--inat-csv"_s, csv});
    const double importMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    std::fclose(quiet);
    if (status != PhotoTool::Done)
        qFatal("the import of %s failed", qPrintable(csv));
    report({u"import 300000 iNat rows"_s, u"bundled"_s, importMs, 60000});
    std::printf(
        "    (%s photos in the list)\n",
        qPrintable(scalarText(path, "select count(*) from list where URL like 'https://bench.example/%'")));
    QFile::remove(csv);
    QFile::remove(path);
}

// A fetch run for 50 listed plants, from the run window as a user starts it, against
// local servers in the shapes of iNaturalist (a taxon for each name, two photos a
// taxon) and Wikimedia Commons (a category of three files for each name, asked for the
// third photo), the window pointed at them by its settings: the requests each gets, the
// photos stored, and the longest gap of the window's thread meanwhile. Once: a run
// notes the plants it asked about.
void benchPhotoFetch(QTemporaryDir& scratch, const QString& bundled)
{
    const QString path = scratch.filePath(u"fetch.dat"_s);
    QFile::remove(path);
    QFile::copy(bundled, path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    // Every Latin name of 50 plant names (a name may stand for more than one plant), in
    // the order a fetch run asks them.
    const QStringList rows = columnOf(
        bundled,
        "select 中文名 || char(9) || latin_name from plant_names where latin_name <> '' and 中文名 in "
        "(select 中文名 from plant_names where latin_name <> '' and 中文名 <> '' group by 中文名 "
        "limit 50) order by rowid");
    InaturalistServer server;
    CommonsServer commons;
    if (!server.listen() || !commons.listen())
        qFatal("the local servers do not listen");
    QStringList names;
    QList<std::pair<QByteArray, QByteArray>> taxa; // id, its details
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString name = rows.at(i).section(u'\t', 0, 0);
        const QString latin = rows.at(i).section(u'\t', 1).simplified();
        if (!names.contains(name))
            names << name;
        const QByteArray id = QByteArray::number(1000 + i);
        server.json("/v1/taxa?q=" + latin.toUtf8() + "&rank=species,variety,subspecies",
                    "{\"total_results\":1,\"results\":[{\"id\":" + id + ",\"name\":\"" + latin.toUtf8() +
                        "\",\"is_active\":true}]}");
        commons.category(latin, {CommonsServer::categoryPage(1, 3, true, u"Bench_%1_"_s.arg(i))});
        QByteArray photos;
        for (int photo = 0; photo < 2; ++photo) {
            const QByteArray photoId = id + QByteArray::number(photo);
            photos += QByteArray(photo > 0 ? "," : "") + "{\"photo\":{\"id\":" + photoId +
                      ",\"license_code\":\"cc-by\",\"attribution\":\"(c) Bench, some rights reserved\","
                      "\"medium_url\":\"" +
                      server.address(u"/photos/"_s).toUtf8() + photoId + "/medium.jpg\"}}";
        }
        taxa << std::pair{id, "{\"id\":" + id + ",\"taxon_photos\":[" + photos + "]}"};
    }
    // The details come 30 taxa to a request, in the order the plants were found.
    for (qsizetype first = 0; first < taxa.size(); first += 30) {
        QByteArrayList ids;
        QByteArrayList results;
        for (qsizetype i = first; i < std::min<qsizetype>(first + 30, taxa.size()); ++i) {
            ids << taxa.at(i).first;
            results << taxa.at(i).second;
        }
        server.json("/v1/taxa/" + ids.join(','), "{\"total_results\":" + QByteArray::number(ids.size()) +
                                                     ",\"results\":[" + results.join(',') + "]}");
    }

    Database catalogue;
    useCatalogue(catalogue, path);
    const QString settingsFile = scratch.filePath(u"fetch.ini"_s);
    QFile ini(settingsFile);
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        ini.write(u"[photos]\ninaturalist_api=%1\ncommons_api=%2\n"_s
                      .arg(server.api().toString(), commons.api().toString())
                      .toUtf8()) < 0)
        qFatal("the bench's settings cannot be written");
    ini.close();
    const Settings settings(settingsFile);
    const ProgramContext context(scratch.path(), settings, catalogue);
    PhotoRunWindow window(PhotoRunWindow::Kind::Fetch, context, names);
    window.show();
    waitExposed(&window);
    auto* start = window.findChild<QPushButton*>(u"StartButton"_s);
    serveUntil([&] { return start->isEnabled(); });
    QElapsedTimer running;
    const double gap = windowGap(
        [&] {
            running.start();
            start->click();
            serveUntil([&] { return !window.isRunning(); });
        },
        1);
    // The same time with the window idle: what the machine's load alone makes of it.
    const qint64 runMs = running.elapsed();
    const double idleGap = windowGap(
        [&] {
            QElapsedTimer idle;
            idle.start();
            serveUntil([&] { return idle.elapsed() >= runMs; });
        },
        1);
    const int stored =
        scalarText(path, "select count(*) from list where URL like 'http://127.0.0.1:%'").toInt();
    const int storedFromCommons = scalarText(path, "select count(*) from list where URL like '%/Bench!_%' "
                                                   "escape '!'")
                                      .toInt();
    // Their floors: a search for each plant and their details 30 to a request; a
    // category for each plant.
    report({u"photo fetch: iNat reqs"_s, u"bundled"_s, double(server.requests()),
            static_cast<double>(rows.size() + (rows.size() + 29) / 30), u""_s});
    report({u"photo fetch: Commons reqs"_s, u"bundled"_s, double(commons.server().requests()),
            static_cast<double>(rows.size()), u""_s});
    report({u"photo fetch: photos stored"_s, u"bundled"_s, double(stored + storedFromCommons),
            3.0 * static_cast<double>(rows.size()), u""_s});
    report({u"window gap: photo fetch"_s, u"bundled"_s, gap, 16});
    std::printf("    (the run took %lld ms; the idle window's gap over as long: %.2f ms)\n",
                static_cast<long long>(runMs), idleGap);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication::setOrganizationName(u"Verdalis"_s);
    QApplication::setApplicationName(u"Verdalis"_s);
    WebBrowser::prepareApplication();
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args.at(1) == u"--memory"_s)
        return memoryProbe(args.at(2));
    if (args.size() == 3 && args.at(1) == u"--photo-windows"_s)
        return photoWindowsProbe(args.at(2));

    if (args.contains(u"--help"_s)) {
        std::printf("%s",
                    "verdalis-bench [--store | --fetch] [--only PART]...\n"
                    "  Times the program's work on the bundled catalogue and on one ten times its size\n"
                    "  (x10), each figure beside its floor, then memory. Run it under an X server\n"
                    "  (scripts/bench.sh starts one).\n"
                    "  --store       the photo store's figures alone\n"
                    "  --fetch       a 50-plant photo fetch from the window, alone\n"
                    "  --only PART   only these parts, given once each: start, upgrade, bundled, x10,\n"
                    "                store, fetch, memory (bundled and x10: the lookups' figures)\n");
        return 0;
    }
    QStringList parts;
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == u"--only"_s)
            parts << args.at(i + 1);
    }
    const auto wanted = [&parts](const QString& part) { return parts.isEmpty() || parts.contains(part); };

    QTemporaryDir scratch;
    qputenv("XDG_DATA_HOME", QFile::encodeName(scratch.filePath(u"data"_s)));
    std::printf("%-26s %-8s %10s %10s %8s\n", "figure", "catalog", "median ms", "floor ms", "ratio");

    // The bundled catalogue as a user's first start writes it, and ten times that.
    const QString bundled = scratch.filePath(u"bundled.dat"_s);
    {
        QFile out(bundled);
        out.open(QIODevice::WriteOnly);
        out.write(catalogueBytes());
    }
    // The store's figures alone: verdalis-bench --store.
    if (args.contains(u"--store"_s)) {
        benchStore(scratch, bundled);
        return 0;
    }
    // The photo fetch's figures alone: verdalis-bench --fetch.
    if (args.contains(u"--fetch"_s)) {
        benchPhotoFetch(scratch, bundled);
        return 0;
    }
    if (wanted(u"start"_s))
        benchStart(scratch);
    const QString scaled = scratch.filePath(u"scaled.dat"_s);
    if (!makeScaledCatalogue(bundled, scaled))
        qFatal("cannot make the scaled catalogue");
    // The same family and plant on both: the largest and the one with most photos.
    const QString largest =
        scalarText(bundled, "select 科名 from list group by 科名 order by count(*) desc limit 1");
    const QString most =
        scalarText(bundled, "select 中文名 from list group by 中文名 order by count(*) desc limit 1");
    if (wanted(u"start"_s)) {
        benchLaterStart(scratch, u"bundled"_s, bundled);
        benchLaterStart(scratch, u"x10"_s, scaled);
    }
    if (wanted(u"upgrade"_s)) {
        benchUpgrade(scratch, u"bundled"_s, bundled);
        benchUpgrade(scratch, u"x10"_s, scaled);
    }
    if (wanted(u"bundled"_s))
        benchCatalogue(u"bundled"_s, bundled, largest, most);
    if (wanted(u"x10"_s))
        benchCatalogue(u"x10"_s, scaled, largest, most);
    if (wanted(u"store"_s))
        benchStore(scratch, bundled);
    if (wanted(u"fetch"_s))
        benchPhotoFetch(scratch, bundled);

    // The floor's own growth beside ours: what the machine does with a file ten times
    // the size (caches, page reads) shows in both.
    std::printf("\n%-26s %10s %10s %8s %12s\n", "growth (x10 / bundled)", "bundled", "x10", "ratio",
                "floor ratio");
    for (const Figure& big : std::as_const(figures)) {
        if (big.catalogue != u"x10"_s)
            continue;
        for (const Figure& small : std::as_const(figures)) {
            if (small.catalogue == u"bundled"_s && small.name == big.name)
                std::printf("%-26s %10.2f %10.2f %8.2f %12.2f\n", small.name.toUtf8().constData(),
                            small.value, big.value, small.value > 0 ? big.value / small.value : 0.0,
                            small.floor > 0 ? big.floor / small.floor : 0.0);
        }
    }

    if (!wanted(u"memory"_s))
        return 0;
    std::printf("\n%-26s %10s %10s %8s\n", "memory (peak MiB)", "value", "floor", "ratio");
    const double bare = memoryOf(u"bare-window"_s);
    const double webview = memoryOf(u"bare-webview"_s);
    for (const auto& [what, floor] : {std::pair{u"start"_s, bare}, std::pair{u"families"_s, bare},
                                      std::pair{u"photo-window"_s, webview}}) {
        const double value = memoryOf(what);
        std::printf("%-26s %10.1f %10.1f %8.2f\n", what.toUtf8().constData(), value, floor,
                    floor > 0 ? value / floor : 0.0);
    }

    // Photo pages: the program's processes together and its own process, one run. The
    // limits: five pages at most 1.6 times one (PSS of them all), and the program's own
    // process after closing them at most 1.15 times its size at start (resident: unlike
    // PSS, it does not shift with what other programs share of the same libraries). Its
    // anonymous part (heap, stacks, the engine's state) is printed beside it: the rest of
    // what stays resident is the web engine's code, mapped in by the first page.
    std::printf("\n%-26s %10s %10s %10s %10s %9s\n", "memory (MiB)", "all PSS", "own PSS", "own RSS",
                "own anon", "processes");
    QProcess pages;
    pages.start(QCoreApplication::applicationFilePath(), {u"--photo-windows"_s, most});
    pages.waitForFinished(300000);
    QHash<QString, QList<double>> lines;
    for (const QByteArray& line : pages.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 6)
            continue;
        QList<double> values;
        for (qsizetype i = 1; i < 5; ++i)
            values << fields.at(i).toDouble();
        lines.insert(QString::fromUtf8(fields.at(0)), values);
        std::printf("%-26s %10.1f %10.1f %10.1f %10.1f %9d\n", fields.at(0).constData(), values.at(0),
                    values.at(1), values.at(2), values.at(3), fields.at(5).toInt());
    }
    const auto ratio = [&lines](const QString& of, const QString& to, int column) {
        const double base = lines.value(to).value(column);
        return base > 0 ? lines.value(of).value(column) / base : 0.0;
    };
    std::printf("%-26s %10.2f %32s (at most 1.60)\n", "5 windows / 1 window",
                ratio(u"5 photo windows"_s, u"1 photo window"_s, 0), "");
    std::printf("%-26s %21s %10.2f %10.2f (at most 1.15)\n", "after closing / start", "",
                ratio(u"after closing them"_s, u"start"_s, 2), ratio(u"after closing them"_s, u"start"_s, 3));
    return 0;
}
