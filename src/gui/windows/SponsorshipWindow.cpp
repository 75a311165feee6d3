// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "SponsorshipWindow.h"

#include "core/settings/Settings.h"
#include "gui/browser/WebBrowser.h"
#include "gui/support/Accessibility.h"
#include "gui/support/ProgramContext.h"
#include "gui/support/ProgramResources.h"
#include "gui/support/Twips.h"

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

// How long the blank page may take before the picture goes in regardless.
constexpr int pageWaitMs = 30000;
constexpr qsizetype shownCharacters = 25;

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

SponsorshipWindow::SponsorshipWindow(const ProgramContext& context, QWidget* mainWindow)
    : CompanionWindow(mainWindow, nullptr, Qt::Window, u"支持中国自由软件 - 你的支持，是我的最大动力"_s,
                      QSize(6810, 3720)),
      m_context(context)
{
    setObjectName(u"frmFree"_s);
    setMouseTracking(true);
    const Settings& settings = m_context.settings();

    m_frame = new QGroupBox(this);
    m_frame->setObjectName(u"Frame1"_s);
    m_frame->setGeometry(twipsRect(30, -30, 2685, 2625));
    m_appealLabel = placeLabel(m_frame, u"Label2"_s, twipsRect(120, 240, 2475, 405),
                               u"如果您认为这款软件对您有用，可以通过支付宝给我们支持"_s);
    m_appealLabel->setWordWrap(true);
    m_appealLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop); // a text of lines starts at the top
    const struct
    {
        QRect geometry;
        QString text;
    } steps[] = {
        {twipsRect(90, 1020, 1995, 225), u"1.登陆 "_s + settings.paymentHost()},
        {twipsRect(90, 1305, 1695, 225), u"2.点击 我要付款"_s},
        {twipsRect(90, 1605, 2205, 225), u"3.直接给“亲朋好友”付款"_s},
        {twipsRect(90, 1890, 2415, 225), u"4."_s + settings.sponsorshipAccount()},
        {twipsRect(90, 2190, 1305, 225), u"5.付款成功"_s},
        {twipsRect(900, 750, 945, 255), u"赞助流程:"_s},
    };
    for (const auto& [geometry, text] : steps)
        m_stepLabels.append(
            placeLabel(m_frame, u"Label1_"_s + QString::number(m_stepLabels.size()), geometry, text));
    // Moves that only track the mouse reach none but the control under it, and only
    // when it asks for them.
    for (QWidget* control : std::initializer_list<QWidget*>{m_frame, m_appealLabel}) {
        control->setMouseTracking(true);
        control->installEventFilter(this);
    }
    for (QLabel* label : std::as_const(m_stepLabels)) {
        label->setMouseTracking(true);
        label->installEventFilter(this);
    }

    m_marqueeTimer = new QTimer(this);
    m_marqueeTimer->setObjectName(u"T1"_s);
    m_marqueeTimer->setInterval(100);
    connect(m_marqueeTimer, &QTimer::timeout, this, &SponsorshipWindow::advanceMarquee);

    m_marqueeField = new QLineEdit(this);
    m_marqueeField->setObjectName(u"Text1"_s);
    m_marqueeField->setGeometry(twipsRect(30, 2700, 2685, 270));
    m_marqueeField->setAlignment(Qt::AlignCenter);
    m_marqueeField->setMouseTracking(true);
    m_marqueeField->installEventFilter(this);

    auto* paymentButton = new QPushButton(u"支持中国自由软件"_s, this);
    paymentButton->setObjectName(u"Command2"_s);
    paymentButton->setGeometry(twipsRect(30, 3180, 2685, 375));
    connect(paymentButton, &QPushButton::clicked, this, [this] {
        WebBrowser::openLinkWindow(m_context.browserProfile(), m_context.settings().paymentHomePage());
    });

    auto* view = new QWebEngineView(this);
    view->setObjectName(u"WebBro"_s);
    view->setGeometry(twipsRect(2760, 60, 4005, 3615));
    m_page = WebBrowser::create(view, m_context.browserProfile());

    // The labels are named by their text; the rest says what it is.
    Accessibility::describe(m_frame, u"赞助流程"_s);
    Accessibility::describe(m_marqueeField, u"支付宝帐号"_s, u"接受赞助的支付宝帐号，滚动显示"_s);
    Accessibility::describe(paymentButton, paymentButton->text(), u"在浏览器窗口中打开支付服务的主页"_s);
    Accessibility::describe(view, u"赞助图片"_s, u"图片链接到支付服务的安全主页"_s);
}

