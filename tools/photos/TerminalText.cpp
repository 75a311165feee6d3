// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "TerminalText.h"

#include <QList>

#include <algorithm>
#include <array>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace TerminalText {

namespace {

// Unicode's East Asian Wide and Fullwidth characters, in ranges (the blocks a
// terminal draws two columns wide).
constexpr std::array<std::pair<char32_t, char32_t>, 19> wideRanges = {{
    {0x1100, 0x115F},   // Hangul Jamo initials
    {0x2329, 0x232A},   // angle brackets
    {0x2E80, 0x303E},   // CJK radicals, Kangxi radicals, CJK symbols and punctuation
    {0x3041, 0x33FF},   // kana, bopomofo, Hangul compatibility, CJK compatibility
    {0x3400, 0x4DBF},   // CJK extension A
    {0x4E00, 0x9FFF},   // CJK unified ideographs
    {0xA000, 0xA4CF},   // Yi
    {0xA960, 0xA97F},   // Hangul Jamo extended A
    {0xAC00, 0xD7A3},   // Hangul syllables
    {0xF900, 0xFAFF},   // CJK compatibility ideographs
    {0xFE10, 0xFE19},   // vertical forms
    {0xFE30, 0xFE6F},   // CJK compatibility forms, small forms
    {0xFF00, 0xFF60},   // fullwidth forms
    {0xFFE0, 0xFFE6},   // fullwidth signs
    {0x1F300, 0x1F64F}, // pictographs, emoticons
    {0x1F900, 0x1F9FF}, // supplemental pictographs
    {0x20000, 0x2FFFD}, // CJK extensions B to F, supplement
    {0x30000, 0x3FFFD}, // CJK extensions G and H
    {0x1B000, 0x1B16F}, // kana supplement
}};

bool isWide(char32_t c)
{
    return std::any_of(wideRanges.cbegin(), wideRanges.cend(),
                       [c](const auto& range) { return c >= range.first && c <= range.second; });
}

bool takesNoColumn(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
    case QChar::Other_Control:
        return true;
    default:
        return false;
    }
}

bool needsEscape(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

} // namespace

int columns(const QString& text)
{
    int width = 0;
    for (const char32_t c : text.toUcs4()) {
        if (takesNoColumn(c))
            continue;
        width += isWide(c) ? 2 : 1;
    }
    return width;
}

QString padded(const QString& text, int width)
{
    return text + QString(std::max(0, width - columns(text)), u' ');
}

QString escapedControls(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        switch (c) {
        case U'\\':
            escaped += u"\\\\"_s;
            continue;
        case U'\n':
            escaped += u"\\n"_s;
            continue;
        case U'\r':
            escaped += u"\\r"_s;
            continue;
        case U'\t':
            escaped += u"\\t"_s;
            continue;
        default:
            break;
        }
        if (!needsEscape(c)) {
            escaped += QString::fromUcs4(&c, 1);
        } else if (c <= 0xFF) {
            escaped += u"\\x%1"_s.arg(uint(c), 2, 16, QChar(u'0'));
        } else if (c <= 0xFFFF) {
            escaped += u"\\u%1"_s.arg(uint(c), 4, 16, QChar(u'0'));
        } else {
            escaped += u"\\U%1"_s.arg(uint(c), 8, 16, QChar(u'0'));
        }
    }
    return escaped;
}

} // namespace TerminalText
