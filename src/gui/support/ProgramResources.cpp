// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ProgramResources.h"

#include <QCursor>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QtEndian>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray resourceBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString resourceText(const QString& path)
{
    return QString::fromUtf8(resourceBytes(path));
}

} // namespace

namespace ProgramResources {

QIcon programIcon()
{
    // Every size of the file: each window picks what its title bar and task bar need.
    return QIcon(u":/ICON/101"_s);
}

QCursor handCursor()
{
    const QByteArray bytes = resourceBytes(u":/CURSOR/101"_s);
    QImage image;
    image.loadFromData(bytes, "ICO");
    // A cursor file keeps the hot spot of its first image where an icon keeps planes
    // and bit count: after the 6-byte header, 4 bytes into the entry.
    QPoint hotSpot(-1, -1);
    if (bytes.size() >= 6 + 16)
        hotSpot = QPoint(qFromLittleEndian<quint16>(bytes.constData() + 10),
                         qFromLittleEndian<quint16>(bytes.constData() + 12));
    return QCursor(QPixmap::fromImage(image), hotSpot.x(), hotSpot.y());
}

QPixmap chatButtonPicture()
{
    return QPixmap(u":/PICTURE/chat"_s, "GIF");
}

QByteArray sponsorshipPicture()
{
    return resourceBytes(u":/GIF/101"_s);
}

QString string101(const QString& secureHomePage)
{
    return resourceText(u":/STRING/101-before-link"_s) + secureHomePage.toHtmlEscaped() +
           resourceText(u":/STRING/101-after-link"_s);
}

QString string102()
{
    return resourceText(u":/STRING/102"_s);
}

} // namespace ProgramResources
