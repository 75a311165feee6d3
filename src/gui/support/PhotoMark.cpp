// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "PhotoMark.h"

#include <QBuffer>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

using namespace Qt::Literals::StringLiterals;

namespace PhotoMark {

QPixmap picture(int size, const QColor& colour, qreal scale)
{
    QPixmap pixmap(QSize(size, size) * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 16 by 16 grid: the body with its viewfinder on top, and the lens cut
    // out of it as a ring, so that the ground shows through on any background.
    painter.scale(size / 16.0, size / 16.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    QPainterPath body;
    body.addRoundedRect(QRectF(0.5, 4, 15, 10.5), 2, 2);
    body.addRect(QRectF(4.5, 2, 6, 2.5));
    painter.drawPath(body.simplified());
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.drawEllipse(QPointF(8, 9.25), 3.75, 3.75);
    painter.drawRect(QRectF(12, 5.5, 2, 1.5));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawEllipse(QPointF(8, 9.25), 2.25, 2.25);
    return pixmap;
}

QIcon icon(int size, const QColor& colour, const QColor& selectedColour)
{
    QIcon icon;
    for (const qreal scale : {1.0, 2.0}) {
        icon.addPixmap(picture(size, colour, scale), QIcon::Normal);
        icon.addPixmap(picture(size, selectedColour, scale), QIcon::Selected);
    }
    return icon;
}

QString html(int size, const QColor& colour)
{
    // Twice the pixels for dense screens, shown at `size`.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture(size, colour, 2).save(&buffer, "PNG");
    return u"<img src=\"data:image/png;base64,%1\" width=\"%2\" height=\"%2\">"_s.arg(
        QString::fromLatin1(png.toBase64()), QString::number(size));
}

} // namespace PhotoMark
