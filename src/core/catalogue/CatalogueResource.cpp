// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// CatalogueFile::resourcePath() on its own: the object that names the bundled
// catalogue's bytes, so that only programs calling it link them (tens of megabytes).
#include "CatalogueFile.h"

#include <QResource>

using namespace Qt::Literals::StringLiterals;

// The bytes of the catalogue's resource file (rcc --binary), placed by
// resources/catalogue_resource.S of the library verdalis_catalogue_resource.
extern "C" const unsigned char verdalis_catalogue_resource[];

QString CatalogueFile::resourcePath()
{
    // Registered at the first call; the registration stays for the process.
    static const bool registered = QResource::registerResource(verdalis_catalogue_resource);
    Q_UNUSED(registered);
    return u":/DAT/102"_s;
}
