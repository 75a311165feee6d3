// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/photos/IncomingPhoto.h"
#include "photos/fetch/PoliteHttp.h"

#include <QList>
#include <QString>

// What a photo service gives for one plant.
struct ServicePhotos
{
    enum class Outcome
    {
        Found,    // the service knows the plant; `photos` may still be empty
        NotFound, // the service has nothing under that name: a normal outcome
        Failed,   // see `failure` and `error`
    };

    Outcome outcome = Outcome::Failed;
    // Openly licensed photos, in the service's order, at most as many as asked for.
    QList<IncomingPhoto> photos;
    // Photos passed over for their licence before the limit was reached.
    int leftOutForLicence = 0;
    // The answer that failed. Its outcome is Success when it came but could not be read.
    HttpAnswer failure;
    QString error; // for the user, Chinese; empty unless Failed

    // No use going on with the next plant: the network or the service is down.
    bool unreachable() const
    {
        return outcome == Outcome::Failed && failure.outcome == HttpAnswer::Outcome::Unreachable;
    }
};
