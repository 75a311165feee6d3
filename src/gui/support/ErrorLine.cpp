// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ErrorLine.h"

#include <QString>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

void printErrorLine(const QString& message)
{
    QString line = message;
    // Each newline becomes a space, so a message of several lines still reaches the standard error
    // stream as one line.
    line.replace(u'\n', u' ');
    std::fprintf(stderr, "verdalis: %s\n", line.toUtf8().constData());
    std::fflush(stderr);
}
