// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QString>

// The error style of the whole program: a function that can fail returns bool and,
// when the caller asks for it, says why in `*error`.
//
//     if (!thing.open(path, &error)) ...
//
// `fail` fills in the reason and gives the false to return in one statement.
inline bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}
