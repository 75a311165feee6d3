// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QString>

#include <utility>

class QWebEngineProfile;

// The profile every web view of the program runs on, its cache and storage in one
// folder. It is made when the first view needs it: making it starts the web engine,
// which a start that shows no page need not wait for.
class BrowserProfile final
{
public:
    explicit BrowserProfile(QString directory) : m_directory(std::move(directory)) {}

    // Made at the first call (see WebBrowser::createProfile); it lives until the
    // process ends, this object's end notwithstanding.
    QWebEngineProfile* profile();

private:
    QString m_directory;
    QWebEngineProfile* m_profile = nullptr;
};
