#include "windows/FrmFree.h"

#include "app/ModResFiles.h"
#include "browser/WebBrowser.h"
#include "settings/Settings.h"
#include "support/ProgramResources.h"
#include "support/Twips.h"

#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

using namespace Qt::Literals::StringLiterals;

namespace {

QPointer<FrmFree> current;

// How long the blank page may take before the picture goes in regardless.
constexpr int pageWaitMs = 30000;
constexpr qsizetype shownCharacters = 25;

void setTextColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

QLabel* placeLabel(QWidget* parent, const QString& name, const QRect& geometry, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    // Some come from the settings: markup there is text to show.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(geometry);
    // Centred: where the system has no Song face, the CJK face's lines are taller
    // than these labels, and the clipping then falls on the blank around them.
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

} // namespace

FrmFree::FrmFree(QWidget* form1)
    : ProgramWindow(form1, nullptr, Qt::Window, u"支持中国自由软件 - 你的支持，是我的最大动力"_s,
                    QSize(6810, 3720))
{
    setObjectName(u"frmFree"_s);
    setMouseTracking(true);
    const QString account = Settings().sponsorshipAccount();

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(u"Frame1"_s);
    Frame1->setGeometry(twipsRect(30, -30, 2685, 2625));
    Label2 = placeLabel(Frame1, u"Label2"_s, twipsRect(120, 240, 2475, 405),
                        u"如果您认为这款软件对您有用，可以通过支付宝给我们支持"_s);
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop); // a text of lines starts at the top
    const struct
    {
        QRect geometry;
        QString text;
    } steps[] = {
        {twipsRect(90, 1020, 1995, 225), u"1.登陆 "_s + Settings().paymentHost()},
        {twipsRect(90, 1305, 1695, 225), u"2.点击 我要付款"_s},
        {twipsRect(90, 1605, 2205, 225), u"3.直接给“亲朋好友”付款"_s},
        {twipsRect(90, 1890, 2415, 225), u"4."_s + account},
        {twipsRect(90, 2190, 1305, 225), u"5.付款成功"_s},
        {twipsRect(900, 750, 945, 255), u"赞助流程:"_s},
    };
    for (const auto& [geometry, text] : steps)
        Label1.append(placeLabel(Frame1, u"Label1_"_s + QString::number(Label1.size()), geometry, text));
    // Moves that only track the mouse reach none but the control under it, and only
    // when it asks for them.
    for (QWidget* control : std::initializer_list<QWidget*>{Frame1, Label2}) {
        control->setMouseTracking(true);
        control->installEventFilter(this);
    }
    for (QLabel* label : std::as_const(Label1)) {
        label->setMouseTracking(true);
        label->installEventFilter(this);
    }

    T1 = new QTimer(this);
    T1->setObjectName(u"T1"_s);
    T1->setInterval(100);
    connect(T1, &QTimer::timeout, this, &FrmFree::T1_Timer);

    Text1 = new QLineEdit(this);
    Text1->setObjectName(u"Text1"_s);
    Text1->setGeometry(twipsRect(30, 2700, 2685, 270));
    Text1->setAlignment(Qt::AlignCenter);
    Text1->setMouseTracking(true);
    Text1->installEventFilter(this);

    Command2 = new QPushButton(u"支持中国自由软件"_s, this);
    Command2->setObjectName(u"Command2"_s);
    Command2->setGeometry(twipsRect(30, 3180, 2685, 375));
    connect(Command2, &QPushButton::clicked, this, [] { openBrowserWindow(Settings().paymentHomePage()); });

    auto* view = new QWebEngineView(this);
    view->setObjectName(u"WebBro"_s);
    view->setGeometry(twipsRect(2760, 60, 4005, 3615));
    WebBro = WebBrowser::create(view);
}

FrmFree* FrmFree::instance(QWidget* form1)
{
    if (!current || current->isUnloaded())
        current = new FrmFree(form1);
    return current;
}

FrmFree* FrmFree::loaded()
{
    return current && !current->isUnloaded() ? current.data() : nullptr;
}

void FrmFree::Load()
{
    const TwipsFrame form = form1Frame();
    // Beside the main window's right edge.
    moveToTwips(form.left + form.width, form.top + 50);

    const QString account = Settings().sponsorshipAccount();
    strMarquee = u"接受赞助支付宝帐号"_s + u"< "_s + account + u" <"_s + QString(17, u' ') + u"< "_s;
    lngMarqueeLen = strMarquee.size();
    T1->start();
    ModResFiles::blnFreeShown() = true;
    showSponsorshipPage();
}

void FrmFree::Unload()
{
    ModResFiles::blnFreeShown() = false;
}

void FrmFree::showSponsorshipPage()
{
    if (!WebBro)
        return;
    const QString directory = ModResFiles::strSysDir();
    // A blank page as about:blank is, but at the data directory's address: a page
    // from anywhere else may not show a local file, and the picture is one.
    WebBro->view()->setHtml(QString(), QUrl::fromLocalFile(directory + u"/"_s));

    // Served events: no input, so nothing the user does runs while this window loads.
    const QPointer<FrmFree> self(this);
    QEventLoop wait;
    connect(WebBro, &WebBrowser::readyStateChanged, &wait, [&wait](int state) {
        if (state == WebBrowser::Complete)
            wait.quit();
    });
    QTimer::singleShot(pageWaitMs, &wait, &QEventLoop::quit);
    if (WebBro->ReadyState() != WebBrowser::Complete)
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    if (!self || !WebBro)
        return;

    const QString picture = QUrl::fromLocalFile(directory + u"/A.dat"_s).toString(QUrl::FullyEncoded);
    WebBro->Document().body().insertAdjacentHTML(u"BeforeEnd"_s, ProgramResources::string101() +
                                                                     picture.toHtmlEscaped() +
                                                                     ProgramResources::string102());
}

void FrmFree::T1_Timer()
{
    if (strMarquee.isEmpty())
        return;
    strMarquee = strMarquee.mid(1) + strMarquee.front();
    Text1->setText(strMarquee.left(shownCharacters));
}

void FrmFree::pointerOver(QWidget* control)
{
    // start() on a running timer would put its next step off with every move.
    if (!control) {
        if (!T1->isActive())
            T1->start();
    } else if (control == Frame1) {
        for (QLabel* label : std::as_const(Label1))
            setTextColour(label, QColor(0, 0, 0));
        if (!T1->isActive())
            T1->start();
        setTextColour(Label2, QColor(0, 0, 0));
    } else if (control == Label2) {
        setTextColour(Label2, QColor(0, 0, 255));
    } else if (const qsizetype index = Label1.indexOf(control); index >= 0) {
        setTextColour(Label1[index], QColor(0, 255, 0));
    } else if (control == Text1) {
        // Held still so that it can be read and copied.
        T1->stop();
        Text1->setText(Settings().sponsorshipAccount());
    }
}

void FrmFree::mouseMoveEvent(QMouseEvent* event)
{
    // Moves over a control that ignores them come here as well.
    if (!childAt(event->position().toPoint()))
        pointerOver(nullptr);
    QWidget::mouseMoveEvent(event);
}

bool FrmFree::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The frame sees the moves its labels ignore: only its bare area counts.
        if (watched != Frame1 || !Frame1->childAt(mouse->position().toPoint()))
            pointerOver(static_cast<QWidget*>(watched));
    } else if (watched == Text1 && event->type() == QEvent::MouseButtonPress &&
               static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        Text1->selectAll();
    }
    return ProgramWindow::eventFilter(watched, event);
}
