// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QString>
#include <QUrl>

// Whether `text` is an http or https address with a host: the only addresses of
// photos and pages the readers of exports pass on. Read as browsers read it: an
// address with a space or another character it should have encoded still counts.
inline bool isWebAddress(const QString& text)
{
    const QUrl url(text, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}
