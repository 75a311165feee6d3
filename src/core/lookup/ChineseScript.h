// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QList>
#include <QString>

#include <functional>

class Database;

// Traditional Chinese characters to simplified ones (銀荊 -> 银荆), the catalogue's
// script, with OpenCC's t2s configuration. Loaded once, on first use, for the whole
// program.
//
// OpenCC also maps characters that are standard in simplified text themselves (薹 ->
// 苔, 蘋 -> 苹, 乾 -> 干, 摺 -> 折): 薹草 is not 苔草. So a character the catalogue's own
// names use is never converted; only the others are, and only as an addition to the
// text as given.
class ChineseScript final
{
public:
    static const ChineseScript& instance();

    ChineseScript(const ChineseScript&) = delete;
    ChineseScript& operator=(const ChineseScript&) = delete;

    // False when OpenCC or its data could not be loaded (said once in the log); text
    // then stays as it is.
    bool isLoaded() const { return m_converter != nullptr; }

    // `text` with its Chinese characters in simplified form, except those `keep`
    // accepts (the characters of the catalogue's names). Everything else (letters,
    // wildcards, brackets) is left exactly as it is.
    QString toSimplified(const QString& text, const std::function<bool(char32_t)>& keep) const;

    // `text` as toSimplified() gives it, keeping the characters the names and families
    // of `catalogue` use. A character the catalogue cannot say it lacks stays as well.
    QString toSimplified(Database& catalogue, const QString& text) const;

    // The Chinese characters of `text`, in order, repeats included.
    static QList<char32_t> hanCharacters(const QString& text);

private:
    ChineseScript();
    ~ChineseScript();

    void* m_converter = nullptr;
};
