// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ViewerProgram.h"

#include "app/PhotoViewer.h"
#include "core/catalogue/CatalogueFile.h"
#include "core/support/Logging.h"
#include "gui/browser/BrowserProfile.h"
#include "gui/support/ErrorLine.h"
#include "gui/support/InProcessPhotoPages.h"
#include "gui/support/OnlinePhotoSearch.h"
#include "gui/windows/PhotoWindow.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

using namespace Qt::Literals::StringLiterals;

ViewerProgram::ViewerProgram(StartOptions options) : m_options(std::move(options)) {}

ViewerProgram::~ViewerProgram()
{
    m_pages.reset();
    m_photoSearch.reset();
    // The windows still open go with the profile, before the catalogue its scheme reads.
    if (m_browserProfile)
        m_browserProfile->servePhotos(nullptr, QString());
    m_browserProfile.reset();
}

bool ViewerProgram::prepare(QString* error)
{
    if (!CatalogueFile::systemDirectory(&m_dataDirectory, error))
        return false;
    const QString catalogue =
        m_options.catalogue.isEmpty() ? CatalogueFile::livePath(m_dataDirectory) : m_options.catalogue;
    if (!m_catalogue.open(catalogue, Database::OpenMode::ReadOnly, error))
        return false;
    m_browserProfile = std::make_unique<BrowserProfile>(m_dataDirectory + u"/photo-viewer"_s);
    m_browserProfile->servePhotos(&m_catalogue, m_dataDirectory);
    m_photoSearch =
        std::make_unique<OnlinePhotoSearch>(catalogue, m_settings, QCoreApplication::applicationVersion());
    m_pages = std::make_unique<InProcessPhotoPages>(m_catalogue, m_settings, m_browserProfile.get(),
                                                    m_photoSearch.get());
    connect(m_pages.get(), &PhotoPages::photosAdded, this, [this](const QString& plant) {
        say({{u"photosAdded"_s, plant}});
    });
    // An answer given in a page's dialog: kept in the settings file by the search, and
    // told to the main process's windows.
    connect(m_photoSearch.get(), &OnlinePhotoSearch::consentChanged, this,
            [this](Settings::OnlineLookups answer) {
                if (!m_takingAnswer)
                    say({{u"consent"_s, PhotoViewer::answerName(answer)}});
            });
    return true;
}

int ViewerProgram::run()
{
    // The main process may be gone when an answer goes: the write fails, this process
    // and its windows stay.
    std::signal(SIGPIPE, SIG_IGN);
    // Standard output is the pipe to the main process, for the answers alone: whatever
    // else writes there (the web engine's processes inherit it) goes to standard error.
    const int answers = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (answers < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0 ||
        !m_answers.open(answers, QIODevice::WriteOnly | QIODevice::Unbuffered,
                        QFileDevice::AutoCloseHandle)) {
        printErrorLine(u"照片窗口进程无法启动：%1"_s.arg(QString::fromLocal8Bit(std::strerror(errno))));
        return 1;
    }
    ::fcntl(STDIN_FILENO, F_SETFD, FD_CLOEXEC);
    Application::useProgramLook();
    QString error;
    if (!prepare(&error)) {
        printErrorLine(error);
        return 1;
    }
    m_requests = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_requests, &QSocketNotifier::activated, this, &ViewerProgram::readRequests);
    // The program quits now; a page asked for meanwhile goes to the next viewer.
    connect(qApp, &QGuiApplication::lastWindowClosed, this, [this] { m_ending = true; });
    return QApplication::exec();
}

void ViewerProgram::readRequests()
{
    char buffer[4096];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (got <= 0) {
        m_requests->setEnabled(false);
        qCInfo(lcPhotos) << "the main process has gone: the photo windows open stay until closed";
        if (m_opened == 0)
            QCoreApplication::quit();
        return;
    }
    m_pending.append(buffer, got);
    for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        take(line);
    }
}

void ViewerProgram::take(const QByteArray& line)
{
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (!document.isObject()) {
        qCWarning(lcPhotos).noquote() << "the photo viewer was asked what it cannot mean:" << line;
        return;
    }
    const QJsonObject request = document.object();
    if (request.contains(u"open"_s)) {
        // Not taken: the main process gives it to the next viewer.
        if (m_ending)
            return;
        const QString plant = request.value(u"open"_s).toString();
        PhotoWindow* window = m_pages->openWindow(plant);
        ++m_opened;
        connect(window, &PhotoWindow::filled, this, [this, plant] { say({{u"shown"_s, plant}}); });
        say({{u"opened"_s, request.value(u"request"_s)}});
        return;
    }
    Settings::OnlineLookups answer{};
    if (PhotoViewer::answerOf(request.value(u"consent"_s).toString(), &answer)) {
        // Given in the About window and kept there; the pages open follow.
        m_takingAnswer = true;
        QString error;
        if (!m_photoSearch->setConsent(answer, &error))
            qCWarning(lcPhotos).noquote() << "the answer on online lookups is not kept:" << error;
        m_takingAnswer = false;
    }
}

void ViewerProgram::say(const QJsonObject& message)
{
    // Nothing to do when the main process has gone.
    m_answers.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
}
