// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "LikePattern.h"

#include "core/catalogue/Collation.h"
#include "core/support/Errors.h"

#include <QList>

using namespace Qt::Literals::StringLiterals;

namespace {

// Used for the `#` token in both matching modes; it tests code point ranges, never the collation.
bool isDigit(char32_t c)
{
    // Full-width digits too: the collation does not tell widths apart.
    return (c >= U'0' && c <= U'9') || (c >= U'\uFF10' && c <= U'\uFF19');
}

} // namespace

std::optional<LikePattern> LikePattern::compile(const QString& pattern, ChineseCollator& collator,
                                                QString* error)
{
    // Converted to code points first, so a character outside the BMP is one token rather than two
    // UTF-16 halves.
    return compile(toCodePoints(pattern), collator, error);
}

std::optional<LikePattern> LikePattern::compile(std::u32string_view pattern, ChineseCollator& collator,
                                                QString* error)
{
    // Literals and list members are stored as collation classes, so a pattern character matches
    // any character the collation counts as equal. Ranges are validated with the same comparison
    // that later decides membership.
    return compileWith(
        pattern, [&](char32_t c) { return collator.characterClass(c); },
        [&](char32_t a, char32_t b) { return collator.compareCharacters(a, b); }, error);
}

std::optional<LikePattern> LikePattern::compileByCodePoint(std::u32string_view pattern, QString* error)
{
    // Here the class of a character is its code point and comparison is numeric, so matching is
    // exact code point for code point.
    auto compiled = compileWith(
        pattern, [](char32_t c) { return static_cast<int>(c); },
        [](char32_t a, char32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }, error);
    if (!compiled)
        return compiled;
    // This flag makes matches(text, collator) ignore the collator and take the code-point path.
    compiled->m_byCodePoint = true;

    // Stores a byte fast path only when everything between an optional leading and trailing star
    // is an ASCII literal. For example, `*ab*` gives "ab" with Inside and `ab*` gives "ab" with
    // Prefix. A lone `*` has one token, which counts as both first and last, so the loop body
    // never runs and it gives "" with Inside, which matches every line.
    const std::vector<Token>& tokens = compiled->m_tokens;
    const bool starFirst = !tokens.empty() && tokens.front().kind == Token::AnyRun;
    const bool starLast = !tokens.empty() && tokens.back().kind == Token::AnyRun;
    std::string ascii;
    for (size_t i = starFirst ? 1 : 0; i < tokens.size() - (starLast && tokens.size() > 1 ? 1 : 0); ++i) {
        // Bytes of 0x80 and above would be parts of multi-byte UTF-8 characters. The line break is
        // excluded because matchesAnyLine searches the whole multi-line text for an Inside
        // pattern. Any other token returns here before m_ascii or m_search is set.
        if (tokens[i].kind != Token::Literal || tokens[i].characterClass >= 0x80 ||
            tokens[i].characterClass == '\n')
            return compiled;
        ascii.push_back(static_cast<char>(tokens[i].characterClass));
    }
    compiled->m_ascii = std::move(ascii);
    compiled->m_search = starFirst ? (starLast ? Search::Inside : Search::Suffix)
                                   : (starLast ? Search::Prefix : Search::Whole);
    return compiled;
}

template <typename ClassOf, typename Compare>
// NOLINTNEXTLINE(readability-function-cognitive-complexity): one pass over the pattern, a case a wildcard
std::optional<LikePattern> LikePattern::compileWith(std::u32string_view pattern, ClassOf classOf,
                                                    Compare compareCharacters, QString* error)
{
    LikePattern compiled;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char32_t c = pattern[i];
        Token token;
        token.kind = Token::Literal;
        switch (c) {
        case U'*':
            // A run of stars is one star; it keeps the matcher's backtracking single.
            if (!compiled.m_tokens.empty() && compiled.m_tokens.back().kind == Token::AnyRun)
                continue;
            token.kind = Token::AnyRun;
            break;
        case U'?':
            token.kind = Token::AnyOne;
            break;
        case U'#':
            token.kind = Token::Digit;
            break;
        case U'[': {
            // The list ends at the first `]`, so `]` can never be a member. A list is also the
            // only way to match a wildcard literally: `[*]` matches a star.
            const size_t close = pattern.find(U']', i + 1);
            if (close == std::u32string_view::npos) {
                fail(error, u"malformed pattern: unclosed \"[\""_s);
                return std::nullopt;
            }
            std::u32string_view body = pattern.substr(i + 1, close - i - 1);
            // Skips the list body; the loop's increment then steps past the `]`.
            i = close;
            if (body.empty())
                continue; // "[]" stands for the empty text: it takes no character
            token.kind = Token::Set;
            // A `!` negates only when something follows it, so `[!]` is a list holding `!` itself.
            if (body.size() > 1 && body.front() == U'!') {
                token.negated = true;
                body.remove_prefix(1);
            }
            for (size_t k = 0; k < body.size(); ++k) {
                // A hyphen between two characters makes a range; at either end it is itself.
                if (k + 2 < body.size() && body[k + 1] == U'-') {
                    const Range range{body[k], body[k + 2]};
                    if (compareCharacters(range.low, range.high) > 0) {
                        fail(error, u"malformed pattern: range runs backwards"_s);
                        return std::nullopt;
                    }
                    token.ranges.push_back(range);
                    k += 2;
                } else {
                    token.classes.push_back(classOf(body[k]));
                }
            }
            break;
        }
        default:
            // Matching compares this class with the text character's class, not the characters
            // themselves.
            token.characterClass = classOf(c);
            break;
        }
        compiled.m_tokens.push_back(std::move(token));
    }
    return compiled;
}

