/*
 * Builds a fixed-size window that deletes itself on close, whose first show runs Load() once and
 * whose first close runs Unload() once; m_loaded and m_unloaded keep each to a single call. Sizes
 * and places are given in twips and turned into pixels by twips().
 */
#include "windows/ProgramWindow.h"

#include "browser/WebBrowser.h"
#include "support/ProgramResources.h"
#include "support/Twips.h"

#include <QCloseEvent>
#include <QIcon>

ProgramWindow::ProgramWindow(QWidget* form1, QWidget* parent, Qt::WindowFlags type, const QString& caption,
                             const QSize& clientTwips)
    : QWidget(parent, type | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_form1(form1)
{
    // An accepted close then deletes the window, so the next show needs a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    setWindowIcon(ProgramResources::programIcon());
    setFixedSize(twips(clientTwips.width()), twips(clientTwips.height()));
}

void ProgramWindow::setVisible(bool visible)
{
    if (visible && !m_loaded) {
        m_loaded = true;
        // Loading may serve events, and a closing main window may take this one along.
        const QPointer<ProgramWindow> self(this);
        Load();
        // If a close came while Load() ran, m_unloaded is set and the window stays hidden; if it
        // was deleted, it is not touched.
        if (!self || m_unloaded)
            return;
    }
    QWidget::setVisible(visible);
}

void ProgramWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (!m_unloaded) {
        m_unloaded = true;
        Unload();
    }
}

ProgramWindow::TwipsFrame ProgramWindow::form1Frame() const
{
    if (!m_form1)
        return {};
    const QRect frame = m_form1->frameGeometry();
    // Pixels times 15 give twips: a frame at x 100 gives a left of 1500.
    return {frame.x() * 15, frame.y() * 15, frame.width() * 15};
}

void ProgramWindow::moveToTwips(int left, int top)
{
    // move() places a window by its frame, as the twips give it.
    move(twips(left), twips(top));
}

void ProgramWindow::openBrowserWindow(const QString& address)
{
    WebBrowser::openLinkWindow(address);
}
