// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/photos/IncomingPhoto.h"

#include <QList>
#include <QString>
#include <QStringList>

// An observation export of iNaturalist (www.inaturalist.org/observations/export): a
// CSV file with a row per observation, its first line the column names. Of its
// columns, in any order, it reads scientific_name, image_url (the observation's first
// photo), license, user_login and url (the observation's page); the others are passed
// over.
namespace InaturalistExport {

// The rows read but given as no photo, and why.
struct Skipped
{
    int noImage = 0;      // rows without image_url
    int noName = 0;       // rows with a photo but without scientific_name
    int badAddresses = 0; // rows whose image_url is no http or https address
    int tooLong = 0;      // rows over the limits of the GBIF reader (a record or a field)
    QStringList longRows; // where the first few of those begin ("第 12 行")

    int total() const { return noImage + noName + badAddresses + tooLong; }
    bool operator==(const Skipped&) const = default;
};

// The source of every photo of an export: iNaturalist.
QString source();

// The columns an export must have.
QStringList requiredColumns();

// The photos of the export at `path`, in its order: names the scientific_name, address
// the image_url, licence the license as the export states it (cc-by, cc0…; empty for
// all rights reserved), author the user_login, page the url when it is an http or
// https address. A row over DarwinCoreArchive::maxLineBytes, or with a field over
// maxFieldBytes, is passed over and counted. On failure `photos` is empty and `error`
// says in Chinese what is wrong (the file missing, a column missing, a line that is no
// CSV, a quoted field that never ends, too little memory), naming the file.
bool read(const QString& path, QList<IncomingPhoto>* photos, Skipped* skipped, QString* error = nullptr);

} // namespace InaturalistExport
