// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "PhotoTool.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QNetworkProxyFactory>
#include <QTranslator>

#include <cstdio>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The program's names: the live catalogue is found in the same data folder.
    QCoreApplication::setOrganizationName(u"Verdalis"_s);
    QCoreApplication::setApplicationName(u"Verdalis"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(VERDALIS_VERSION));
    // The help's headings ("Usage", "Options") in Chinese as well.
    QTranslator qtTexts;
    if (qtTexts.load(u"qtbase_zh_CN"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);

    // Behind a proxy as the desktop is.
    QNetworkProxyFactory::setUseSystemConfiguration(true);

    PhotoTool tool(stdout, stderr, isatty(fileno(stderr)) == 1);
    return tool.run(QCoreApplication::arguments().mid(1));
}
