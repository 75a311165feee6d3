// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "CsvReader.h"

#include <QIODevice>

using namespace Qt::Literals::StringLiterals;

namespace {

// The buffer holds at most one chunk, so memory stays bounded however large the file is.
constexpr qint64 chunkSize = 64 * 1024;

enum class State
{
    FieldStart, // nothing of the field read yet
    Unquoted,   // in a field that does not start with a double quote
    Quoted,     // between a field's opening and closing double quote
    AfterQuote, // just after a quoted field's closing double quote
};

} // namespace

CsvReader::CsvReader(QIODevice* device, qsizetype maxRecordBytes, qsizetype maxFieldBytes)
    : m_device(device), m_maxRecordBytes(maxRecordBytes), m_maxFieldBytes(maxFieldBytes)
{}

bool CsvReader::fail(const QString& message)
{
    m_failed = true;
    m_errorString = message;
    return false;
}

bool CsvReader::fill()
{
    // After the end or an error no more is read, so `get()` and `peek()` keep returning -1.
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
    // Only the first data read is checked for a byte order mark; if that read held nothing else,
    // it reads again so the caller gets a byte or the end.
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
    // The cast through unsigned char makes bytes from 0x80 up come out as 128 to 255, so they
    // never collide with -1 for the end.
    return static_cast<unsigned char>(m_buffer.at(m_position++));
}

int CsvReader::peek()
{
    if (m_position == m_buffer.size() && !fill())
        return -1;
    return static_cast<unsigned char>(m_buffer.at(m_position));
}

// NOLINTNEXTLINE(readability-function-cognitive-complexity): one state machine, a byte at a time
CsvReader::Record CsvReader::next(QStringList* fields)
{
    fields->clear();
    if (m_failed)
        return Record::End;

    QByteArray field;
    State state = State::FieldStart;
    qint64 quoteLine = 0;
    qsizetype recordBytes = 0;
    qsizetype quotedBytes = 0;
    bool tooLong = false; // then nothing more of the record is kept
    const auto add = [&] {
        if (!tooLong)
            fields->append(QString::fromUtf8(field));
        field.clear();
    };
    const auto passOver = [&] {
        tooLong = true;
        fields->clear();
        field = QByteArray();
    };
    m_recordLine = m_line;
    for (;;) {
        const int c = get();
        if (c < 0) {
            if (m_failed)
                return Record::End;
            if (state == State::Quoted) {
                fail(u"第 %1 行开始的带引号的字段直到文件末尾都没有结束"_s.arg(quoteLine));
                return Record::End;
            }
            // If nothing is pending at the end, the file ended after a line end; otherwise the
            // last record lacked a line end and is still returned.
            if (fields->isEmpty() && state == State::FieldStart && !tooLong)
                return Record::End; // the end of the file, after the last line's end
            add();
            return tooLong ? Record::TooLong : Record::Read;
        }
        const bool lineEnd = c == '\n' || c == '\r';
        // Outside quotes, CR LF is one line end; inside quotes, CR and LF stay separate bytes of
        // the field.
        if (lineEnd && c == '\r' && peek() == '\n' && state != State::Quoted)
            get();
        // Each line break is counted once: in a quoted CR LF the CR is skipped and the LF counts,
        // while outside quotes the LF was already taken above.
        if (lineEnd && (state != State::Quoted || c == '\n' || peek() != '\n'))
            ++m_line;
        // The line end that ends a record is no part of it.
        if (!(lineEnd && state != State::Quoted) && ++recordBytes > m_maxRecordBytes && !tooLong)
            passOver();

        switch (state) {
        case State::FieldStart:
        case State::Unquoted:
        case State::AfterQuote:
            if (c == ',') {
                add();
                state = State::FieldStart;
            } else if (lineEnd) {
                // An empty line is passed over, and the record then starts on the next line, which
                // `m_line` already points to.
                if (fields->isEmpty() && state == State::FieldStart && !tooLong) {
                    m_recordLine = m_line; // a line without anything on it
                    recordBytes = 0;
                    continue;
                }
                add();
                return tooLong ? Record::TooLong : Record::Read;
            } else if (c == '"' && state == State::FieldStart) {
                state = State::Quoted;
                quoteLine = m_line;
                quotedBytes = 0;
            } else {
                if (!tooLong)
                    field.append(char(c));
                state = State::Unquoted;
            }
            break;
        case State::Quoted:
            // A quoted field longer than a whole record is taken as a missing quote and fails,
            // while a record that is merely long is passed over.
            if (++quotedBytes > m_maxRecordBytes) {
                fail(u"第 %1 行开始的带引号的字段超过 %2 字节仍没有结束，可能少了一个引号"_s.arg(quoteLine)
                         .arg(m_maxRecordBytes));
                return Record::End;
            }
            if (c != '"') {
                if (!tooLong)
                    field.append(char(c));
            } else if (peek() == '"') {
                get();
                ++recordBytes;
                if (!tooLong)
                    field.append('"');
            } else {
                state = State::AfterQuote;
            }
            break;
        }
        // This is checked after each byte; once the record is passed over, tooLong stops later
        // bytes from being kept, and the record is still read to its end and returns TooLong.
        if (field.size() > m_maxFieldBytes)
            passOver();
    }
}
