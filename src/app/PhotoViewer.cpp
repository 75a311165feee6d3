// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "PhotoViewer.h"

#include "core/support/Logging.h"
#include "gui/support/OnlinePhotoSearch.h"

#include <QEventLoopLocker>
#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// A viewer that ended normally before it took a page had been closing as the page
// went; one more that does the same is not to be trusted with it.
constexpr int viewerTries = 2;

} // namespace

PhotoViewer::PhotoViewer(QString program, QStringList arguments, PhotoPages* fallback,
                         OnlinePhotoSearch* search, QObject* parent)
    : PhotoPages(parent), m_program(std::move(program)), m_arguments(std::move(arguments)),
      m_fallback(fallback), m_search(search)
{
    if (m_search) {
        // An answer given in the About window reaches the pages open in the viewer.
        connect(m_search, &OnlinePhotoSearch::consentChanged, this, [this](Settings::OnlineLookups answer) {
            if (!m_takingAnswer && m_process)
                sendLine({{u"consent"_s, answerName(answer)}});
        });
    }
}

PhotoViewer::~PhotoViewer()
{
    if (!m_process)
        return;
    // Deleting the QProcess would kill the viewer and its windows with it: it is let go
    // instead, with its input closed, as if this process had ended.
    disconnect(m_process, nullptr, this, nullptr);
    m_process->closeWriteChannel();
    m_process->setParent(nullptr);
    m_process = nullptr;
}

QString PhotoViewer::answerName(Settings::OnlineLookups answer)
{
    switch (answer) {
    case Settings::OnlineLookups::Allowed:
        return u"allowed"_s;
    case Settings::OnlineLookups::Refused:
        return u"refused"_s;
    case Settings::OnlineLookups::Unasked:
        break;
    }
    return u"unasked"_s;
}

bool PhotoViewer::answerOf(const QString& name, Settings::OnlineLookups* answer)
{
    for (const Settings::OnlineLookups known :
         {Settings::OnlineLookups::Allowed, Settings::OnlineLookups::Refused,
          Settings::OnlineLookups::Unasked}) {
        if (name == answerName(known)) {
            *answer = known;
            return true;
        }
    }
    return false;
}

qint64 PhotoViewer::processId() const
{
    return m_process ? m_process->processId() : 0;
}

void PhotoViewer::open(const QString& plant)
{
    send({++m_lastRequest, plant, 0});
}

void PhotoViewer::send(const Request& request)
{
    if (!m_process && !startViewer()) {
        openHere({request}, u"the viewer cannot start"_s);
        return;
    }
    m_unanswered.append(request);
    sendLine({{u"open"_s, request.plant}, {u"request"_s, request.number}});
}

void PhotoViewer::sendLine(const QJsonObject& message)
{
    m_process->write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
}

bool PhotoViewer::startViewer()
{
    if (m_program.isEmpty())
        return false;
    auto* process = new QProcess(this);
    // Its notes go where this process's go.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(process, &QProcess::readyReadStandardOutput, this, &PhotoViewer::readAnswers);
    connect(process, &QProcess::finished, this, &PhotoViewer::onFinished);
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            onFailedToStart();
    });
    connect(process, &QProcess::started, this, [this, process] { Q_EMIT started(process->processId()); });
    m_process = process;
    if (!m_keepRunning)
        m_keepRunning = std::make_unique<QEventLoopLocker>();
    process->start(m_program, m_arguments);
    // A failure to start has been said by now, and the process is gone.
    return m_process != nullptr;
}

void PhotoViewer::readAnswers()
{
    QProcess* process = m_process;
    while (process && process == m_process && process->canReadLine()) {
        const QByteArray line = process->readLine().trimmed();
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        if (document.isObject())
            take(document.object());
        else if (!line.isEmpty())
            qCWarning(lcPhotos).noquote() << "the photo viewer said what it cannot mean:" << line;
    }
}

void PhotoViewer::take(const QJsonObject& message)
{
    if (message.contains(u"opened"_s)) {
        const qint64 number = message.value(u"opened"_s).toInteger();
        m_unanswered.removeIf([number](const Request& request) { return request.number == number; });
    } else if (message.contains(u"shown"_s)) {
        Q_EMIT pageShown(message.value(u"shown"_s).toString());
    } else if (message.contains(u"photosAdded"_s)) {
        Q_EMIT photosAdded(message.value(u"photosAdded"_s).toString());
    } else if (message.contains(u"consent"_s)) {
        Settings::OnlineLookups answer{};
        if (m_search && answerOf(message.value(u"consent"_s).toString(), &answer)) {
            // The viewer has kept it in the settings file; this process's windows follow.
            m_takingAnswer = true;
            m_search->setConsent(answer);
            m_takingAnswer = false;
        }
    }
}

void PhotoViewer::onFinished(int exitCode, QProcess::ExitStatus status)
{
    QProcess* finished = m_process;
    if (!finished)
        return;
    // What it said last is still to be read.
    readAnswers();
    m_process = nullptr;
    finished->deleteLater();
    const QList<Request> unanswered = std::exchange(m_unanswered, {});
    // Kept until a new viewer holds the event loop: letting go first would end the program.
    std::unique_ptr<QEventLoopLocker> keepRunning = std::move(m_keepRunning);
    if (status != QProcess::NormalExit || exitCode != 0) {
        qCWarning(lcPhotos).noquote()
            << "the photo viewer ended with"
            << (status == QProcess::NormalExit ? u"status %1"_s.arg(exitCode) : u"a crash"_s);
        openHere(unanswered, u"the photo viewer failed"_s);
    } else {
        // It was ending as these went: a new viewer takes them.
        for (Request request : unanswered) {
            if (++request.tries >= viewerTries)
                openHere({request}, u"the photo viewer ended without taking the page"_s);
            else
                send(request);
        }
    }
    Q_EMIT PhotoViewer::ended();
}

void PhotoViewer::onFailedToStart()
{
    QProcess* failed = std::exchange(m_process, nullptr);
    if (!failed)
        return;
    const QString why = u"the photo viewer %1 did not start: %2"_s.arg(m_program, failed->errorString());
    failed->deleteLater();
    m_keepRunning.reset();
    openHere(std::exchange(m_unanswered, {}), why);
}

void PhotoViewer::openHere(const QList<Request>& requests, const QString& why)
{
    for (const Request& request : requests) {
        qCWarning(lcPhotos).noquote() << why << "- the page of" << request.plant << "opens in this process";
        if (m_fallback)
            m_fallback->open(request.plant);
    }
}
