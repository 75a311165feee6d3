#pragma once

#include <QPointer>
#include <QWidget>

class QSize;

// A window beside the main window. It loads at its first show, placing itself by
// where the main window is then, and unloads when it is closed: the next show loads
// a new one. hide() keeps it loaded and where it is.
class ProgramWindow : public QWidget
{
    Q_OBJECT

public:
    void setVisible(bool visible) override;
    // Closed: it goes at the next turn of the event loop and never shows again.
    bool isUnloaded() const { return m_unloaded; }

protected:
    // `form1` is the main window; `clientTwips` the fixed size inside the frame.
    ProgramWindow(QWidget* form1, QWidget* parent, Qt::WindowFlags type, const QString& caption,
                  const QSize& clientTwips);

    // Runs once, just before the window first shows.
    virtual void Load() = 0;
    // Runs when the window is closed: its close button, or the main window closing.
    virtual void Unload() {}
    void closeEvent(QCloseEvent* event) override;

    // The main window's outer left and top edge and outer width, in twips (15 a
    // pixel); zeros once it is gone.
    struct TwipsFrame
    {
        int left = 0;
        int top = 0;
        int width = 0;
    };
    TwipsFrame form1Frame() const;
    QWidget* form1() const { return m_form1; }
    // Puts this window's outer top left corner at (left, top) twips.
    void moveToTwips(int left, int top);

    // A new browser window of its own, where every such window opens, showing `address`.
    static void openBrowserWindow(const QString& address);

private:
    QPointer<QWidget> m_form1;
    bool m_loaded = false;
    bool m_unloaded = false;
};
