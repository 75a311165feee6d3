// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ChineseScript.h"

#include "core/catalogue/CatalogueSchema.h"
#include "core/catalogue/Database.h"
#include "core/catalogue/ResultSet.h"
#include "core/support/Logging.h"

#include <cstdint>
#include <opencc.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The character at `i`: its code point and length (a surrogate pair is one).
char32_t characterAt(const QString& text, qsizetype i, qsizetype* length)
{
    // A lone surrogate is returned as itself with length 1. In "a𠀀", i = 1 gives U+20000 with
    // length 2.
    const QChar c = text.at(i);
    *length = 1;
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        *length = 2;
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    }
    return c.unicode();
}

bool isHan(char32_t codePoint)
{
    // A lone surrogate is not of the Han script, so it is never converted.
    return QChar::script(codePoint) == QChar::Script_Han;
}

} // namespace

const ChineseScript& ChineseScript::instance()
{
    // Built on the first call and destroyed at program exit, which closes the converter.
    static const ChineseScript script;
    return script;
}

ChineseScript::ChineseScript()
{
    // OpenCC signals failure with the handle -1, not null. `m_converter` then stays null, and
    // every toSimplified() returns its text unchanged.
    const opencc_t converter = opencc_open(OPENCC_DEFAULT_CONFIG_TRAD_TO_SIMP);
    if (converter == reinterpret_cast<opencc_t>(std::intptr_t(-1))) {
        qCWarning(lcLookup).noquote()
            << u"traditional characters will not be found in simplified form: "
               u"OpenCC cannot load %1: %2"_s.arg(QString::fromUtf8(OPENCC_DEFAULT_CONFIG_TRAD_TO_SIMP),
                                                  QString::fromUtf8(opencc_error()));
        return;
    }
    m_converter = converter;
}

ChineseScript::~ChineseScript()
{
    if (m_converter)
        opencc_close(m_converter);
}

QString ChineseScript::toSimplified(const QString& text, const std::function<bool(char32_t)>& keep) const
{
    if (!m_converter)
        return text;
    // Only runs of Chinese characters to convert go through OpenCC (its phrases never
    // span anything else): the rest, kept characters, wildcards and lone surrogates
    // included, stays as typed.
    const auto converts = [&](qsizetype i, qsizetype* length) {
        const char32_t c = characterAt(text, i, length);
        return isHan(c) && !keep(c);
    };
    QString out;
    qsizetype i = 0;
    // Characters that are not converted are copied one at a time, a surrogate pair as one
    // character.
    while (i < text.size()) {
        qsizetype length = 0;
        if (!converts(i, &length)) {
            out += QStringView(text).sliced(i, length);
            i += length;
            continue;
        }
        const qsizetype start = i;
        // The whole run of Han characters to convert is gathered and sent in one call, so OpenCC
        // can match phrases that span several characters. For example, "銀荊 a" sends "銀荊" and gets
        // "银荆"; then " a" is copied.
        while (i < text.size() && converts(i, &length))
            i += length;
        const QByteArray run = QStringView(text).sliced(start, i - start).toUtf8();
        char* converted = opencc_convert_utf8(m_converter, run.constData(), size_t(run.size()));
        // If OpenCC gives nothing back, the run is kept as typed. `i` is already past the run, so
        // the loop continues after it.
        if (!converted) {
            out += QStringView(text).sliced(start, i - start);
            continue;
        }
        out += QString::fromUtf8(converted);
        // The result is freed with OpenCC's own function.
        opencc_convert_utf8_free(converted);
    }
    return out;
}

QString ChineseScript::toSimplified(Database& catalogue, const QString& text) const
{
    if (!m_converter)
        return text;
    // The builder lists the characters; a catalogue written before it did is asked
    // through its names, which reads them all for a character they lack.
    using namespace CatalogueSchema;
    const Statement ask = catalogue.hasTable(nameCharactersTable())
                              ? Statement{u"select 1 from name_characters where character = ?"_s, {}}
                              : Statement{u"select 1 from list where instr(中文名, ?1) > 0 or "
                                          u"instr(科名, ?1) > 0 limit 1"_s,
                                          {}};
    return toSimplified(text, [&](char32_t c) {
        // Each Han character starts from a fresh copy of the query, so every check runs a query of
        // its own, repeats included.
        Statement statement = ask;
        statement.values = {QString::fromUcs4(&c, 1)};
        QString error;
        const std::unique_ptr<ResultSet> found = catalogue.query(statement, &error);
        if (!found) {
            qCWarning(lcLookup).noquote()
                << u"cannot tell whether the catalogue uses a character:"_s << error;
            // A failed check counts as "used", so the character is kept rather than risk a wrong
            // conversion.
            return true;
        }
        return !found->atEnd();
    });
}

QList<char32_t> ChineseScript::hanCharacters(const QString& text)
{
    QList<char32_t> found;
    qsizetype length = 0;
    // `length` is set by characterAt() at each step, so a surrogate pair advances by two code
    // units.
    for (qsizetype i = 0; i < text.size(); i += length) {
        const char32_t c = characterAt(text, i, &length);
        if (isHan(c))
            found.append(c);
    }
    return found;
}