bool LikePattern::matchesOne(const Token& token, char32_t c, ChineseCollator& collator) const
{
    switch (token.kind) {
    case Token::Literal:
        // The star never reaches this function: matchTokens consumes it itself, which is why
        // AnyRun falls through to false.
        return collator.characterClass(c) == token.characterClass;
    case Token::AnyOne:
        return true;
    case Token::Digit:
        return isDigit(c);
    case Token::Set: {
        bool found = false;
        // Skips the class lookup when the list holds only ranges. Ranges are inclusive at both
        // ends in collation order, and `negated` flips the final answer.
        if (!token.classes.empty()) {
            const int cls = collator.characterClass(c);
            for (int member : token.classes) {
                if (member == cls) {
                    found = true;
                    break;
                }
            }
        }
        for (size_t k = 0; !found && k < token.ranges.size(); ++k) {
            const Range& range = token.ranges[k];
            found = collator.compareCharacters(range.low, c) <= 0 &&
                    collator.compareCharacters(c, range.high) <= 0;
        }
        return found != token.negated;
    }
    case Token::AnyRun:
        break;
    }
    return false;
}

bool LikePattern::matchesOneByCodePoint(const Token& token, char32_t c) const
{
    switch (token.kind) {
    case Token::Literal:
        // The same tests as matchesOne, but the characters are compared by raw code point value.
        return static_cast<int>(c) == token.characterClass;
    case Token::AnyOne:
        return true;
    case Token::Digit:
        return isDigit(c);
    case Token::Set: {
        bool found = false;
        for (int member : token.classes) {
            if (member == static_cast<int>(c)) {
                found = true;
                break;
            }
        }
        for (size_t k = 0; !found && k < token.ranges.size(); ++k)
            found = token.ranges[k].low <= c && c <= token.ranges[k].high;
        return found != token.negated;
    }
    case Token::AnyRun:
        break;
    }
    return false;
}

bool LikePattern::matches(const QString& text, ChineseCollator& collator) const
{
    return matches(toCodePoints(text), collator);
}

bool LikePattern::matches(std::u32string_view text, ChineseCollator& collator) const
{
    // A code-point pattern needs no collator, whichever overload is called.
    if (m_byCodePoint)
        return matches(text);
    return matchTokens(text, [&](const Token& token, char32_t c) { return matchesOne(token, c, collator); });
}

bool LikePattern::matches(std::u32string_view text) const
{
    // A collation pattern stores collation classes, which cannot be compared with raw code points
    // here.
    Q_ASSERT(m_byCodePoint);
    return matchTokens(text,
                       [this](const Token& token, char32_t c) { return matchesOneByCodePoint(token, c); });
}

