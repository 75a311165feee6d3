// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QString>

// Builds a catalogue file from text data: the checklist of plant names, the table
// of photos and the history rows a new catalogue starts with (all TSV, UTF-8).
struct CatalogueSources
{
    QString checklistPath;
    QString photosPath;
    QString historyPath;
};

struct CatalogueBuildReport
{
    int listRows = 0;
    int photoRows = 0;
    int plantNames = 0;
    int families = 0;
    int historyRows = 0;
};

// Writes a new catalogue file at `outputPath` (replacing any file there only once the
// new one is complete). Returns false with a readable error on bad input.
bool buildCatalogue(const CatalogueSources& sources, const QString& outputPath, CatalogueBuildReport* report,
                    QString* error);
