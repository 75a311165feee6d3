// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// verdalis-photos run as a process, as its users run it, for the tool's tests. Define
// VERDALIS_PHOTOS as the program's path to use it.
namespace PhotoToolProcess {

// A checklist row for BuiltCatalogue::build: a plant with its Latin name and family.
inline QStringList plant(const QString& id, const QString& name, const QString& latin, const QString& family)
{
    return {id,
            name,
            QString(),
            latin,
            family,
            QStringLiteral("Familia"),
            QStringLiteral("属"),
            latin.section(u' ', 0, 0),
            QStringLiteral("ming"),
            QString(),
            QStringLiteral("ke"),
            QStringLiteral("shu"),
            QStringLiteral("维管植物门"),
            QString(),
            QStringLiteral("Auct.")};
}

struct Run
{
    int exitCode = -1; // -1 when the program did not end by itself
    QString out;
    QString err;
};

// Runs the program with `arguments`, its data and settings folders under `home`.
inline Run run(const QTemporaryDir& home, const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VERDALIS_PHOTOS), arguments);
    Run done;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return done;
    done.exitCode = process.exitCode();
    done.out = QString::fromUtf8(process.readAllStandardOutput());
    done.err = QString::fromUtf8(process.readAllStandardError());
    return done;
}

} // namespace PhotoToolProcess
