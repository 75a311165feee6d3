// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "InaturalistClient.h"

#include "core/support/Logging.h"
#include "core/support/WebAddress.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace {

// Accept type passed as the last argument of every request this client makes.
const QByteArray json = "application/json";

// The words of a Latin name as compared: case folded, rank markers left out. A marker
// is only one after genus and species ("F. japonica" is a genus).
QStringList comparedWords(const QString& name)
{
    // Compared after case folding, so "Var." and "SUBSP" match; each marker is listed both with
    // and without its dot.
    static const QStringList markers = {u"var."_s,  u"var"_s,       u"subsp."_s,     u"subsp"_s,
                                        u"ssp."_s,  u"ssp"_s,       u"f."_s,         u"fo."_s,
                                        u"forma"_s, u"nothovar."_s, u"nothosubsp."_s};
    QStringList words = name.simplified().toCaseFolded().split(u' ', Qt::SkipEmptyParts);
    // Walks down from the end so that removeAt shifts no word still to be checked, and stops
    // before index 2, so genus and species are never removed: "Rosa chinensis var. spontanea"
    // becomes rosa, chinensis, spontanea, while "F. japonica" keeps both words.
    for (qsizetype i = words.size() - 1; i >= 2; --i) {
        if (markers.contains(words.at(i)))
            words.removeAt(i);
    }
    return words;
}

// The `results` array of an API answer, or nothing when the answer is not one.
std::optional<QJsonArray> resultsOf(const QByteArray& body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // Rejects text that does not parse, a top level that is not an object, and a `results` that is
    // missing or not an array; for JSON of the wrong shape the logged parse error is the no-error
    // message.
    if (parseError.error != QJsonParseError::NoError || !document.isObject() ||
        !document.object().value("results"_L1).isArray()) {
        qCWarning(lcPhotos).noquote() << "not an iNaturalist answer:" << parseError.errorString();
        return std::nullopt;
    }
    return document.object().value("results"_L1).toArray();
}

InaturalistPhotos failed(const HttpAnswer& answer, const QString& error)
{
    InaturalistPhotos result;
    result.outcome = InaturalistPhotos::Outcome::Failed;
    result.failure = answer;
    result.error = error;
    return result;
}

// The `results` of an answer; false, with what the user is told in `*failure`, when
// the request failed or its answer is not one.
bool readResults(const HttpAnswer& answer, QJsonArray* results, InaturalistPhotos* failure)
{
    // A failed request is explained with PoliteHttp's text; an answer that came but is not a
    // results object is explained with the unreadable text.
    if (!answer.ok()) {
        *failure = failed(answer, PoliteHttp::errorText(answer));
        return false;
    }
    std::optional<QJsonArray> read = resultsOf(answer.body);
    if (!read) {
        *failure = failed(answer, InaturalistClient::unreadableText());
        return false;
    }
    *results = std::move(*read);
    return true;
}

// The taxon of a search's results named `latinName`.
InaturalistPhotos taxonNamed(const QString& latinName, const QJsonArray& results)
{
    // Inactive taxa (old names) share names with current ones; a current one wins.
    InaturalistPhotos found;
    // Stays NotFound unless some result has a positive id and the same compared name.
    found.outcome = InaturalistPhotos::Outcome::NotFound;
    bool foundActive = false;
    for (const QJsonValue& value : results) {
        const QJsonObject taxon = value.toObject();
        const qint64 id = taxon.value("id"_L1).toInteger();
        if (id <= 0 || !InaturalistClient::sameName(latinName, taxon.value("name"_L1).toString()))
            continue;
        // A taxon without `is_active` counts as active.
        const bool active = taxon.value("is_active"_L1).toBool(true);
        // The first match is taken and later replaced only by the first active one after an
        // inactive choice. For matches inactive 10, active 20 and active 30, the choice is 20.
        if (found.outcome == InaturalistPhotos::Outcome::NotFound || (active && !foundActive)) {
            found.outcome = InaturalistPhotos::Outcome::Found;
            found.taxonId = id;
            foundActive = active;
        }
    }
    if (found.outcome == InaturalistPhotos::Outcome::NotFound)
        qCInfo(lcPhotos).noquote() << "iNaturalist has no taxon named" << latinName;
    return found;
}

