// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "RequestClock.h"

#include <QEventLoop>
#include <QTimer>

RequestClock::RequestClock()
{
    m_elapsed.start();
}

std::chrono::milliseconds RequestClock::now() const
{
    return std::chrono::milliseconds(m_elapsed.elapsed());
}

void RequestClock::wait(std::chrono::milliseconds duration)
{
    if (duration <= std::chrono::milliseconds::zero())
        return;
    QEventLoop loop;
    QTimer::singleShot(duration, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}
