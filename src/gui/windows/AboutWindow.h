// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/settings/Settings.h"
#include "gui/windows/CompanionWindow.h"

#include <QCursor>

class ProgramContext;
class QCheckBox;
class QLabel;

// "关于": the program's name, the maker's home page and the photos' source, the chat
// button, the way to the sponsorship window, where the plant names come from, where
// photos come from and how to get more, and whether photo pages may look photos up
// online (the user's answer, changed here as well).
class AboutWindow final : public CompanionWindow
{
    Q_OBJECT

public:
    // A dialog of `mainWindow`, placed by it when it first shows.
    AboutWindow(const ProgramContext& context, QWidget* mainWindow);

    // The line that credits the plant names' source, and that source's DOI (its
    // tooltip and accessible description).
    static QString plantNamesCredit();
    static QString plantNamesDoi();
    // The photos' sources and the ways to more photos; what the check box allowing
    // online lookups says of them.
    static QString morePhotosText();
    static QString onlineLookupsHint();

Q_SIGNALS:
    // Its 支持中国自由软件 button: the sponsorship window is to show instead of this one.
    void sponsorshipRequested();

protected:
    void prepare() override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool writeSponsorshipPicture(QString* error) const;
    void pointerOver(QWidget* control);
    // What a click on a link, or a key on it, opens.
    void openLink(const QObject* link);
    void openChat();
    void showSponsorship();
    void showOnlineLookups(Settings::OnlineLookups answer);

    const ProgramContext& m_context;
    // The name, the maker's home page (a link), the photos' source (its second part a
    // link) and the photographers' rights, top to bottom.
    QList<QLabel*> m_labels;
    QLabel* m_homePageLink = nullptr;
    QLabel* m_photoSourceLink = nullptr;
    QLabel* m_chatLink = nullptr;
    QCheckBox* m_onlineLookups = nullptr;
    QCursor m_hand;
    // The link pressed on, until the button is released.
    QObject* m_pressed = nullptr;
};
