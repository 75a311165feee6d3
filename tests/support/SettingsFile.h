// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

// The program's settings file, written as a user edits it: `key=value` lines under
// their `[section]`, each value exactly as given.

#include "core/settings/Settings.h"
#include "support/Files.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace SettingsFile {

// Sets `key` ("section/name") to `value`, or removes it when `value` is null.
inline void setValue(const QString& key, const QString& value)
{
    const QString path = Settings::defaultFileName();
    const QString section = key.section(u'/', 0, 0);
    const QString name = key.section(u'/', 1);
    QStringList lines = QString::fromUtf8(readAll(path)).split(u'\n', Qt::SkipEmptyParts);
    QString current;
    qsizetype sectionEnd = -1; // where a line of the section goes
    for (qsizetype i = 0; i < lines.size();) {
        const QString& line = lines[i];
        if (line.startsWith(u'[')) {
            current = line.mid(1, line.size() - 2);
        } else if (current == section && line.section(u'=', 0, 0) == name) {
            lines.removeAt(i);
            continue;
        }
        if (current == section)
            sectionEnd = i + 1;
        ++i;
    }
    if (!value.isNull()) {
        if (sectionEnd < 0) {
            lines.append(u'[' + section + u']');
            sectionEnd = lines.size();
        }
        lines.insert(sectionEnd, name + u'=' + value);
    }
    QDir().mkpath(QFileInfo(path).path());
    writeFile(path, (lines.join(u'\n') + u'\n').toUtf8());
}

} // namespace SettingsFile
