#pragma once

#include <QString>

#include <utility>

class Database;
class Settings;

// What the windows need of the running program, handed to each window that needs it
// instead of reached through globals: the per-user data folder, the settings and the
// open catalogue. The application owns all three and outlives every window.
class ProgramContext final
{
public:
    ProgramContext(QString dataDirectory, const Settings& settings, Database& catalogue)
        : m_dataDirectory(std::move(dataDirectory)), m_settings(settings), m_catalogue(catalogue)
    {}

    // The per-user data folder, without a trailing separator: the live catalogue,
    // the sponsorship picture and the browser cache are in it.
    const QString& dataDirectory() const { return m_dataDirectory; }
    const Settings& settings() const { return m_settings; }
    Database& catalogue() const { return m_catalogue; }

private:
    QString m_dataDirectory;
    const Settings& m_settings;
    Database& m_catalogue;
};
