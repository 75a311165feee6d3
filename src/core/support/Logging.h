// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QLoggingCategory>

// What the program notes for whoever runs it from a terminal: failures the window
// shows only through what it lists, and steps of start-up. Turn a category's
// messages off or on with QT_LOGGING_RULES, e.g. "verdalis.lookup.warning=false".
Q_DECLARE_LOGGING_CATEGORY(lcCatalogue)
Q_DECLARE_LOGGING_CATEGORY(lcLookup)
Q_DECLARE_LOGGING_CATEGORY(lcPhotos)
