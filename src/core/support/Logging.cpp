// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "Logging.h"

Q_LOGGING_CATEGORY(lcCatalogue, "verdalis.catalogue")
Q_LOGGING_CATEGORY(lcLookup, "verdalis.lookup")
Q_LOGGING_CATEGORY(lcPhotos, "verdalis.photos")