void SponsorshipWindow::setVisible(bool visible)
{
    CompanionWindow::setVisible(visible);
    if (visible && !isClosing())
        m_up = true;
}

void SponsorshipWindow::putAway()
{
    hide();
    m_up = false;
}

void SponsorshipWindow::prepare()
{
    const TwipsFrame main = mainWindowFrame();
    // Beside the main window's right edge.
    moveToTwips(main.left + main.width, main.top + 50);

    m_marquee = u"接受赞助支付宝帐号"_s + u"< "_s + m_context.settings().sponsorshipAccount() + u" <"_s +
                QString(17, u' ') + u"< "_s;
    m_marqueeTimer->start();
    showSponsorshipPage();
}

void SponsorshipWindow::onClosed()
{
    m_up = false;
}

void SponsorshipWindow::showSponsorshipPage()
{
    const QString directory = m_context.dataDirectory();
    // A blank page as about:blank is, but at the data directory's address: a page
    // from anywhere else may not show a local file, and the picture is one.
    m_page->view()->setHtml(QString(), QUrl::fromLocalFile(directory + u"/"_s));
    // The view is this window's: it lives as long as the continuation can run.
    m_page->whenLoaded(this, pageWaitMs, [this, directory] {
        const QString picture = QUrl::fromLocalFile(directory + u"/A.dat"_s).toString(QUrl::FullyEncoded);
        m_page->document().body().insertAdjacentHTML(
            u"BeforeEnd"_s, ProgramResources::string101(m_context.settings().paymentSecureHomePage()) +
                                picture.toHtmlEscaped() + ProgramResources::string102());
    });
}

void SponsorshipWindow::advanceMarquee()
{
    if (m_marquee.isEmpty())
        return;
    m_marquee = m_marquee.mid(1) + m_marquee.front();
    m_marqueeField->setText(m_marquee.left(shownCharacters));
}

void SponsorshipWindow::pointerOver(QWidget* control)
{
    // start() on a running timer would put its next step off with every move.
    if (!control) {
        if (!m_marqueeTimer->isActive())
            m_marqueeTimer->start();
    } else if (control == m_frame) {
        for (QLabel* label : std::as_const(m_stepLabels))
            setPlainColour(label);
        if (!m_marqueeTimer->isActive())
            m_marqueeTimer->start();
        setPlainColour(m_appealLabel);
    } else if (control == m_appealLabel) {
        setTextColour(m_appealLabel, QColor(0, 0, 255));
    } else if (const qsizetype index = m_stepLabels.indexOf(control); index >= 0) {
        setTextColour(m_stepLabels[index], QColor(0, 255, 0));
    } else if (control == m_marqueeField) {
        // Held still so that it can be read and copied.
        m_marqueeTimer->stop();
        m_marqueeField->setText(m_context.settings().sponsorshipAccount());
    }
}

void SponsorshipWindow::mouseMoveEvent(QMouseEvent* event)
{
    // Moves over a control that ignores them come here as well.
    if (!childAt(event->position().toPoint()))
        pointerOver(nullptr);
    QWidget::mouseMoveEvent(event);
}

bool SponsorshipWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The frame sees the moves its labels ignore: only its bare area counts.
        if (watched != m_frame || !m_frame->childAt(mouse->position().toPoint()))
            pointerOver(static_cast<QWidget*>(watched));
    } else if (watched == m_marqueeField && event->type() == QEvent::MouseButtonPress &&
               static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        m_marqueeField->selectAll();
    }
    return CompanionWindow::eventFilter(watched, event);
}
