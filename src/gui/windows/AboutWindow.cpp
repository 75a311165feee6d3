// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "AboutWindow.h"

#include "core/photopage/PhotoPage.h"
#include "core/support/Errors.h"
#include "core/support/Logging.h"
#include "gui/browser/WebBrowser.h"
#include "gui/support/Accessibility.h"
#include "gui/support/ErrorLine.h"
#include "gui/support/OnlinePhotoSearch.h"
#include "gui/support/ProgramContext.h"
#include "gui/support/ProgramResources.h"
#include "gui/support/Twips.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

const QColor linkHighlight(0, 255, 0);

void setTextColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// Back to the text colour of the palette the window has, light or dark.
void setPlainColour(QLabel* label)
{
    label->setPalette(QPalette());
}

QString opensInBrowser(const QString& address)
{
    return address + u"。回车键或空格键在浏览器窗口中打开"_s;
}

// Under the chat picture and the button, across the window: two lines of the window's
// font. The window is taller than it was by this line, the photos' lines below and a
// margin.
constexpr int plantNamesTop = 1710;
constexpr int plantNamesHeight = 540;
// Below: where photos come from and how to get more (four lines at most), then the
// check box that allows online lookups.
constexpr int morePhotosTop = plantNamesTop + plantNamesHeight;
constexpr int morePhotosHeight = 1080;
constexpr int onlineLookupsTop = morePhotosTop + morePhotosHeight;
constexpr int onlineLookupsHeight = 300;

} // namespace

