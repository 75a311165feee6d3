#pragma once

#include "windows/ProgramWindow.h"

#include <QList>
#include <QPointer>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class WebBrowser;

// "支持中国自由软件": how to sponsor the program, the account as a running text, and
// the sponsorship picture as a link to the payment service.
class FrmFree final : public ProgramWindow
{
    Q_OBJECT

public:
    explicit FrmFree(QWidget* form1);

    // The loaded window, or a new one placed by `form1` when it first shows.
    static FrmFree* instance(QWidget* form1);
    // The loaded window; nullptr when there is none.
    static FrmFree* loaded();

    QGroupBox* Frame1 = nullptr;
    QLabel* Label2 = nullptr;
    // Label1[0..4] the steps, Label1[5] their heading.
    QList<QLabel*> Label1;
    QTimer* T1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPointer<WebBrowser> WebBro;

    // The running text and its length, which never changes.
    QString strMarquee;
    qsizetype lngMarqueeLen = 0;

public Q_SLOTS:
    // One step of the running text: its first character goes to the end.
    void T1_Timer();

protected:
    void Load() override;
    void Unload() override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pointerOver(QWidget* control);
    void showSponsorshipPage();
};
