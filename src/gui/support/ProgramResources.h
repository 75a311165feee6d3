// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

class QCursor;
class QIcon;
class QPixmap;

// The pictures and page texts the program carries (resources/).
namespace ProgramResources {

// Icon 101, the leaf, at 48, 32, 24 and 16 pixels: every window of the program shows it.
QIcon programIcon();
// Cursor 101, the pointing hand, with the hot spot its file gives.
QCursor handCursor();
// The chat button's picture, 67x23.
QPixmap chatButtonPicture();
// "GIF" 101, the animated sponsorship picture, byte for byte.
QByteArray sponsorshipPicture();

// String 101: the sponsorship page up to the picture's address, its link going to
// `secureHomePage`, the payment service's secure home page.
QString string101(const QString& secureHomePage);
// String 102: the rest of the sponsorship page after the picture's address.
QString string102();

} // namespace ProgramResources
