// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "gui/windows/CompanionWindow.h"

// "查询说明": how the two lookup modes and the family lookup read what is typed.
// 确定 hides it and keeps it where it is.
class SearchHelpWindow final : public CompanionWindow
{
    Q_OBJECT

public:
    explicit SearchHelpWindow(QWidget* mainWindow);

protected:
    void prepare() override;
};
