// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QObject>
#include <QTest>

#include <functional>
#include <optional>

// What an asynchronous call hands its callback, waited for in the test's event loop.
// `ask(context, done)` makes the call. An answer before the call returns, or none
// within a minute, gives a default-made Result, which no test takes for a real one.
template <typename Result>
Result awaited(const std::function<void(QObject*, std::function<void(const Result&)>)>& ask)
{
    std::optional<Result> result;
    QObject context;
    ask(&context, [&result](const Result& answer) { result = answer; });
    if (result) {
        qWarning("answered before the call returned");
        return Result();
    }
    if (!QTest::qWaitFor([&result] { return result.has_value(); }, 60000))
        qWarning("no answer within a minute");
    return result.value_or(Result());
}
