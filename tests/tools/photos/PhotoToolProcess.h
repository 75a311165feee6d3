// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "support/BuiltCatalogue.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// verdalis-photos run as a process, as its users run it, for the tool's tests. Define
// VERDALIS_PHOTOS as the program's path to use it.
namespace PhotoToolProcess {

using BuiltCatalogue::plant;

struct Run
{
    int exitCode = -1; // -1 when the program did not end by itself
    QString out;
    QString err;
};

// Waits for a started run of the program and takes what it said.
inline Run finish(QProcess& process)
{
    Run done;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return done;
    done.exitCode = process.exitCode();
    done.out = QString::fromUtf8(process.readAllStandardOutput());
    done.err = QString::fromUtf8(process.readAllStandardError());
    return done;
}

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
    return finish(process);
}

} // namespace PhotoToolProcess
