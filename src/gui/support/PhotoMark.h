// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QColor>
#include <QString>

class QIcon;
class QPixmap;

// The mark of a listed plant that has photos: a small camera, drawn here rather than
// taken from the desktop's icon theme, which may lack one or draw it in colours of
// its own.
namespace PhotoMark {

// The camera, `size` pixels square, in `colour`, on a transparent ground; drawn at
// `scale` device pixels per pixel.
QPixmap picture(int size, const QColor& colour, qreal scale = 1);
// The mark for the list: `colour` normally, `selectedColour` on a selected item, at
// the screen's density and twice it.
QIcon icon(int size, const QColor& colour, const QColor& selectedColour);
// The camera as an image of rich text (a tool tip), `size` pixels square.
QString html(int size, const QColor& colour);

} // namespace PhotoMark
