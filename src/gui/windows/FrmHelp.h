#pragma once

#include "windows/ProgramWindow.h"

#include <QList>

class QGroupBox;
class QLabel;
class QPushButton;

// "查询说明": how the two lookup modes and the family lookup read what is typed.
class FrmHelp final : public ProgramWindow
{
    Q_OBJECT

public:
    explicit FrmHelp(QWidget* form1);

    // The loaded window, or a new one placed by `form1` when it first shows.
    static FrmHelp* instance(QWidget* form1);
    // The loaded window; nullptr when there is none.
    static FrmHelp* loaded();

    QGroupBox* Frame1 = nullptr;
    QList<QLabel*> Label1;
    QPushButton* Command1 = nullptr;

protected:
    void Load() override;
};
