// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QString>

// Traditional Chinese characters to simplified ones (銀荊 -> 银荆), the catalogue's
// script, with OpenCC's t2s configuration. Loaded once, on first use, for the whole
// program.
class ChineseScript final
{
public:
    static const ChineseScript& instance();

    ChineseScript(const ChineseScript&) = delete;
    ChineseScript& operator=(const ChineseScript&) = delete;

    // False when OpenCC or its data could not be loaded (said once in the log); text
    // then stays as it is.
    bool isLoaded() const { return m_converter != nullptr; }

    // `text` with its Chinese characters in simplified form. Everything else (letters,
    // wildcards, brackets) is left exactly as it is.
    QString toSimplified(const QString& text) const;

private:
    ChineseScript();
    ~ChineseScript();

    void* m_converter = nullptr;
};
