// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QString>
#include <QUrl>

// Addresses of photos and their pages, as the catalogue stores them and as the web
// serves them.
namespace WebAddress {

// Whether `text` is written as an http or https address (either letter case).
inline bool isWeb(const QString& text)
{
    using namespace Qt::Literals::StringLiterals;
    return text.startsWith(u"http://"_s, Qt::CaseInsensitive) ||
           text.startsWith(u"https://"_s, Qt::CaseInsensitive);
}

// Where a photo is loaded from: `base` + `path`, unless the path is an http, https or
// file address of its own.
inline QString ofPhoto(const QString& base, const QString& path)
{
    using namespace Qt::Literals::StringLiterals;
    return isWeb(path) || path.startsWith(u"file://"_s, Qt::CaseInsensitive) ? path : base + path;
}

// Whether `address` is a valid http or https address with a host: one a request can
// go to.
inline bool isHttpUrl(const QUrl& address)
{
    using namespace Qt::Literals::StringLiterals;
    const QString scheme = address.scheme().toLower();
    return address.isValid() && (scheme == u"http"_s || scheme == u"https"_s) && !address.host().isEmpty();
}

// The same of text from outside, read as browsers read it: an address with a space or
// another character it should have encoded still counts.
inline bool isHttpUrl(const QString& text)
{
    return isHttpUrl(QUrl(text, QUrl::TolerantMode));
}

} // namespace WebAddress