// The photos a taxon of a details answer shows, of the allowed licences, up to `limit`.
InaturalistPhotos photosIn(const QJsonObject& taxon, const QString& latinName, int limit,
                           const QStringList& allowedLicences)
{
    InaturalistPhotos found;
    // Found even when no photo passes, since the taxon itself exists.
    found.outcome = InaturalistPhotos::Outcome::Found;
    found.taxonId = taxon.value("id"_L1).toInteger();
    const QJsonArray taxonPhotos = taxon.value("taxon_photos"_L1).toArray();
    for (const QJsonValue& value : taxonPhotos) {
        // Checked before each photo, so `leftOutForLicence` counts only the photos looked at
        // before the limit was reached.
        if (found.photos.size() >= limit)
            break;
        const QJsonObject photo = value.toObject().value("photo"_L1).toObject();
        const QString licence = photo.value("license_code"_L1).toString();
        // A photo without a licence code counts as left out for its licence, like one whose code
        // is not allowed; codes are compared without regard to case.
        if (licence.isEmpty() || !allowedLicences.contains(licence, Qt::CaseInsensitive)) {
            ++found.leftOutForLicence;
            continue;
        }
        const qint64 id = photo.value("id"_L1).toInteger();
        const QUrl medium(photo.value("medium_url"_L1).toString(), QUrl::StrictMode);
        // A photo with no usable id or address is skipped without being counted as left out.
        if (id <= 0 || !WebAddress::isHttpUrl(medium)) {
            qCWarning(lcPhotos).noquote()
                << "iNaturalist photo without an id or an http(s) address, taxon" << found.taxonId;
            continue;
        }
        IncomingPhoto incoming;
        incoming.names = {latinName};
        incoming.address = medium.toString(QUrl::FullyEncoded);
        incoming.licence = licence;
        incoming.author = InaturalistClient::authorOf(photo.value("attribution"_L1).toString());
        incoming.source = u"iNaturalist"_s;
        // The source page is built from the photo's id, not taken from the answer.
        incoming.sourcePage = u"https://www.inaturalist.org/photos/%1"_s.arg(id);
        found.photos.append(incoming);
    }
    return found;
}

InaturalistPhotos notFound()
{
    InaturalistPhotos gone;
    gone.outcome = InaturalistPhotos::Outcome::NotFound;
    return gone;
}

} // namespace

InaturalistClient::InaturalistClient(const Requester& requester) : m_http(requester) {}

// Trailing slashes of the API path are dropped before the path is appended: "/v1/" and "/taxa"
// give "/v1/taxa".
QUrl InaturalistClient::address(const QString& path) const
{
    QUrl address = m_api;
    QString base = address.path();
    while (base.endsWith(u'/'))
        base.chop(1);
    address.setPath(base + path);
    return address;
}

void InaturalistClient::photosOf(const QString& latinName, int limit, const QStringList& allowedLicences,
                                 QObject* context, Done done)
{
    // A taxon that is not Found, or a failure, goes straight to `done`; a Found one leads to a
    // second request with the same context and callback.
    findTaxon(latinName, context,
              [this, latinName, limit, allowedLicences, context, done](const InaturalistPhotos& taxon) {
                  // Called only while `context` lives, so it is safe to hand on.
                  if (taxon.outcome != InaturalistPhotos::Outcome::Found)
                      done(taxon);
                  else
                      taxonPhotos(taxon.taxonId, latinName, limit, allowedLicences, context, done);
              });
}

void InaturalistClient::findTaxon(const QString& latinName, QObject* context, Done done)
{
    QUrl search = address(u"/taxa"_s);
    // Encoded here: QUrlQuery would pass '&', '=' and '+' of a value through as they are.
    search.setQuery(u"q="_s + QString::fromLatin1(QUrl::toPercentEncoding(latinName.simplified())) +
                        u"&rank=species,variety,subspecies"_s,
                    QUrl::StrictMode);
    // Wrapped so that the answer's attempts are added to the request count before the result is
    // read.
    m_http.get(search, context, counted([latinName, done](const HttpAnswer& answer) {
                   QJsonArray results;
                   InaturalistPhotos failure;
                   if (!readResults(answer, &results, &failure))
                       done(failure);
                   else
                       done(taxonNamed(latinName, results));
               }),
               json);
}

