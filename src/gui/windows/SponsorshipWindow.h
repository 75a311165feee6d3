// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "gui/windows/CompanionWindow.h"

#include <QList>

class ProgramContext;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTimer;
class WebBrowser;

// "支持中国自由软件": how to sponsor the program, the account as a running text, and
// the sponsorship picture as a link to the payment service.
class SponsorshipWindow final : public CompanionWindow
{
    Q_OBJECT

public:
    // A window of its own, placed beside `mainWindow` when it first shows.
    SponsorshipWindow(const ProgramContext& context, QWidget* mainWindow);

    void setVisible(bool visible) override;
    // Up from each show until it is put away or closed; a hide() of its own leaves it
    // up. The main window's 关于 puts it away while it is up.
    bool isUp() const { return m_up; }
    // Hides it, no longer up.
    void putAway();

    // The running text as it stands, the account in it; the text field shows its
    // first characters.
    const QString& marqueeText() const { return m_marquee; }

public Q_SLOTS:
    // One step of the running text: its first character goes to the end. The timer
    // (objectName "T1") calls it while it runs.
    void advanceMarquee();

protected:
    void prepare() override;
    void onClosed() override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pointerOver(QWidget* control);
    void showSponsorshipPage();

    const ProgramContext& m_context;
    QGroupBox* m_frame = nullptr;
    QLabel* m_appealLabel = nullptr;
    // The five steps, then their heading.
    QList<QLabel*> m_stepLabels;
    QTimer* m_marqueeTimer = nullptr;
    QLineEdit* m_marqueeField = nullptr;
    WebBrowser* m_page = nullptr;
    QString m_marquee;
    bool m_up = false;
};
