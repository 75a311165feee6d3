// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "SearchHelpWindow.h"

#include "gui/support/Accessibility.h"
#include "gui/support/Twips.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace {

QLabel* wrappedLabel(QWidget* parent, const QString& name, const QRect& geometry, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setWordWrap(true);
    // A text of lines starts at the top. The blanks in the texts end their first
    // lines where a 9-point Song face does, as the program's font is.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

SearchHelpWindow::SearchHelpWindow(QWidget* mainWindow)
    : CompanionWindow(mainWindow, nullptr, Qt::Window, u"查询说明"_s, QSize(3855, 2145))
{
    setObjectName(u"frmHelp"_s);

    auto* frame = new QGroupBox(this);
    frame->setObjectName(u"Frame1"_s);
    frame->setGeometry(twipsRect(60, 90, 3675, 1425));
    // The runs of blanks belong to the text: they push the rest onto the next line.
    wrappedLabel(frame, u"Label1_0"_s, twipsRect(150, 270, 3285, 435),
                 u"1.精确模式下，“*花”得到以“花”为    结尾的植物。“花*”则以“花”开头"_s);
    wrappedLabel(frame, u"Label1_1"_s, twipsRect(150, 780, 3285, 435),
                 u"2.按科名查询时，返回的结果并不是科名   而是植物中文名。"_s);

    auto* okButton = new QPushButton(u"确定"_s, this);
    okButton->setObjectName(u"Command1"_s);
    okButton->setGeometry(twipsRect(810, 1650, 2115, 375));
    connect(okButton, &QPushButton::clicked, this, &QWidget::hide);

    // The labels are named by their text.
    Accessibility::describe(frame, u"查询说明"_s);
    Accessibility::describe(okButton, okButton->text(), u"收起本窗口"_s);
}

void SearchHelpWindow::prepare()
{
    const TwipsFrame main = mainWindowFrame();
    moveToTwips(main.left + 85, main.top + 1650);
}