AboutWindow::AboutWindow(const ProgramContext& context, QWidget* mainWindow)
    // A dialog of the main window: no task bar entry of its own.
    : CompanionWindow(mainWindow, mainWindow, Qt::Dialog, u"关于"_s,
                      QSize(3900, onlineLookupsTop + onlineLookupsHeight + 60)),
      m_context(context), m_hand(ProgramResources::handCursor())
{
    setObjectName(u"frmAbout"_s);
    setMouseTracking(true);

    const Settings& settings = m_context.settings();
    const struct
    {
        QRect geometry;
        QString text;
    } labels[] = {
        {twipsRect(870, 180, 2235, 165), u"Verdalis V1.0"_s},
        {twipsRect(870, 390, 2985, 225), settings.makerHomePage()},
        {twipsRect(870, 810, 1635, 165), u"数据库图片连接来自"_s},
        {twipsRect(2550, 810, 1185, 165), settings.photoSourceName()},
        {twipsRect(870, 1050, 2865, 165), u"照片版板归照片作者所有."_s},
    };
    for (const auto& [geometry, text] : labels) {
        auto* label = new QLabel(text, this);
        label->setObjectName(u"lbl1_"_s + QString::number(m_labels.size()));
        // Some come from the settings: markup there is text to show.
        label->setTextFormat(Qt::PlainText);
        label->setGeometry(geometry);
        // Centred: the CJK font's lines are taller than these labels, and so the
        // clipping falls on the blank above and below the characters.
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_labels.append(label);
    }
    m_homePageLink = m_labels[1];
    m_photoSourceLink = m_labels[3];
    QFont address = m_homePageLink->font();
    address.setFamilies(
        {u"SimSun"_s, u"宋体"_s, u"NSimSun"_s, u"Noto Serif CJK SC"_s, u"Noto Sans CJK SC"_s});
    address.setPointSizeF(10.5);
    address.setWeight(QFont::Normal);
    m_homePageLink->setFont(address);

    m_chatLink = new QLabel(this);
    m_chatLink->setObjectName(u"img1"_s);
    m_chatLink->setGeometry(twipsRect(870, 1290, 1005, 345));
    m_chatLink->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_chatLink->setPixmap(ProgramResources::chatButtonPicture());

    auto* sponsorButton = new QPushButton(u"支持中国自由软件"_s, this);
    sponsorButton->setObjectName(u"Command2"_s);
    sponsorButton->setGeometry(twipsRect(2070, 1290, 1665, 345));
    connect(sponsorButton, &QPushButton::clicked, this, &AboutWindow::showSponsorship);

    // Where the plant names come from, as the checklist asks to be cited.
    auto* plantNames = new QLabel(plantNamesCredit(), this);
    plantNames->setObjectName(u"lblPlantNames"_s);
    plantNames->setTextFormat(Qt::PlainText);
    plantNames->setWordWrap(true);
    plantNames->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    plantNames->setGeometry(twipsRect(60, plantNamesTop, 3780, plantNamesHeight));
    plantNames->setToolTip(plantNamesDoi());

    auto* morePhotos = new QLabel(morePhotosText(), this);
    morePhotos->setObjectName(u"lblMorePhotos"_s);
    morePhotos->setTextFormat(Qt::PlainText);
    morePhotos->setWordWrap(true);
    morePhotos->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    morePhotos->setGeometry(twipsRect(60, morePhotosTop, 3780, morePhotosHeight));

    // Without the lookups (a program that offers none) there is nothing to allow.
    m_onlineLookups = new QCheckBox(u"允许在线查找照片"_s, this);
    m_onlineLookups->setObjectName(u"chkOnlineLookups"_s);
    m_onlineLookups->setGeometry(twipsRect(60, onlineLookupsTop, 3780, onlineLookupsHeight));
    m_onlineLookups->setToolTip(onlineLookupsHint());
    OnlinePhotoSearch* search = m_context.photoSearch();
    m_onlineLookups->setEnabled(search != nullptr);
    showOnlineLookups(search ? search->consent() : Settings::OnlineLookups::Unasked);
    if (search) {
        // The answer may also come from a photo page while this window is open.
        connect(search, &OnlinePhotoSearch::consentChanged, this, &AboutWindow::showOnlineLookups);
        connect(m_onlineLookups, &QCheckBox::clicked, this, [this, search](bool allowed) {
            QString error;
            if (!search->setConsent(
                    allowed ? Settings::OnlineLookups::Allowed : Settings::OnlineLookups::Refused, &error))
                qCWarning(lcPhotos).noquote()
                    << "the answer on online lookups is not kept for the next run:" << error;
        });
    }

    auto* icon = new QLabel(this);
    icon->setObjectName(u"Image1"_s);
    icon->setGeometry(twipsRect(60, 60, 720, 720));
    icon->setPixmap(ProgramResources::programIcon().pixmap(48, 48));

    // The links take the focus from Tab alone, in the order they read, and keys open
    // them as a click does. The focus starts on the button, as it did before they took it.
    Accessibility::makeLink(m_homePageLink, u"作者主页"_s, opensInBrowser(settings.makerHomePage()));
    Accessibility::makeLink(m_photoSourceLink, u"照片来源："_s + settings.photoSourceName(),
                            opensInBrowser(settings.photoSourceHomePage()));
    Accessibility::makeLink(m_chatLink, u"即时通信聊天"_s, u"与作者即时通信聊天。回车键或空格键打开"_s);
    for (QLabel* link : {m_homePageLink, m_photoSourceLink, m_chatLink})
        connect(link, &QLabel::linkActivated, this, [this, link] { openLink(link); });
    Accessibility::describe(sponsorButton, sponsorButton->text(), u"打开赞助窗口"_s);
    Accessibility::describe(icon, u"Verdalis 图标"_s);
    Accessibility::describe(plantNames, plantNamesCredit().remove(u'\n'), plantNamesDoi());
    Accessibility::describe(morePhotos, morePhotosText());
    sponsorButton->setFocus();

    // Moves that only track the mouse reach none but the control under it, and only
    // when it asks for them: the plain labels, the button and the icon do not.
    for (QWidget* link : std::initializer_list<QWidget*>{m_homePageLink, m_photoSourceLink, m_chatLink}) {
        link->setMouseTracking(true);
        link->installEventFilter(this);
    }
}

QString AboutWindow::plantNamesCredit()
{
    // Two lines, broken where the reader pauses rather than inside a name.
    return u"植物名称来自《中国植物物种名录2023版》\n（中国科学院植物科学数据中心）"_s;
}

