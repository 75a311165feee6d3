// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QString>
#include <QStringList>

// The source of the photos a user took (a folder of their own): their credit names
// no author or page unless the user gives them.
inline QString ownPhotosSource()
{
    return QStringLiteral("自己的照片");
}

// A photo as a collection, an export or a photo service gives it, before it is
// matched to a plant of the catalogue and stored (see PhotoStore).
struct IncomingPhoto
{
    // The names the source gives the plant, tried in this order: a Chinese name of the
    // catalogue, or a Latin name with or without its author ("Rosa chinensis Jacq.").
    QStringList names;
    // Where the photo is: an http or https address, or a file:// address.
    QString address;
    // The text shown above the photo; may be empty.
    QString caption;
    // The licence as the source states it ("cc-by", "CC BY-SA 4.0", a licence's
    // address…); empty when the source says none.
    QString licence;
    // The photo's author; empty when unknown.
    QString author;
    // The collection or service it comes from ("iNaturalist", "GBIF"…).
    QString source;
    // The photo's page at its source, where its author and licence are stated; may be
    // empty.
    QString sourcePage;
};
