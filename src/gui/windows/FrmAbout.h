#pragma once

#include "windows/ProgramWindow.h"

#include <QCursor>
#include <QList>

class QLabel;
class QPushButton;

// "关于": the program's name, the maker's home page and the photos' source, the chat
// button and the way to the sponsorship window.
class FrmAbout final : public ProgramWindow
{
    Q_OBJECT

public:
    explicit FrmAbout(QWidget* form1);

    // The loaded window, or a new one placed by `form1` when it first shows.
    static FrmAbout* instance(QWidget* form1);
    // The loaded window; nullptr when there is none.
    static FrmAbout* loaded();

    // 0 the name, 1 the maker's home page (a link), 2 and 3 the photos' source (3 a
    // link), 4 the photographers' rights.
    QList<QLabel*> lbl1;
    QLabel* img1 = nullptr;
    QPushButton* Command2 = nullptr;
    QLabel* Image1 = nullptr;

protected:
    void Load() override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pointerOver(QWidget* control);
    void lbl1_Click(int index);
    void img1_Click();
    void Command2_Click();

    QCursor m_hand;
    // The link pressed on, until the button is released.
    QObject* m_pressed = nullptr;
};
