// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "lookup/ChineseScript.h"

#include "support/Logging.h"

#include <cstdint>
#include <opencc.h>

using namespace Qt::Literals::StringLiterals;

namespace {

bool isHan(const QString& text, qsizetype i, qsizetype* length)
{
    const QChar c = text.at(i);
    char32_t codePoint = c.unicode();
    *length = 1;
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        codePoint = QChar::surrogateToUcs4(c, text.at(i + 1));
        *length = 2;
    }
    return QChar::script(codePoint) == QChar::Script_Han;
}

} // namespace

const ChineseScript& ChineseScript::instance()
{
    static const ChineseScript script;
    return script;
}

ChineseScript::ChineseScript()
{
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

QString ChineseScript::toSimplified(const QString& text) const
{
    if (!m_converter)
        return text;
    // Only runs of Chinese characters go through OpenCC (its phrases never span
    // anything else): the rest, wildcards and lone surrogates included, stays as typed.
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype length = 0;
        if (!isHan(text, i, &length)) {
            out += QStringView(text).sliced(i, length);
            i += length;
            continue;
        }
        const qsizetype start = i;
        while (i < text.size() && isHan(text, i, &length))
            i += length;
        const QByteArray run = QStringView(text).sliced(start, i - start).toUtf8();
        char* converted = opencc_convert_utf8(m_converter, run.constData(), size_t(run.size()));
        if (!converted) {
            out += QStringView(text).sliced(start, i - start);
            continue;
        }
        out += QString::fromUtf8(converted);
        opencc_convert_utf8_free(converted);
    }
    return out;
}
