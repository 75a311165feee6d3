// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "CompanionWindow.h"

#include "gui/support/Accessibility.h"
#include "gui/support/ProgramResources.h"
#include "gui/support/Twips.h"

#include <QCloseEvent>
#include <QIcon>
#include <QShortcut>

CompanionWindow::CompanionWindow(QWidget* mainWindow, QWidget* parent, Qt::WindowFlags type,
                                 const QString& caption, const QSize& clientTwips)
    : QWidget(parent, type | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_mainWindow(mainWindow)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    setWindowIcon(ProgramResources::programIcon());
    setFixedSize(twips(clientTwips.width()), twips(clientTwips.height()));
    Accessibility::markWindow(this);
    // Esc does what the title bar's close button does.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
}

void CompanionWindow::setVisible(bool visible)
{
    if (visible && !m_prepared) {
        m_prepared = true;
        prepare();
        // Closed before it ever showed: it never does.
        if (m_closing)
            return;
    }
    QWidget::setVisible(visible);
}

void CompanionWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (!m_closing) {
        m_closing = true;
        onClosed();
    }
}

CompanionWindow::TwipsFrame CompanionWindow::mainWindowFrame() const
{
    if (!m_mainWindow)
        return {};
    const QRect frame = m_mainWindow->frameGeometry();
    return {frame.x() * 15, frame.y() * 15, frame.width() * 15};
}

void CompanionWindow::moveToTwips(int left, int top)
{
    // move() places a window by its frame, as the twips give it.
    move(twips(left), twips(top));
}