namespace {

// The texts here are a few dozen bytes: plain loops beat the library's vector
// routines at that length, and keep the vector units out of the walk over every row.
bool sameBytes(const char* a, const char* b, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

bool containsBytes(std::string_view text, std::string_view part)
{
    // An empty part is contained in any text, including an empty one.
    if (part.size() > text.size())
        return false;
    if (part.empty())
        return true;
    const size_t last = text.size() - part.size();
    for (size_t i = 0; i <= last; ++i) {
        // The first byte is compared inline before sameBytes checks the rest, which rejects most
        // positions cheaply.
        if (text[i] == part[0] && sameBytes(text.data() + i + 1, part.data() + 1, part.size() - 1))
            return true;
    }
    return false;
}

} // namespace

bool LikePattern::matchesLine(std::string_view line, std::u32string* buffer) const
{
    // An ASCII byte in UTF-8 is always that character and never part of another, so
    // finding the bytes is finding the characters.
    switch (m_search) {
    case Search::Whole:
        // For Prefix "ab" and the line "abc", the length 3 is at least 2 and the first 2 bytes are
        // equal, so the line matches.
        return line.size() == m_ascii.size() && sameBytes(line.data(), m_ascii.data(), line.size());
    case Search::Prefix:
        return line.size() >= m_ascii.size() && sameBytes(line.data(), m_ascii.data(), m_ascii.size());
    case Search::Suffix:
        return line.size() >= m_ascii.size() &&
               sameBytes(line.data() + line.size() - m_ascii.size(), m_ascii.data(), m_ascii.size());
    case Search::Inside:
        return containsBytes(line, m_ascii);
    case Search::None:
        break;
    }
    // The general case decodes into the caller's buffer, which is reused between calls. It then
    // takes the code-point match, since `matches(*buffer)` requires a code-point pattern.
    toCodePoints(line, buffer);
    return matches(*buffer);
}

bool LikePattern::matchesAnyLine(std::string_view text, std::u32string* buffer) const
{
    Q_ASSERT(m_byCodePoint);
    // Characters inside a line, no line break among them: found in the whole text, it
    // is found in one of its lines.
    if (m_search == Search::Inside)
        return containsBytes(text, m_ascii);
    // Lines are split at '\n'. The case i == size closes the last line even without a trailing
    // break, so an empty text is tested as one empty line, and a trailing break yields a final
    // empty line.
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n') {
            if (matchesLine(text.substr(start, i - start), buffer))
                return true;
            start = i + 1;
        }
    }
    return false;
}

template <typename MatchesOne>
bool LikePattern::matchTokens(std::u32string_view text, MatchesOne matchesOne) const
{
    // Every token but the star takes exactly one character, so on a mismatch it is
    // enough to let the latest star take one character more: no pattern can make
    // this take more than text x pattern steps.
    const size_t n = text.size();
    const size_t m = m_tokens.size();
    // t indexes the text and p the tokens. starToken and starText record the latest star and the
    // text position where it began.
    size_t t = 0;
    size_t p = 0;
    size_t starToken = std::u32string_view::npos;
    size_t starText = 0;
    // Trace `a*b` on "acb". The `a` matches, then the star is recorded with starText=1. Next `c`
    // fails against `b`, so p goes back to the token after the star and t moves to starText=2.
    // Then `b` matches and every token is used, giving true.
    while (t < n) {
        if (p < m && m_tokens[p].kind == Token::AnyRun) {
            starToken = p++;
            starText = t;
        } else if (p < m && matchesOne(m_tokens[p], text[t])) {
            ++p;
            ++t;
        } else if (starToken != std::u32string_view::npos) {
            p = starToken + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    // Stars left at the end of the pattern match the empty rest of the text.
    while (p < m && m_tokens[p].kind == Token::AnyRun)
        ++p;
    return p == m;
}

std::u32string toCodePoints(std::string_view utf8)
{
    std::u32string out;
    toCodePoints(utf8, &out);
    return out;
}

void toCodePoints(std::string_view utf8, std::u32string* codePoints)
{
    std::u32string& out = *codePoints;
    // Never more code points than bytes: sized once, then written in place (appending
    // one at a time is what a walk over many rows spent most of its time on).
    out.resize(utf8.size());
    size_t length = 0;
    const auto put = [&](char32_t c) { out[length++] = c; };
    size_t i = 0;
    const size_t n = utf8.size();
    while (i < n) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        char32_t c;
        size_t extra;
        if (b < 0x80) {
            c = b;
            extra = 0;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            extra = 3;
        } else {
            put(U'\uFFFD');
            ++i;
            continue;
        }
        // A sequence cut off at the end yields one U+FFFD and ends the decoding. For "\xE4\xB8",
        // i=0 and extra=2 give 2 >= n=2.
        if (i + extra >= n) { // cut short
            put(U'\uFFFD');
            break;
        }
        bool valid = true;
        for (size_t k = 1; k <= extra; ++k) {
            const auto cont = static_cast<unsigned char>(utf8[i + k]);
            // Only the lead byte is replaced here. Decoding resumes at the next byte, so the bad
            // continuation byte is read again as a possible lead byte.
            if ((cont & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            c = (c << 6) | (cont & 0x3F);
        }
        if (!valid) {
            put(U'\uFFFD');
            ++i;
            continue;
        }
        put(c);
        i += extra + 1;
    }
    out.resize(length);
}

std::u32string toCodePoints(const QString& text)
{
    std::u32string out;
    out.reserve(static_cast<size_t>(text.size()));
    // toUcs4 joins UTF-16 surrogate pairs, so a character outside the BMP is one code point, as in
    // the UTF-8 decoder.
    for (const uint c : text.toUcs4())
        out.push_back(static_cast<char32_t>(c));
    return out;
}
