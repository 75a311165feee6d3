// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "import/CsvReader.h"

#include <QIODevice>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qint64 chunkSize = 64 * 1024;

enum class State
{
    FieldStart, // nothing of the field read yet
    Unquoted,   // in a field that does not start with a double quote
    Quoted,     // between a field's opening and closing double quote
    AfterQuote, // just after a quoted field's closing double quote
};

} // namespace

CsvReader::CsvReader(QIODevice* device) : m_device(device) {}

bool CsvReader::fail(const QString& message)
{
    m_failed = true;
    m_errorString = message;
    return false;
}

bool CsvReader::fill()
{
    if (m_atEnd || m_failed)
        return false;
    m_buffer.resize(chunkSize);
    const qint64 count = m_device->read(m_buffer.data(), chunkSize);
    if (count < 0) {
        m_buffer.clear();
        return fail(u"第 %1 行附近读取出错（%2）"_s.arg(m_line).arg(m_device->errorString()));
    }
    m_buffer.resize(count);
    m_position = 0;
    if (count == 0) {
        m_atEnd = true;
        return false;
    }
    if (!m_started) {
        m_started = true;
        if (m_buffer.startsWith("\xEF\xBB\xBF"))
            m_position = 3;
        if (m_position == m_buffer.size())
            return fill();
    }
    return true;
}

int CsvReader::get()
{
    if (m_position == m_buffer.size() && !fill())
        return -1;
    return static_cast<unsigned char>(m_buffer.at(m_position++));
}

int CsvReader::peek()
{
    if (m_position == m_buffer.size() && !fill())
        return -1;
    return static_cast<unsigned char>(m_buffer.at(m_position));
}

bool CsvReader::next(QStringList* fields)
{
    fields->clear();
    if (m_failed)
        return false;

    QByteArray field;
    State state = State::FieldStart;
    qint64 quoteLine = 0;
    m_recordLine = m_line;
    for (;;) {
        const int c = get();
        if (c < 0) {
            if (m_failed)
                return false;
            if (state == State::Quoted)
                return fail(u"第 %1 行开始的带引号的字段直到文件末尾都没有结束"_s.arg(quoteLine));
            if (fields->isEmpty() && state == State::FieldStart)
                return false; // the end of the file, after the last line's end
            fields->append(QString::fromUtf8(field));
            return true;
        }
        const bool lineEnd = c == '\n' || c == '\r';
        if (lineEnd && c == '\r' && peek() == '\n' && state != State::Quoted)
            get();
        if (lineEnd && (state != State::Quoted || c == '\n' || peek() != '\n'))
            ++m_line;

        switch (state) {
        case State::FieldStart:
        case State::Unquoted:
        case State::AfterQuote:
            if (c == ',') {
                fields->append(QString::fromUtf8(field));
                field.clear();
                state = State::FieldStart;
            } else if (lineEnd) {
                if (fields->isEmpty() && state == State::FieldStart) {
                    m_recordLine = m_line; // a line without anything on it
                    continue;
                }
                fields->append(QString::fromUtf8(field));
                return true;
            } else if (c == '"' && state == State::FieldStart) {
                state = State::Quoted;
                quoteLine = m_line;
            } else {
                field.append(char(c));
                state = State::Unquoted;
            }
            break;
        case State::Quoted:
            if (c != '"') {
                field.append(char(c));
            } else if (peek() == '"') {
                get();
                field.append('"');
            } else {
                state = State::AfterQuote;
            }
            break;
        }
    }
}
