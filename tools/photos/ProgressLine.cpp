// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ProgressLine.h"

#include "TerminalText.h"

using namespace Qt::Literals::StringLiterals;

ProgressLine::ProgressLine(std::FILE* stream, bool terminal, qint64 total, const QString& unit)
    : m_stream(stream), m_terminal(terminal), m_total(total), m_unit(unit)
{
    m_elapsed.start();
}

// Draws only on a terminal. The first call always draws, because m_lastWrite starts at -1. Later
// calls within 200 ms of the last draw are dropped, except when done has reached m_total, so the
// final count still shows.
void ProgressLine::update(qint64 done, const QString& note)
{
    if (!m_terminal)
        return;
    // A terminal redrawn more than a few times a second only flickers.
    constexpr qint64 intervalMs = 200;
    const qint64 now = m_elapsed.elapsed();
    if (m_lastWrite >= 0 && now - m_lastWrite < intervalMs && done < m_total)
        return;
    m_lastWrite = now;
    const QString line = text(done, m_total, now, m_unit, note);
    // Blanks over what is left of a longer line before, by the columns each took.
    const int width = TerminalText::columns(line);
    // Pads to the previous line's width, not the new one. A 30-column line drawn after a 34-column
    // one gets 4 blanks; m_width then takes the new line's own 30.
    std::fputs((u"\r"_s + TerminalText::padded(line, m_width)).toLocal8Bit().constData(), m_stream);
    m_width = width;
    std::fflush(m_stream);
}

void ProgressLine::finish()
{
    if (!m_terminal || m_width == 0)
        return;
    // Blanks as many columns as the last line took, then returns to column 0. m_width is reset, so
    // a second finish writes nothing.
    std::fputs((u"\r"_s + QString(m_width, u' ') + u'\r').toLocal8Bit().constData(), m_stream);
    std::fflush(m_stream);
    m_width = 0;
}

QString ProgressLine::duration(qint64 seconds)
{
    if (seconds < 60)
        return u"%1 秒"_s.arg(seconds);
    if (seconds < 3600)
        return u"%1 分 %2 秒"_s.arg(seconds / 60).arg(seconds % 60);
    // At an hour or more the seconds are dropped: 3725 seconds gives 3725 / 3600 = 1 hour and 125
    // / 60 = 2 minutes.
    return u"%1 小时 %2 分"_s.arg(seconds / 3600).arg(seconds % 3600 / 60);
}

QString ProgressLine::text(qint64 done, qint64 total, qint64 elapsedMs, const QString& unit,
                           const QString& note)
{
    QString line = u"%1/%2 %3"_s.arg(done).arg(total).arg(unit);
    // Example: 50 done after 20000 ms is 2.5 a second, shown with one decimal because it is under
    // 10. With a total of 200, (150 / 2.5 + 0.5) rounds to 60 seconds left, "1 分 0 秒".
    if (done > 0 && elapsedMs > 0) {
        const double perSecond = double(done) * 1000.0 / double(elapsedMs);
        line += u" · 每秒 %1 %2"_s.arg(perSecond, 0, 'f', perSecond < 10 ? 1 : 0).arg(unit);
        const qint64 left = qint64(double(total - done) / perSecond + 0.5);
        line += u" · 约剩 "_s + duration(left);
    }
    if (!note.isEmpty())
        line += u" · "_s + note;
    return line;
}
