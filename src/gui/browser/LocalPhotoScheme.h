// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/photopage/LocalPhotos.h"

#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>

#include <memory>

// Serves the program's pages the photos on this computer, read-only, through the
// scheme of LocalPhotos: only what LocalPhotoAccess allows, only to the program's own
// pages (never to a web page in a link window), and nothing before a catalogue is given.
class QWebEnginePage;

class LocalPhotoScheme final : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT

public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    // Call before the application object exists (WebBrowser::prepareApplication does).
    static void registerScheme();
    // Keeps `page` (a web page of a link window) and every frame in it from the scheme.
    static void keepOut(QWebEnginePage* page);

    // What may be served from now on; nullptr serves nothing.
    void setAccess(std::unique_ptr<LocalPhotoAccess> access) { m_access = std::move(access); }

    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    std::unique_ptr<LocalPhotoAccess> m_access;
};
