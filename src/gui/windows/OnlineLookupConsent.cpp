// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "OnlineLookupConsent.h"

#include "gui/support/OnlinePhotoSearch.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

OnlineLookupConsent::OnlineLookupConsent(QWidget* over) : QDialog(over)
{
    setObjectName(u"OnlineLookupConsent"_s);
    setWindowTitle(u"在线查找照片"_s);
    // The dialog is deleted after it closes, so the pointer ask() returns is good only until an
    // answer or a close.
    setAttribute(Qt::WA_DeleteOnClose);
    // Window-modal: input is blocked only to the window it is over, not to the program's other
    // windows.
    setWindowModality(Qt::WindowModal);

    auto* text = new QLabel(explanation(), this);
    text->setObjectName(u"explanation"_s);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* allow = buttons->addButton(u"允许"_s, QDialogButtonBox::AcceptRole);
    allow->setObjectName(u"allow"_s);
    QPushButton* refuse = buttons->addButton(u"不允许"_s, QDialogButtonBox::RejectRole);
    refuse->setObjectName(u"refuse"_s);
    // Nothing leaves the computer on a stray Enter.
    refuse->setDefault(true);
    refuse->setFocus();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(buttons);
    setMinimumWidth(420);

    // Both buttons go through answer(), which sets m_answered before done() runs, so done() adds
    // no Unasked answer of its own.
    connect(allow, &QPushButton::clicked, this, [this] { answer(Settings::OnlineLookups::Allowed); });
    connect(refuse, &QPushButton::clicked, this, [this] { answer(Settings::OnlineLookups::Refused); });
}

void OnlineLookupConsent::answer(Settings::OnlineLookups answer)
{
    m_answered = true;
    Q_EMIT answered(answer);
    // The dialog's result mirrors the answer: Accepted only for Allowed.
    done(answer == Settings::OnlineLookups::Allowed ? Accepted : Rejected);
}

void OnlineLookupConsent::done(int result)
{
    // Esc or the title bar's close button: no answer.
    if (!m_answered) {
        // Set before the signal, so a slot that closes the dialog again cannot make answered()
        // fire twice.
        m_answered = true;
        Q_EMIT answered(Settings::OnlineLookups::Unasked);
    }
    QDialog::done(result);
}

OnlineLookupConsent* OnlineLookupConsent::ask(QWidget* over)
{
    auto* dialog = new OnlineLookupConsent(over);
    // open() returns at once, unlike exec(), so the caller connects to answered() before the user
    // can choose.
    dialog->open();
    return dialog;
}

QString OnlineLookupConsent::explanation()
{
    return u"在线查找照片时，Verdalis 会把这种植物的学名（例如 Rosa chinensis）发送给 "_s +
           OnlinePhotoSearch::servicesText() +
           u"（先问 iNaturalist，照片不足时再问 Wikimedia Commons），查找公开授权（CC0、公有领域、CC BY、"
           u"CC BY-SA）的照片；"
           u"之后还会向 Wikimedia Commons 发送这种植物已有的 Commons 照片的文件名，查询未注明的作者。"
           u"找到的照片和作者连同授权加入本机的植物目录。除此之外不发送任何信息。"
           u"\n\n是否允许？以后可以在“关于”窗口中更改。"_s;
}
