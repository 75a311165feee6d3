// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QHostAddress>
#include <QString>
#include <QUrl>

namespace ServiceAddress {

// Whether a service's address is on this computer (a mirror, a test's stand-in): one
// asked without the pauses that spare a public service.
inline bool isThisComputer(const QUrl& address)
{
    const QHostAddress host(address.host());
    return address.host() == QStringLiteral("localhost") || (!host.isNull() && host.isLoopback());
}

} // namespace ServiceAddress
