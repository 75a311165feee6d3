// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/settings/Settings.h"

#include <QDialog>

// Asked before the first online lookup of photos: what will be sent where, and
// 允许 / 不允许. A dialog of the window it is asked over, which goes on with its events
// while it is up; it deletes itself once answered or closed (closing is 不允许 for
// now, and asks again next time).
class OnlineLookupConsent final : public QDialog
{
    Q_OBJECT

public:
    explicit OnlineLookupConsent(QWidget* over);

    // Shows it over its window; answered() once the user chooses.
    static OnlineLookupConsent* ask(QWidget* over);

    // What the dialog says.
    static QString explanation();

Q_SIGNALS:
    // Allowed or Refused for an answer; Unasked when it was closed without one.
    void answered(Settings::OnlineLookups answer);

protected:
    void done(int result) override;

private:
    void answer(Settings::OnlineLookups answer);

    bool m_answered = false;
};
