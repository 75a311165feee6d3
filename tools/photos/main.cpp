// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "PhotoTool.h"
#include "core/support/Version.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QNetworkProxyFactory>
#include <QTranslator>

#include <cstdio>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char* argv[])
{
    // Notes for developers (the program's logging categories, Qt's own warnings) stay
    // off the user's terminal; QT_LOGGING_RULES, which overrides these rules, turns
    // them on (QT_LOGGING_RULES="verdalis.*=true").
    QLoggingCategory::setFilterRules(u"*=false"_s);
    QCoreApplication app(argc, argv);
    // The program's names: the live catalogue is found in the same data folder.
    QCoreApplication::setOrganizationName(u"Verdalis"_s);
    QCoreApplication::setApplicationName(u"Verdalis"_s);
    QCoreApplication::setApplicationVersion(QString::fromLatin1(Verdalis::version));
    // The help's headings ("Usage", "Options") in Chinese as well.
    QTranslator qtTexts;
    if (qtTexts.load(u"qtbase_zh_CN"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);

    // Behind a proxy as the desktop is.
    QNetworkProxyFactory::setUseSystemConfiguration(true);

    PhotoTool tool(stdout, stderr, isatty(fileno(stderr)) == 1);
    // Questions are asked only of a person at a terminal.
    if (isatty(fileno(stdin)) == 1)
        tool.setAnswers(stdin);
    return tool.run(QCoreApplication::arguments().mid(1));
}
