// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QString>

// The program's settings, all in one place: an INI file in the user's
// configuration directory (see the README). A value is the text after "=", blanks
// around it dropped, exactly as written: commas, quotes, semicolons and backslashes
// are part of it. A value that is not set there has its default here.
//
// Each value is read from the file when asked for, so an edit applies to the next
// window that reads it. The program writes one value itself, the user's answer on
// online lookups, leaving every other line of the file as it was.
class Settings final
{
public:
    explicit Settings(QString fileName = defaultFileName());

    // [photos] online_lookups: whether the program may send a plant's Latin name to
    // the photo services (iNaturalist, Wikimedia Commons) when the user asks a page
    // for more photos. Unasked until the user answers.
    enum class OnlineLookups
    {
        Unasked,
        Allowed,
        Refused
    };
    OnlineLookups onlineLookups() const;
    // Keeps the answer in the file (made when missing); the error names the file.
    bool setOnlineLookups(OnlineLookups answer, QString* error = nullptr) const;
    // [photos] inaturalist_api: the iNaturalist API the windows ask; empty: iNaturalist's own.
    QString inaturalistApi() const;
    // [photos] commons_api: the Wikimedia Commons API the windows ask (a mirror, a
    // stand-in); Commons' own unless set.
    QString commonsApi() const;

    // [photos] base: the gallery a photo's stored path is appended to, unless the
    // path is an absolute address of its own.
    QString photoBase() const;

    // [about] the maker's home page (also the link label's text), the photo source
    // credited in the About window and its home page, and the instant-messaging
    // account and nickname of the chat link.
    QString makerHomePage() const;
    QString photoSourceName() const;
    QString photoSourceHomePage() const;
    QString messagingAccount() const;
    QString messagingNickname() const;

    // [sponsorship] the account that receives payments, and the payment service's
    // host name and home pages (HTTP for the button, HTTPS for the page's link).
    QString sponsorshipAccount() const;
    QString paymentHost() const;
    QString paymentHomePage() const;
    QString paymentSecureHomePage() const;

    // [list] photos_only: whether the result list shows only the plants with photos
    // (the list menu's 只列出有照片的植物); off unless set to 1. The one value the
    // program writes itself: setPhotosOnly() changes that line (or adds it) and keeps
    // every other line of the file as it was. False when the file cannot be written.
    bool photosOnly() const;
    bool setPhotosOnly(bool on, QString* error = nullptr) const;

    // Path of the settings file this object reads.
    QString fileName() const { return m_fileName; }
    // The user's settings file: verdalis.ini in the configuration directory.
    static QString defaultFileName();

private:
    QString value(const QString& key, const QString& fallback) const;
    // Sets `key` ("section/name") to `value` in the file: its last line for the key is
    // rewritten and the others dropped, or a line is added at the end of the section
    // (the section at the end of the file), the rest kept as written.
    bool setValue(const QString& key, const QString& value, QString* error) const;

    const QString m_fileName;
};
