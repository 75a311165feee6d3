// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

class Database;
class QCommandLineOption;
class QCommandLineParser;
class PhotoStore;
struct CreditsSummary;
struct DownloadSummary;
struct FetchSummary;
struct StoreReport;

// verdalis-photos: its commands over a catalogue file, the user's live one unless
// --catalogue names another.
//
//     import --folder DIR | --dwca PATH | --inat-csv FILE
//     fetch --from inaturalist|commons|all   photos of the catalogue's plants
//     credits --from commons        authors of the Commons photos that name none
//     download                      copies of the photos, for use offline
//     status                        what the catalogue holds in photos
//     remove --source NAME | --address URL   photos the user brought in
class PhotoTool final
{
public:
    enum ExitCode
    {
        Done = 0,
        Failed = 1,
        Usage = 2,
        // No network, or the service cannot be reached.
        Unreachable = 3
    };

    // `terminal`: whether standard error is a terminal, where a long run shows its
    // progress line.
    PhotoTool(std::FILE* out, std::FILE* err, bool terminal);

    // Where `remove` reads the user's answer before it takes photos out: a terminal's
    // input. Without one (the default) it asks nothing and wants --yes.
    void setAnswers(std::FILE* in) { m_answers = in; }

    // `arguments` without the program's name.
    int run(const QStringList& arguments);

    // The file beside the catalogue that lists the names an import could not match.
    static QString unmatchedListPath(const QString& cataloguePath);

private:
    int runImport(const QStringList& arguments);
    int runFetch(const QStringList& arguments);
    // Says how a fetch run went; the status to exit with.
    int reportFetch(const FetchSummary& summary);
    // Runs a fetch or credits run in the event loop to its end, with a progress line
    // (`note` counts what it found so far), and reports its summary; the status to
    // exit with.
    template <typename Run, typename Summary>
    int runToTheEnd(Run& run, const QString& unit, const QString& note,
                    int (PhotoTool::*report)(const Summary&));
    int runCredits(const QStringList& arguments);
    int reportCredits(const CreditsSummary& summary);
    int runDownload(const QStringList& arguments);
    // Says how a download run went; the status to exit with.
    int reportDownload(const DownloadSummary& summary);
    int runStatus(const QStringList& arguments);
    int runRemove(const QStringList& arguments);

    // Reads a command's options. With --help, or options that do not parse, says so and
    // gives the status to exit with.
    std::optional<int> begin(QCommandLineParser& parser, const QCommandLineOption& help,
                             const QStringList& arguments, const QString& command);
    // The catalogue at `path` (empty: the live one), opened and checked.
    bool openCatalogue(const QString& path, Database* db, QString* error);
    // Writes (or, with none, removes) the list of unmatched names, and says so.
    void reportUnmatched(const QString& cataloguePath, const QStringList& names, int photos);
    void printStored(const StoreReport& report);

    // Asks `question` on the terminal; true for a yes.
    bool confirmed(const QString& question);

    void print(const QString& line);
    void printError(const QString& line);

    std::FILE* m_out;
    std::FILE* m_err;
    bool m_terminal;
    std::FILE* m_answers = nullptr;
};