void InaturalistClient::taxonPhotos(qint64 taxonId, const QString& latinName, int limit,
                                    const QStringList& allowedLicences, QObject* context, Done done)
{
    // The list handed back always holds one entry per taxon given, so constFirst() has an entry to
    // return.
    taxaPhotos({{taxonId, latinName}}, limit, allowedLicences, context,
               [done](const QList<InaturalistPhotos>& found) { done(found.constFirst()); });
}

void InaturalistClient::taxaPhotos(const QList<Taxon>& taxa, int limit, const QStringList& allowedLicences,
                                   QObject* context, DoneEach done)
{
    // Checked only in debug builds; a release build sends whatever it is given.
    Q_ASSERT(!taxa.isEmpty() && taxa.size() <= maxTaxaPerRequest);
    QStringList ids;
    for (const Taxon& taxon : taxa) {
        const QString id = QString::number(taxon.id);
        // A taxon given twice is sent once; the answer's single entry then serves both plants.
        if (!ids.contains(id))
            ids.append(id);
    }
    m_http.get(address(u"/taxa/"_s + ids.join(u',')), context,
               counted([taxa, limit, allowedLicences, done](const HttpAnswer& answer) {
                   QList<InaturalistPhotos> each;
                   QJsonArray results;
                   InaturalistPhotos failure;
                   if (readResults(answer, &results, &failure)) {
                       QHash<qint64, QJsonObject> byId;
                       for (const QJsonValue& value : std::as_const(results)) {
                           const QJsonObject taxon = value.toObject();
                           // If the answer holds one id twice, the later entry replaces the
                           // earlier.
                           byId.insert(taxon.value("id"_L1).toInteger(), taxon);
                       }
                       for (const Taxon& taxon : taxa) {
                           const auto details = byId.constFind(taxon.id);
                           // A taxon gone since it was found is no failure.
                           each.append(details == byId.cend()
                                           ? notFound()
                                           : photosIn(*details, taxon.latinName, limit, allowedLicences));
                       }
                   } else if (answer.outcome == HttpAnswer::Outcome::HttpError && answer.status == 404) {
                       // A 404 for the whole request makes every taxon NotFound instead of failed,
                       // overriding the failure readResults reported.
                       each.fill(notFound(), taxa.size());
                   } else {
                       // Any other failure is copied to every taxon, so each plant reports the
                       // same error.
                       each.fill(failure, taxa.size());
                   }
                   done(each);
               }),
               json);
}

PoliteHttp::Done InaturalistClient::counted(PoliteHttp::Done done)
{
    // `attempts` includes retries, so one call that was retried twice adds three.
    return [this, done = std::move(done)](const HttpAnswer& answer) {
        m_requestsSent += answer.attempts;
        done(answer);
    };
}

bool InaturalistClient::sameName(const QString& latinName, const QString& name)
{
    const QStringList asked = comparedWords(latinName);
    // A Latin name with no words never matches, not even an empty name.
    return !asked.isEmpty() && asked == comparedWords(name);
}

QString InaturalistClient::authorOf(const QString& attribution)
{
    // A leading "(c)" or "©" and the spaces after it mark the start of a holder's name.
    static const QRegularExpression copyright(u"^(\\(c\\)|©)\\s*"_s,
                                              QRegularExpression::CaseInsensitiveOption);
    // The statement and what follows it: "(CC BY-NC), uploaded by …".
    static const QRegularExpression rights(u"(^|,)\\s*(some|all|no) rights reserved\\b.*$"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    // Traced: "(c) Jane Doe, some rights reserved (CC BY)" loses "(c) ", is cut where ", some
    // rights" starts, and gives "Jane Doe"; a bare "no rights reserved" matches at its start and
    // gives an empty name.
    QString text = attribution.simplified();
    const QRegularExpressionMatch holder = copyright.match(text);
    if (holder.hasMatch())
        text.remove(0, holder.capturedLength());
    const QRegularExpressionMatch statement = rights.match(text);
    if (statement.hasMatch())
        text.truncate(statement.capturedStart());
    else if (!holder.hasMatch())
        return QString(); // neither "(c) name" nor "name, … rights reserved": no name in it
    return text.trimmed();
}

QString InaturalistClient::unreadableText()
{
    // Returned whenever an answer came but could not be read as a results object.
    return u"iNaturalist 的回答无法识别。"_s;
}
