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

namespace {

// From the first call to the process's end, as rcc's own sources register theirs: what
// the registration holds goes with it.
struct Registration
{
    Registration() { QResource::registerResource(verdalis_catalogue_resource); }
    ~Registration() { QResource::unregisterResource(verdalis_catalogue_resource); }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
};

} // namespace

QString CatalogueFile::resourcePath()
{
    static const Registration registration;
    return u":/DAT/102"_s;
}
