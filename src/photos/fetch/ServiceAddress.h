// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "photos/fetch/PoliteHttp.h"

#include <QHostAddress>
#include <QString>
#include <QUrl>

#include <chrono>

namespace ServiceAddress {

// Whether a service's address is on this computer (a mirror, a test's stand-in).
inline bool isThisComputer(const QUrl& address)
{
    const QHostAddress host(address.host());
    return address.host() == QStringLiteral("localhost") || (!host.isNull() && host.isLoopback());
}

// The pauses spare a public service; one on this computer is asked at once.
inline void paceFor(const QUrl& api, PoliteHttp& http)
{
    if (isThisComputer(api)) {
        http.setMinimumInterval(std::chrono::milliseconds(0));
        http.setRetries(3, std::chrono::milliseconds(50));
    }
}

} // namespace ServiceAddress
