#pragma once

#include <QString>

// The program's settings, all in one place: an INI file in the user's
// configuration directory (see the README). A value is the text after "=", blanks
// around it dropped, exactly as written: commas, quotes, semicolons and backslashes
// are part of it. A value that is not set there has its default here.
class Settings final
{
public:
    // [catalogue] connect: passed to the database open operation. SQLite does not
    // enforce it.
    static QString connectString();

    // [photos] base: the gallery a photo's stored path is appended to, unless the
    // path is an absolute address of its own.
    static QString photoBase();

    // [about] the maker's home page (also the link label's text), the photo source
    // credited in the About window and its home page, and the instant-messaging
    // account and nickname of the chat link.
    static QString makerHomePage();
    static QString photoSourceName();
    static QString photoSourceHomePage();
    static QString messagingAccount();
    static QString messagingNickname();

    // [sponsorship] the account that receives payments, and the payment service's
    // host name and home pages (HTTP for the button, HTTPS for the page's link).
    static QString sponsorshipAccount();
    static QString paymentHost();
    static QString paymentHomePage();
    static QString paymentSecureHomePage();

    // Path of the settings file, for messages and the README.
    static QString fileName();

private:
    static QString value(const QString& key, const QString& fallback);
};
