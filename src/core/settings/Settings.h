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
// window that reads it.
class Settings final
{
public:
    explicit Settings(QString fileName = defaultFileName());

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

    // Path of the settings file this object reads.
    QString fileName() const { return m_fileName; }
    // The user's settings file: verdalis.ini in the configuration directory.
    static QString defaultFileName();

private:
    QString value(const QString& key, const QString& fallback) const;

    const QString m_fileName;
};
