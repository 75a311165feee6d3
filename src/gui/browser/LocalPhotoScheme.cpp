// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "LocalPhotoScheme.h"

#include "core/support/Logging.h"

#include <QFile>
#include <QMimeDatabase>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

using namespace Qt::Literals::StringLiterals;

namespace {

// A web page's frames may have an origin as opaque as the program's blank pages (a
// sandboxed frame): the page as a whole is kept out.
class KeepOut final : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (info.requestUrl().scheme() == LocalPhotos::scheme())
            info.block(true);
    }
};

} // namespace

void LocalPhotoScheme::registerScheme()
{
    const QByteArray name = LocalPhotos::scheme().toUtf8();
    if (!QWebEngineUrlScheme::schemeByName(name).name().isEmpty())
        return;
    // A scheme with no rights of its own: not local (so no page reaches files through
    // it), loaded by pages as any remote address is.
    QWebEngineUrlScheme scheme(name);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void LocalPhotoScheme::keepOut(QWebEnginePage* page)
{
    page->setUrlRequestInterceptor(new KeepOut(page));
}

void LocalPhotoScheme::requestStarted(QWebEngineUrlRequestJob* job)
{
    // The program's pages are blank ones (an opaque origin); a web page shown in a link
    // window has an origin of its own and learns nothing of this computer's files.
    const QUrl initiator = job->initiator();
    const bool fromOurPage = initiator.isEmpty() || initiator.scheme().isEmpty() ||
                             initiator.toString() == u"null"_s || initiator.scheme() == u"about"_s;
    const QString file = LocalPhotos::fileOf(job->requestUrl());
    const QString readable =
        m_access && fromOurPage && job->requestMethod() == "GET" ? m_access->readable(file) : QString();
    if (readable.isEmpty()) {
        qCInfo(lcPhotos).noquote() << "not served:" << job->requestUrl().toString() << "for"
                                   << initiator.toString();
        return job->fail(QWebEngineUrlRequestJob::RequestDenied);
    }
    auto* photo = new QFile(readable, job);
    if (!photo->open(QIODevice::ReadOnly))
        return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    static const QMimeDatabase types;
    job->reply(types.mimeTypeForFile(readable, QMimeDatabase::MatchContent).name().toUtf8(), photo);
}