QString AboutWindow::plantNamesDoi()
{
    return u"DOI 10.12282/plantdata.1390"_s;
}

QString AboutWindow::morePhotosText()
{
    return u"照片来自维基共享资源（Wikimedia Commons）和 iNaturalist。照片页的“"_s +
           PhotoPage::findPhotosLabel() +
           u"”按钮在这两处查找更多照片，另有右键菜单和 verdalis-photos 命令。"_s;
}

QString AboutWindow::onlineLookupsHint()
{
    return u"允许后，照片页可以把植物的学名发送给 "_s + OnlinePhotoSearch::servicesText() +
           u"，查找公开授权的照片"_s;
}

void AboutWindow::showOnlineLookups(Settings::OnlineLookups answer)
{
    m_onlineLookups->setChecked(answer == Settings::OnlineLookups::Allowed);
    // Not yet answered is told apart from refused, for screen readers too.
    Accessibility::describe(m_onlineLookups, m_onlineLookups->text(),
                            onlineLookupsHint() + (answer == Settings::OnlineLookups::Unasked
                                                       ? u"。尚未选择：第一次查找时会询问"_s
                                                       : QString()));
}

void AboutWindow::prepare()
{
    const TwipsFrame main = mainWindowFrame();
    moveToTwips(main.left + 70, main.top + 1850);

    // The sponsorship window's page shows the picture from this file. Without it that
    // page lacks its picture: say so where the program was started.
    QString error;
    if (!writeSponsorshipPicture(&error))
        printErrorLine(error);
}

bool AboutWindow::writeSponsorshipPicture(QString* error) const
{
    const QString path = m_context.dataDirectory() + u"/A.dat"_s;
    const QByteArray picture = ProgramResources::sponsorshipPicture();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(picture) != picture.size())
        return fail(error,
                    u"无法写入赞助图片 "_s + QDir::toNativeSeparators(path) + u"："_s + file.errorString());
    return true;
}

void AboutWindow::pointerOver(QWidget* control)
{
    if (!control) {
        for (QLabel* label : std::as_const(m_labels))
            setPlainColour(label);
        setCursor(Qt::ArrowCursor);
    } else if (control == m_homePageLink || control == m_photoSourceLink) {
        setTextColour(static_cast<QLabel*>(control), linkHighlight);
        setCursor(m_hand);
    } else if (control == m_chatLink) {
        setCursor(m_hand);
    }
}

void AboutWindow::mouseMoveEvent(QMouseEvent* event)
{
    // Moves over a link, which ignores them, come here as well.
    if (!childAt(event->position().toPoint()))
        pointerOver(nullptr);
    QWidget::mouseMoveEvent(event);
}

bool AboutWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A click: pressed and released on the same link.
    if (event->type() == QEvent::MouseMove) {
        pointerOver(static_cast<QWidget*>(watched));
    } else if (event->type() == QEvent::MouseButtonPress) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            m_pressed = watched;
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            const bool click = m_pressed == watched &&
                               static_cast<QWidget*>(watched)->rect().contains(mouse->position().toPoint());
            m_pressed = nullptr;
            if (click)
                openLink(watched);
        }
    }
    return CompanionWindow::eventFilter(watched, event);
}

void AboutWindow::openLink(const QObject* link)
{
    if (link == m_chatLink)
        openChat();
    else
        WebBrowser::openLinkWindow(m_context.browserProfile(),
                                   link == m_homePageLink ? m_context.settings().makerHomePage()
                                                          : m_context.settings().photoSourceHomePage());
}

void AboutWindow::openChat()
{
    const Settings& settings = m_context.settings();
    const QByteArray address =
        "tencent://message/?uin=" + QUrl::toPercentEncoding(settings.messagingAccount()) +
        "&Site=" + QUrl::toPercentEncoding(settings.messagingNickname()) + "&Menu=yes";
    // Whether anything on this machine takes such an address is not ours to know.
    QDesktopServices::openUrl(QUrl::fromEncoded(address, QUrl::StrictMode));
}

void AboutWindow::showSponsorship()
{
    Q_EMIT sponsorshipRequested();
    hide();
}
