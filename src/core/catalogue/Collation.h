// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QString>
#include <QStringView>

#include <memory>

struct sqlite3;
struct UCollator;

// The catalogue's text order: ICU's Chinese collation (pinyin order for Chinese
// characters), ignoring case and width.
class ChineseCollator final
{
public:
    ChineseCollator();
    ~ChineseCollator();
    ChineseCollator(const ChineseCollator&) = delete;
    ChineseCollator& operator=(const ChineseCollator&) = delete;

    bool isValid() const { return m_collator != nullptr; }
    int compare(QStringView a, QStringView b) const;
    int compareUtf8(const char* a, int aLength, const char* b, int bLength) const;
    // A number that two characters share exactly when the collation counts them as
    // equal. Cached: a walk over many rows asks for the same few characters again.
    int characterClass(char32_t c);
    int compareCharacters(char32_t a, char32_t b) const;

private:
    UCollator* m_collator = nullptr;
    struct Cache;
    const std::unique_ptr<Cache> m_cache;
};

// Registers on a connection what every catalogue needs: the collation named
// CatalogueSchema::collationName and the function behind `like`, with the wildcards
// `*`, `?`, `#`, `[list]`, `[!list]` and ranges compared under the collation; and
// `form_like(pattern, value, ...)`, true when any value matches the same wildcards
// code point for code point (for the search forms, folded beforehand).
bool registerCatalogueFunctions(sqlite3* db, QString* error = nullptr);
