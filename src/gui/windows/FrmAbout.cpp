#include "windows/FrmAbout.h"

#include "app/ModResFiles.h"
#include "catalogue/CatalogueFile.h"
#include "settings/Settings.h"
#include "support/ProgramResources.h"
#include "support/Twips.h"
#include "windows/FrmFree.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

QPointer<FrmAbout> current;

const QColor linkHighlight(0, 255, 0);
const QColor plainText(0, 0, 0);

void setTextColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

void reportFailure(const QString& message)
{
    std::fprintf(stderr, "verdalis: %s\n", message.toUtf8().constData());
    std::fflush(stderr);
}

} // namespace

FrmAbout::FrmAbout(QWidget* form1)
    // A dialog of the main window: no task bar entry of its own.
    : ProgramWindow(form1, form1, Qt::Dialog, u"关于"_s, QSize(3900, 1725)),
      m_hand(ProgramResources::handCursor())
{
    setObjectName(u"frmAbout"_s);
    setMouseTracking(true);

    const struct
    {
        QRect geometry;
        QString text;
    } labels[] = {
        {twipsRect(870, 180, 2235, 165), u"Verdalis V1.0"_s},
        {twipsRect(870, 390, 2985, 225), Settings().makerHomePage()},
        {twipsRect(870, 810, 1635, 165), u"数据库图片连接来自"_s},
        {twipsRect(2550, 810, 1185, 165), Settings().photoSourceName()},
        {twipsRect(870, 1050, 2865, 165), u"照片版板归照片作者所有."_s},
    };
    for (const auto& [geometry, text] : labels) {
        auto* label = new QLabel(text, this);
        label->setObjectName(u"lbl1_"_s + QString::number(lbl1.size()));
        // Some come from the settings: markup there is text to show.
        label->setTextFormat(Qt::PlainText);
        label->setGeometry(geometry);
        // Centred: the CJK font's lines are taller than these labels, and so the
        // clipping falls on the blank above and below the characters.
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        lbl1.append(label);
    }
    QFont address = lbl1[1]->font();
    address.setFamilies(
        {u"SimSun"_s, u"宋体"_s, u"NSimSun"_s, u"Noto Serif CJK SC"_s, u"Noto Sans CJK SC"_s});
    address.setPointSizeF(10.5);
    address.setWeight(QFont::Normal);
    lbl1[1]->setFont(address);

    img1 = new QLabel(this);
    img1->setObjectName(u"img1"_s);
    img1->setGeometry(twipsRect(870, 1290, 1005, 345));
    img1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    img1->setPixmap(ProgramResources::chatButtonPicture());

    Command2 = new QPushButton(u"支持中国自由软件"_s, this);
    Command2->setObjectName(u"Command2"_s);
    Command2->setGeometry(twipsRect(2070, 1290, 1665, 345));
    connect(Command2, &QPushButton::clicked, this, &FrmAbout::Command2_Click);

    Image1 = new QLabel(this);
    Image1->setObjectName(u"Image1"_s);
    Image1->setGeometry(twipsRect(60, 60, 720, 720));
    Image1->setPixmap(ProgramResources::programIcon().pixmap(48, 48));

    // Moves that only track the mouse reach none but the control under it, and only
    // when it asks for them: the plain labels, the button and the icon do not.
    for (QWidget* link : std::initializer_list<QWidget*>{lbl1[1], lbl1[3], img1}) {
        link->setMouseTracking(true);
        link->installEventFilter(this);
    }
}

FrmAbout* FrmAbout::instance(QWidget* form1)
{
    if (!current || current->isUnloaded())
        current = new FrmAbout(form1);
    return current;
}

FrmAbout* FrmAbout::loaded()
{
    return current && !current->isUnloaded() ? current.data() : nullptr;
}

void FrmAbout::Load()
{
    const TwipsFrame form = form1Frame();
    moveToTwips(form.left + 70, form.top + 1850);

    // The sponsorship window's page shows the picture from this file.
    QString error;
    if (!CatalogueFile::systemDirectory(&ModResFiles::strSysDir(), &error)) {
        reportFailure(error);
        return;
    }
    const QString path = ModResFiles::strSysDir() + u"/A.dat"_s;
    const QByteArray picture = ProgramResources::sponsorshipPicture();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(picture) != picture.size())
        reportFailure(u"无法写入赞助图片 "_s + QDir::toNativeSeparators(path) + u"："_s + file.errorString());
}

void FrmAbout::pointerOver(QWidget* control)
{
    if (!control) {
        for (QLabel* label : std::as_const(lbl1))
            setTextColour(label, plainText);
        setCursor(Qt::ArrowCursor);
    } else if (control == lbl1[1] || control == lbl1[3]) {
        setTextColour(static_cast<QLabel*>(control), linkHighlight);
        setCursor(m_hand);
    } else if (control == img1) {
        setCursor(m_hand);
    }
}

void FrmAbout::mouseMoveEvent(QMouseEvent* event)
{
    // Moves over a link, which ignores them, come here as well.
    if (!childAt(event->position().toPoint()))
        pointerOver(nullptr);
    QWidget::mouseMoveEvent(event);
}

bool FrmAbout::eventFilter(QObject* watched, QEvent* event)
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
            if (click) {
                if (watched == img1)
                    img1_Click();
                else
                    lbl1_Click(int(lbl1.indexOf(static_cast<QLabel*>(watched))));
            }
        }
    }
    return ProgramWindow::eventFilter(watched, event);
}

void FrmAbout::lbl1_Click(int index)
{
    openBrowserWindow(index == 1 ? Settings().makerHomePage() : Settings().photoSourceHomePage());
}

void FrmAbout::img1_Click()
{
    const QByteArray address =
        "tencent://message/?uin=" + QUrl::toPercentEncoding(Settings().messagingAccount()) +
        "&Site=" + QUrl::toPercentEncoding(Settings().messagingNickname()) + "&Menu=yes";
    // Whether anything on this machine takes such an address is not ours to know.
    QDesktopServices::openUrl(QUrl::fromEncoded(address, QUrl::StrictMode));
}

void FrmAbout::Command2_Click()
{
    // Its loading serves events: either window may be gone when it is done.
    const QPointer<FrmAbout> self(this);
    const QPointer<FrmFree> free = FrmFree::instance(form1());
    free->show();
    if (free && !free->isUnloaded())
        ModResFiles::blnFreeShown() = true;
    if (self)
        hide();
}
