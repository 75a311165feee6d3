// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QObject>
#include <QString>

// Where the main window's photo pages open: in this process (InProcessPhotoPages) or in
// a viewer process of their own (the application's PhotoViewer). Handed to the windows
// through ProgramContext.
class PhotoPages : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Opens plant `plant`'s photo page in a window of its own, one more for every call.
    virtual void open(const QString& plant) = 0;

Q_SIGNALS:
    // A page's online lookup stored new photos of `plant`: its photo mark shows.
    void photosAdded(const QString& plant);
};
