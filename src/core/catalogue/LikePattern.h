// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QString>

#include <optional>
#include <string_view>
#include <vector>

class ChineseCollator;

// A compiled `like` pattern: `*` any run of characters, `?` one character, `#` one
// digit, `[list]` one character of the list, `[!list]` one character not in it, with
// ranges such as `[a-z]`. Any other character stands for itself; `[*]`, `[?]`,
// `[#]` and `[[]` are those characters literally. Characters compare under the
// catalogue's collation.
//
// Matching takes at most (text length) x (pattern length) steps, whatever the pattern.
class LikePattern final
{
public:
    // Null, with an error, when the pattern is malformed (an unclosed "[", a range
    // that runs backwards).
    static std::optional<LikePattern> compile(std::u32string_view pattern, ChineseCollator& collator,
                                              QString* error = nullptr);
    static std::optional<LikePattern> compile(const QString& pattern, ChineseCollator& collator,
                                              QString* error = nullptr);

    bool matches(std::u32string_view text, ChineseCollator& collator) const;
    bool matches(const QString& text, ChineseCollator& collator) const;

private:
    struct Range
    {
        char32_t low;
        char32_t high;
    };
    struct Token
    {
        enum Kind
        {
            Literal,
            AnyRun,
            AnyOne,
            Digit,
            Set
        } kind = Literal;
        int characterClass = 0;    // Literal
        bool negated = false;      // Set
        std::vector<int> classes;  // Set: single characters
        std::vector<Range> ranges; // Set
    };

    bool matchesOne(const Token& token, char32_t c, ChineseCollator& collator) const;

    std::vector<Token> m_tokens;
};

// UTF-8 or UTF-16 text as code points, for matching. The first form reuses `out`'s
// storage, which a walk over many rows is glad of.
void toCodePoints(std::string_view utf8, std::u32string* out);
std::u32string toCodePoints(std::string_view utf8);
std::u32string toCodePoints(const QString& text);
