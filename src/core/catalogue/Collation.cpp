// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "Collation.h"

#include "core/catalogue/CatalogueSchema.h"
#include "core/catalogue/LikePattern.h"
#include "core/support/Errors.h"

#include <sqlite3.h>
#include <unicode/ucol.h>
#include <unicode/utf16.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

using namespace Qt::Literals::StringLiterals;

struct ChineseCollator::Cache
{
    // Classes of the Basic Multilingual Plane by code point (0: not looked up yet),
    // where a search's characters all are; the rest by hash.
    std::vector<int> bmp = std::vector<int>(0x10000, 0);
    std::unordered_map<char32_t, int> classes;
    std::unordered_map<std::string, int> byKey;
};

ChineseCollator::ChineseCollator() : m_cache(std::make_unique<Cache>())
{
    UErrorCode status = U_ZERO_ERROR;
    // "zh" sorts Chinese characters by pinyin. Secondary strength leaves out the
    // tertiary differences, which are case and width.
    m_collator = ucol_open("zh", &status);
    if (U_FAILURE(status)) {
        if (m_collator)
            ucol_close(m_collator);
        m_collator = nullptr;
        return;
    }
    ucol_setStrength(m_collator, UCOL_SECONDARY);
    ucol_setAttribute(m_collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
}

ChineseCollator::~ChineseCollator()
{
    if (m_collator)
        ucol_close(m_collator);
}

int ChineseCollator::compare(QStringView a, QStringView b) const
{
    const UCollationResult r =
        ucol_strcoll(m_collator, reinterpret_cast<const UChar*>(a.utf16()), static_cast<int32_t>(a.size()),
                     reinterpret_cast<const UChar*>(b.utf16()), static_cast<int32_t>(b.size()));
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

int ChineseCollator::compareUtf8(const char* a, int aLength, const char* b, int bLength) const
{
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = ucol_strcollUTF8(m_collator, a, aLength, b, bLength, &status);
    if (U_FAILURE(status)) // malformed text: fall back on the bytes, so the order stays total
        return std::string_view(a, static_cast<size_t>(aLength))
                           .compare(std::string_view(b, static_cast<size_t>(bLength))) < 0
                   ? -1
                   : 1;
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

namespace {

int toUtf16(char32_t c, UChar* buffer)
{
    int length = 0;
    UBool error = false;
    U16_APPEND(buffer, length, 2, static_cast<UChar32>(c), error);
    if (error) {
        buffer[0] = 0xFFFD;
        length = 1;
    }
    return length;
}

} // namespace

int ChineseCollator::characterClass(char32_t c)
{
    if (c < 0x10000 && m_cache->bmp[c] != 0)
        return m_cache->bmp[c];
    if (c >= 0x10000) {
        const auto found = m_cache->classes.find(c);
        if (found != m_cache->classes.end())
            return found->second;
    }
    UChar text[2];
    const int length = toUtf16(c, text);
    std::string key(64, '\0');
    int32_t keyLength = ucol_getSortKey(m_collator, text, length, reinterpret_cast<uint8_t*>(key.data()),
                                        static_cast<int32_t>(key.size()));
    if (keyLength > static_cast<int32_t>(key.size())) {
        key.resize(static_cast<size_t>(keyLength));
        keyLength =
            ucol_getSortKey(m_collator, text, length, reinterpret_cast<uint8_t*>(key.data()), keyLength);
    }
    key.resize(static_cast<size_t>(keyLength));
    const auto [entry, added] = m_cache->byKey.try_emplace(key, static_cast<int>(m_cache->byKey.size()) + 1);
    Q_UNUSED(added);
    const int cls = entry->second;
    if (c < 0x10000)
        m_cache->bmp[c] = cls;
    else
        m_cache->classes.emplace(c, cls);
    return cls;
}

int ChineseCollator::compareCharacters(char32_t a, char32_t b) const
{
    UChar ta[2];
    UChar tb[2];
    const int la = toUtf16(a, ta);
    const int lb = toUtf16(b, tb);
    const UCollationResult r = ucol_strcoll(m_collator, ta, la, tb, lb);
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

namespace {

// What the catalogue's functions on one connection share. The collation owns it:
// SQLite destroys it when the connection closes.
struct CatalogueFunctions
{
    ChineseCollator collator;
    // One buffer for the text of every row: it is only looked at during one call.
    std::u32string textBuffer;
};

int collate(void* context, int aLength, const void* a, int bLength, const void* b)
{
    return static_cast<CatalogueFunctions*>(context)->collator.compareUtf8(
        static_cast<const char*>(a), aLength, static_cast<const char*>(b), bLength);
}

void destroyFunctions(void* context)
{
    delete static_cast<CatalogueFunctions*>(context);
}

void deletePattern(void* pattern)
{
    delete static_cast<LikePattern*>(pattern);
}

// A value's text as UTF-8; NULL reads as empty.
std::string_view utf8Text(sqlite3_value* value)
{
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return bytes ? std::string_view(bytes, static_cast<size_t>(sqlite3_value_bytes(value)))
                 : std::string_view();
}

std::u32string_view argumentText(sqlite3_value* value, std::u32string* buffer)
{
    toCodePoints(utf8Text(value), buffer);
    return *buffer;
}

// like(pattern, text): what `text like pattern` calls.
void like(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return; // NULL, as for any comparison with a missing value
    auto* functions = static_cast<CatalogueFunctions*>(sqlite3_user_data(context));
    ChineseCollator& collator = functions->collator;
    const std::u32string_view text = argumentText(argv[1], &functions->textBuffer);
    // The pattern is the same on every row of a statement: compile it once.
    if (const auto* cached = static_cast<const LikePattern*>(sqlite3_get_auxdata(context, 0))) {
        sqlite3_result_int(context, cached->matches(text, collator));
        return;
    }
    QString error;
    std::u32string patternBuffer;
    auto compiled = LikePattern::compile(argumentText(argv[0], &patternBuffer), collator, &error);
    if (!compiled) {
        sqlite3_result_error(context, error.toUtf8().constData(), -1);
        return;
    }
    auto* pattern = new LikePattern(std::move(*compiled));
    sqlite3_result_int(context, pattern->matches(text, collator));
    sqlite3_set_auxdata(context, 0, pattern, deletePattern); // SQLite owns it from here
}

// form_like(pattern, value, ...): whether any line of any of the values matches the
// pattern, in one call per row (a value holds several search forms, one per line).
// Character for character: the search forms and the keyword are folded alike
// beforehand (SearchForms), so the collation has nothing left to do.
void formLike(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (argc < 2) {
        sqlite3_result_error(context, "form_like takes a pattern and at least one value", -1);
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;
    auto* functions = static_cast<CatalogueFunctions*>(sqlite3_user_data(context));
    const auto anyMatches = [&](const LikePattern& pattern) {
        for (int i = 1; i < argc; ++i) {
            if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
                continue;
            if (pattern.matchesAnyLine(utf8Text(argv[i]), &functions->textBuffer))
                return 1;
        }
        return 0;
    };
    if (const auto* cached = static_cast<const LikePattern*>(sqlite3_get_auxdata(context, 0))) {
        sqlite3_result_int(context, anyMatches(*cached));
        return;
    }
    QString error;
    std::u32string patternBuffer;
    auto compiled = LikePattern::compileByCodePoint(argumentText(argv[0], &patternBuffer), &error);
    if (!compiled) {
        sqlite3_result_error(context, error.toUtf8().constData(), -1);
        return;
    }
    auto* pattern = new LikePattern(std::move(*compiled));
    sqlite3_result_int(context, anyMatches(*pattern));
    sqlite3_set_auxdata(context, 0, pattern, deletePattern); // SQLite owns it from here
}

void likeWithEscape(sqlite3_context* context, int, sqlite3_value**)
{
    sqlite3_result_error(context, "like ... escape is not supported: use [*], [?], [#] or [[]", -1);
}

} // namespace

bool registerCatalogueFunctions(sqlite3* db, QString* error)
{
    auto functions = std::make_unique<CatalogueFunctions>();
    if (!functions->collator.isValid())
        return fail(error, u"the Chinese collation of ICU is not available"_s);
    int rc = sqlite3_create_collation_v2(db, CatalogueSchema::collationName, SQLITE_UTF8, functions.get(),
                                         collate, destroyFunctions);
    if (rc == SQLITE_OK) {
        // The collation owns the functions from here (SQLite does not take them when
        // it refuses the collation).
        CatalogueFunctions* shared = functions.release();
        const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
        rc = sqlite3_create_function_v2(db, "like", 2, flags, shared, like, nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_create_function_v2(db, "like", 3, flags, shared, likeWithEscape, nullptr, nullptr,
                                            nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_create_function_v2(db, "form_like", -1, flags, shared, formLike, nullptr, nullptr,
                                            nullptr);
    }
    if (rc != SQLITE_OK)
        return fail(error, QString::fromUtf8(sqlite3_errmsg(db)));
    return true;
}
