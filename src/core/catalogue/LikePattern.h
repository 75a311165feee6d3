// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QString>

#include <optional>
#include <string>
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
    // The same wildcards, but characters compare as they are, code point for code
    // point, and ranges run in code point order: for text that is folded to one form
    // beforehand (the search forms), where the collation has nothing left to do.
    static std::optional<LikePattern> compileByCodePoint(std::u32string_view pattern,
                                                         QString* error = nullptr);

    // `collator` is not used by a pattern compiled by code point.
    bool matches(std::u32string_view text, ChineseCollator& collator) const;
    bool matches(const QString& text, ChineseCollator& collator) const;
    // Only for a pattern compiled by code point.
    bool matches(std::u32string_view text) const;
    // Whether any line of the UTF-8 text matches (the search forms keep one form a
    // line). A pattern of plain ASCII characters with a star at either end or none (the
    // usual keyword) is a byte search, with no decoding; any other is matched on each
    // line decoded into `buffer`.
    bool matchesAnyLine(std::string_view text, std::u32string* buffer) const;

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

    template <typename ClassOf, typename Compare>
    static std::optional<LikePattern> compileWith(std::u32string_view pattern, ClassOf classOf,
                                                  Compare compareCharacters, QString* error);
    template <typename MatchesOne>
    bool matchTokens(std::u32string_view text, MatchesOne matchesOne) const;
    bool matchesOne(const Token& token, char32_t c, ChineseCollator& collator) const;
    bool matchesOneByCodePoint(const Token& token, char32_t c) const;
    bool matchesLine(std::string_view line, std::u32string* buffer) const;

    std::vector<Token> m_tokens;
    bool m_byCodePoint = false;
    // The byte search for a pattern by code point that allows one.
    enum class Search
    {
        None,
        Whole,
        Prefix,
        Suffix,
        Inside
    } m_search = Search::None;
    std::string m_ascii;
};

// UTF-8 or UTF-16 text as code points, for matching. The first form reuses `out`'s
// storage, which a walk over many rows is glad of.
void toCodePoints(std::string_view utf8, std::u32string* out);
std::u32string toCodePoints(std::string_view utf8);
std::u32string toCodePoints(const QString& text);
