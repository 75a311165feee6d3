// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "QtTranslations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

using namespace Qt::Literals::StringLiterals;

namespace {

// The languages to try, most wanted first, as file name parts ("de_DE").
QStringList wantedLanguages(const QLocale& locale)
{
    QStringList languages;
    for (const QString& name : locale.uiLanguages()) {
        const QLocale language(name);
        // English is what Qt's texts are written in: beside the program's Chinese it
        // would be a third language in one window.
        if (language.language() == QLocale::C || language.language() == QLocale::English)
            continue;
        if (!languages.contains(language.name()))
            languages.append(language.name());
    }
    languages.append(u"zh_CN"_s);
    return languages;
}

} // namespace

QtTranslations::QtTranslations(const QLocale& locale)
{
    const QString directory = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const QString& language : wantedLanguages(locale)) {
        // load() falls back from qtbase_de_DE to qtbase_de by itself.
        auto base = std::make_unique<QTranslator>();
        if (!base->load(u"qtbase_"_s + language, directory))
            continue;
        m_language = QFileInfo(base->filePath()).completeBaseName().mid(7);
        QCoreApplication::installTranslator(base.get());
        m_translators.push_back(std::move(base));
        // The web views' context menus; not every language has them.
        auto web = std::make_unique<QTranslator>();
        if (web->load(u"qtwebengine_"_s + m_language, directory)) {
            QCoreApplication::installTranslator(web.get());
            m_translators.push_back(std::move(web));
        }
        return;
    }
}

QtTranslations::~QtTranslations()
{
    for (const std::unique_ptr<QTranslator>& translator : m_translators)
        QCoreApplication::removeTranslator(translator.get());
}
