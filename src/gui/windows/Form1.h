#pragma once

#include "catalogue/Database.h"
#include "catalogue/ResultSet.h"
#include "lookup/LookupGate.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

// The main window: the name and family boxes, the result list and the buttons.
class Form1 final : public QWidget
{
    Q_OBJECT

public:
    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    // Finds the data directory and opens the live catalogue, writing it first when
    // it is missing. The error names the file and what is wrong.
    bool Load(QString* error);
    // Tells the user, in the status line, when the catalogue could only be opened
    // for reading: searches work but are not remembered.
    void noteReadOnlyCatalogue();
    static QString readOnlyText();

    QPushButton* Command1 = nullptr;
    QListWidget* List = nullptr;
    QComboBox* Cobo = nullptr;
    QComboBox* cmboKE = nullptr;
    QPushButton* Command2 = nullptr;
    QLabel* lblSta = nullptr;
    QPushButton* Command3 = nullptr;
    QRadioButton* Opt1 = nullptr;
    QRadioButton* Opt2 = nullptr;

    // Declared before rsPlant so that the result set goes before its database.
    Database dbPlant;
    std::unique_ptr<ResultSet> rsPlant;
    bool blnNameList = false;
    // Every lookup that walks the catalogue begins here; the newest one alone goes on.
    LookupGate lookups;

    // The lookups behind the boxes and the search button.
    void cmboKE_GotFocus();
    void cmboKE_Click(int index);
    void Cobo_GotFocus();
    void Cobo_Click(int index);
    void Cobo_Change(const QString& text);
    void Command1_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // False when a newer lookup took over while the list was being emptied or filled.
    bool clearResultList(LookupTicket& ticket);
    bool fillResultList(LookupTicket& ticket, const QStringList& items);
    bool isBackground(const QPoint& position) const;
    void backgroundClicked();

    // The button pressed on the background, until it is released.
    Qt::MouseButton m_backgroundPress = Qt::NoButton;
    // The box that had the focus when the window last lost it, if any.
    QObject* m_focusedAtDeactivation = nullptr;
};
