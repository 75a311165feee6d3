// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// verdalis-mkcatalogue: builds a catalogue file from a checklist of plant names,
// tables of photos and the search history a new catalogue starts with.

#include "core/catalogue/CatalogueBuilder.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// The text goes out in the local 8-bit encoding with a newline after it; nothing is flushed here.
void printLine(FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"verdalis-mkcatalogue"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Builds a catalogue file from UTF-8 TSV data: the plant checklist, the photos of those "
        u"plants and the search history the catalogue starts with."_s);
    parser.addHelpOption();
    const QCommandLineOption checklist(u"checklist"_s, u"Checklist of plant names (TSV)."_s, u"file"_s);
    const QCommandLineOption photos(u"photos"_s, u"Photos, one row per photo (TSV)."_s, u"file"_s);
    const QCommandLineOption inatPhotos(
        u"inat-photos"_s, u"More photos, named by Latin name, from iNaturalist (TSV; optional)."_s,
        u"file"_s);
    const QCommandLineOption history(u"history"_s, u"Starting search history (TSV)."_s, u"file"_s);
    const QCommandLineOption output(u"output"_s, u"Catalogue file to write (replaced when complete)."_s,
                                    u"file"_s);
    const QCommandLineOption edition(
        u"edition"_s, u"The catalogue's edition, a whole number raised whenever its data changes."_s,
        u"number"_s, u"0"_s);
    const QCommandLineOption bundled(
        u"bundled"_s,
        u"Marks the file as the catalogue the program carries. Only such a file (and the live copies "
        u"the program writes from it) takes in a newer bundled edition at start; a catalogue built "
        u"without it is left as it is."_s);
    parser.addOptions({checklist, photos, inatPhotos, history, output, edition, bundled});
    // process shows --help itself and ends the program with an error on an unknown option.
    parser.process(app);

    if (!parser.positionalArguments().isEmpty()) {
        printLine(stderr, u"Unexpected argument: %1"_s.arg(parser.positionalArguments().constFirst()));
        return 1;
    }
    // --inat-photos may be left out and --edition defaults to 0, so only these four must be given;
    // an empty value counts as missing.
    for (const QCommandLineOption& option : {checklist, photos, history, output}) {
        if (parser.value(option).isEmpty()) {
            printLine(stderr, u"Missing --%1 <file>; see --help."_s.arg(option.names().constFirst()));
            return 1;
        }
    }

    bool isNumber = false;
    // toInt fails on text and on numbers beyond int, and a negative number is refused as well, so
    // "abc" and "-1" both end with exit code 1.
    const int editionNumber = parser.value(edition).toInt(&isNumber);
    if (!isNumber || editionNumber < 0) {
        printLine(stderr, u"--edition takes a whole number, not \"%1\""_s.arg(parser.value(edition)));
        return 1;
    }
    // The values are braced in the order CatalogueSources declares its members: the optional
    // iNaturalist file comes after the history, and swapping them would pass one path as the
    // other.
    const CatalogueSources sources{parser.value(checklist),  parser.value(photos), parser.value(history),
                                   parser.value(inatPhotos), editionNumber,        parser.isSet(bundled)};
    const QString outputPath = parser.value(output);
    CatalogueBuildReport report;
    QString error;
    // The timer starts just before the build, so the time printed covers the build alone, not
    // option parsing.
    QElapsedTimer timer;
    timer.start();
    // On failure only the error goes out, on stderr with the program's name, and nothing is
    // printed on stdout.
    if (!buildCatalogue(sources, outputPath, &report, &error)) {
        printLine(stderr, u"verdalis-mkcatalogue: %1"_s.arg(error));
        return 1;
    }
    // Each chained arg fills the lowest marker still left, so %1 to %9 take the values in the
    // order listed.
    printLine(stdout,
              u"%1: %2 rows, %3 photos, %4 plant names, %5 families, %6 history rows; %7 photo "
              u"rows without a Chinese name and %8 with a repeated address left out (%9 ms)"_s.arg(outputPath)
                  .arg(report.listRows)
                  .arg(report.photoRows)
                  .arg(report.plantNames)
                  .arg(report.families)
                  .arg(report.historyRows)
                  .arg(report.skippedPhotos)
                  .arg(report.duplicatePhotos)
                  .arg(timer.elapsed()));
    // Exit code 0 only after a complete build; every failure above returns 1.
    return 0;
}
