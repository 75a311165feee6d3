// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QString>

#include <memory>
#include <vector>

class QLocale;
class QTranslator;

// Qt's own texts (the buttons of standard windows, the context menus of text boxes,
// the headings of --help) in the user's language, installed while the object lives.
// Make it after the application object and let it go before.
//
// The language is the first of `locale`'s languages Qt has translations for, English
// aside; otherwise Simplified Chinese, the language of every text of the program:
// under the C locale, an English one or one Qt does not speak, an error window's
// button reads 确定, not OK. Translations that are not installed are done without.
class QtTranslations final
{
public:
    explicit QtTranslations(const QLocale& locale);
    ~QtTranslations();

    QtTranslations(const QtTranslations&) = delete;
    QtTranslations& operator=(const QtTranslations&) = delete;

    // The language loaded, as in the files' names ("zh_CN", "de"); empty when no
    // translation of Qt is installed.
    const QString& language() const { return m_language; }

private:
    std::vector<std::unique_ptr<QTranslator>> m_translators;
    QString m_language;
};
