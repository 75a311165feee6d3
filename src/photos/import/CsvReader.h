// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;

// Reads a CSV file as RFC 4180 has it, a record at a time, so a file of any size is
// read in little memory: fields separated by commas, records by CR LF or LF; a field
// in double quotes may hold commas, line breaks and doubled double quotes (""). The
// bytes are UTF-8; a byte order mark at the start is left out.
//
// Where the RFC leaves a file wrong, the reader does what spreadsheet programs do: a
// double quote inside a field that does not start with one is an ordinary character,
// text after a closing quote is added to the field ("ab"c -> abc), and a CR alone
// ends a record too. Lines without anything on them are no records and are passed
// over.
//
// Its memory is bounded: a record over maxRecordBytes, or with a field over
// maxFieldBytes, is passed over as it is read, never kept, and the reading goes on
// after it. A quoted field that never ends is an error: past a record's limit, or at
// the end of the file, there is no telling where the records it swallowed begin, and
// reading on from a guessed line would take quoted line breaks for record ends.
class CsvReader
{
public:
    enum class Record
    {
        Read,
        TooLong, // over the limits; its fields are not given
        End,     // the end of the file, or an error (see failed())
    };

    // Reads from `device`, open for reading, which must outlive the reader.
    CsvReader(QIODevice* device, qsizetype maxRecordBytes, qsizetype maxFieldBytes);

    // The next record's fields; fields is empty unless it returns Read.
    Record next(QStringList* fields);

    // The line the last record read begins on, counting from 1.
    qint64 line() const { return m_recordLine; }

    bool failed() const { return m_failed; }
    // Chinese, naming the line; without the file's name, which the caller knows.
    QString errorString() const { return m_errorString; }

private:
    // The next byte, or -1 at the end (or on a read error, then m_failed is set).
    int get();
    // The next byte without taking it; -1 at the end.
    int peek();
    bool fill();
    bool fail(const QString& message);

    QIODevice* const m_device;
    const qsizetype m_maxRecordBytes;
    const qsizetype m_maxFieldBytes;
    QByteArray m_buffer;
    qsizetype m_position = 0;
    bool m_started = false;
    bool m_atEnd = false;
    bool m_failed = false;
    qint64 m_line = 1;
    qint64 m_recordLine = 0;
    QString m_errorString;
};
