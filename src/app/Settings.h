#pragma once

#include <QString>

// The program's settings, all in one place: an INI file in the user's
// configuration directory (see the README). A value that is not set there has its
// default here.
class Settings final
{
public:
    // Passed to the database open operation. SQLite does not enforce it.
    static QString connectString();

    // Path of the settings file, for messages and the README.
    static QString fileName();

private:
    static QString value(const QString& key, const QString& fallback);
};
