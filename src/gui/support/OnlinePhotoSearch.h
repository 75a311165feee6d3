// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/settings/Settings.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class Database;
struct FetchSummary;
struct Requester;

// A photo page's way to more photos: looks a plant's photos up online (the photos
// library's fetch run, for that one plant, in the event loop: no window waits for it):
// iNaturalist first, then Wikimedia Commons for what it left, and stores them in the
// catalogue, one transaction, as verdalis-photos does. Then it asks Commons the authors
// of the plant's Commons photos that name none (the bundled ones mostly), for the page's
// next showing. It keeps the user's answer on
// online lookups and sends nothing unless it is allowed. One lookup at a time; the others wait their turn. It
// reads and writes the catalogue through a connection of its own, opened for each lookup and page, so it
// works for the photo pages still open once the main window has closed, and the other connections see its
// writes as another program's. Made once by the application and handed to the windows through ProgramContext.
class OnlinePhotoSearch final : public QObject
{
    Q_OBJECT

public:
    // `catalogue`: the catalogue file's path. `settings` outlives this object.
    OnlinePhotoSearch(QString catalogue, const Settings& settings, QString version,
                      QObject* parent = nullptr);
    ~OnlinePhotoSearch() override;

    // The user's answer: the one given while the program runs, else the settings'.
    Settings::OnlineLookups consent() const;
    // Takes the user's answer, for this run and the next (false when the settings file
    // cannot keep it: it holds for this run all the same); consentChanged() tells every
    // window.
    bool setConsent(Settings::OnlineLookups answer, QString* error = nullptr);

    // The page of plant `name` as it stands in the catalogue now, with the lookup
    // block (PhotoPage::lookupBlock) at its end; `*title` the window's.
    bool page(const QString& name, bool offer, const QString& note, QString* title, QString* text,
              QString* error = nullptr);

    // Looks up photos of plant `name` online: searched() once done. Refused (searched()
    // with the reason) while online lookups are not allowed.
    void find(const QString& name);
    bool isBusy() const { return m_running || !m_waiting.isEmpty(); }

    // The services a lookup sends the plant's Latin name to, with their addresses.
    static QString servicesText();
    // What the page says of a lookup a service failed in: each failing service and
    // why, and with no photo found, the services that had none; empty when every
    // service answered.
    static QString failuresText(const FetchSummary& summary);
    // What the page says of a failed lookup that gave no reason of its own.
    static QString failedText();
    static QString noLatinNameText();
    static QString notAllowedText();

    // Who the windows' requests come from: Verdalis of `version`, reached at the build's
    // home page or else the maker's home page the About window shows.
    static Requester requester(const Settings& settings, const QString& version);

Q_SIGNALS:
    void consentChanged(Settings::OnlineLookups answer);
    // The lookup of `name` is done: `added` photos stored, and `failure` (for the user)
    // when a service failed (failuresText()).
    void searched(const QString& name, int added, const QString& failure);
    // New photos of `name` are in the catalogue: its photo mark shows.
    void photosAdded(const QString& name);

private:
    void next();
    // Asks Commons the authors of `name`'s photos that name none, then done().
    void creditPhotos(const std::shared_ptr<Database>& db, const QString& name, int added,
                      const QString& failure);
    void done(const QString& name, int added, const QString& failure);

    QString m_catalogue;
    const Settings& m_settings;
    QString m_version;
    std::optional<Settings::OnlineLookups> m_answer;
    QStringList m_waiting;
    bool m_running = false;
};
