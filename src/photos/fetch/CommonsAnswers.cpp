// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "CommonsAnswers.h"

#include "core/photopage/PhotoVersions.h"
#include "core/photos/Licences.h"
#include "core/support/Logging.h"
#include "core/support/WebAddress.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QUrlQuery>

#include <algorithm>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace CommonsAnswers {

namespace {

// An author's name longer than this is markup gone wrong (a whole table), not a name.
constexpr qsizetype longestAuthor = 200;

// Builds the request address from the items in their given order, replacing any query `api`
// already carries.
QUrl withQuery(const QUrl& api, const QList<std::pair<QString, QString>>& items)
{
    // Each value encoded whole: QUrlQuery would pass '+' (a blank to the server) and
    // '%' of a name through as they are.
    QUrlQuery query;
    for (const auto& [key, value] : items)
        query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    QUrl address = api;
    address.setQuery(query);
    return address;
}

// Only these three extmetadata fields are asked for, and they are the ones field() reads in
// readCategory() and readCredits().
const QString extmetadataFilter = u"Artist|LicenseShortName|LicenseUrl"_s;

// The tags whose content is no text to read, and those that part words.
bool dropsContent(const QString& tag)
{
    return tag == u"script"_s || tag == u"style"_s;
}

bool partsWords(const QString& tag)
{
    static const QSet<QString> parting = {u"br"_s, u"p"_s,  u"div"_s, u"li"_s, u"td"_s, u"th"_s,
                                          u"tr"_s, u"dd"_s, u"dt"_s,  u"hr"_s, u"ul"_s, u"ol"_s};
    return parting.contains(tag);
}

// The entity at `at` (its '&') decoded, and how many characters it takes; nothing when
// what follows the '&' is no entity, which then stands as it is.
std::optional<std::pair<QString, qsizetype>> entityAt(const QString& html, qsizetype at)
{
    // The match is anchored at `at`, so only a complete entity that starts at the '&' and ends in
    // ';' counts; "&amp" without its ';' stays as text.
    static const QRegularExpression entity(
        u"&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[a-zA-Z][a-zA-Z0-9]{1,7});"_s);
    const QRegularExpressionMatch found = entity.match(html, at, QRegularExpression::NormalMatch,
                                                       QRegularExpression::AnchorAtOffsetMatchOption);
    if (!found.hasMatch())
        return std::nullopt;
    const QString name = found.captured(1);
    if (name.startsWith(u'#')) {
        bool ok = false;
        const bool hex = name.size() > 1 && (name.at(1) == u'x' || name.at(1) == u'X');
        // For example, "&#x41;" gives the name "#x41", which is read as hex 0x41, so the result is
        // "A" and 6 characters are consumed.
        const uint code = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
        // No character, a surrogate or a control: the replacement character.
        const bool usable = ok && code >= 0x20 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF) &&
                            (code < 0x7F || code > 0x9F);
        // For example, "&#0;" is below 0x20 and becomes U+FFFD, so a decoded entity cannot bring
        // back a control that plainText() turns into a space.
        const char32_t character = usable ? char32_t(code) : char32_t(0xFFFD);
        return std::pair{QString::fromUcs4(&character, 1), found.capturedLength()};
    }
    static const QHash<QString, QString> named = [] {
        QHash<QString, QString> names = {
            {u"amp"_s, u"&"_s},        {u"lt"_s, u"<"_s},          {u"gt"_s, u">"_s},
            {u"quot"_s, u"\""_s},      {u"apos"_s, u"'"_s},        {u"ndash"_s, u"\u2013"_s},
            {u"mdash"_s, u"\u2014"_s}, {u"hellip"_s, u"\u2026"_s}, {u"rsquo"_s, u"\u2019"_s}};
        // Latin-1's letters and signs, U+00A0 on, as HTML names them.
        const QStringList latin1 =
            u"nbsp iexcl cent pound curren yen brvbar sect uml copy ordf laquo not shy reg macr deg plusmn "
            u"sup2 sup3 acute micro para middot cedil sup1 ordm raquo frac14 frac12 frac34 iquest Agrave "
            u"Aacute Acirc Atilde Auml Aring AElig Ccedil Egrave Eacute Ecirc Euml Igrave Iacute Icirc Iuml "
            u"ETH Ntilde Ograve Oacute Ocirc Otilde Ouml times Oslash Ugrave Uacute Ucirc Uuml Yacute THORN "
            u"szlig agrave aacute acirc atilde auml aring aelig ccedil egrave eacute ecirc euml igrave "
            u"iacute "
            u"icirc iuml eth ntilde ograve oacute ocirc otilde ouml divide oslash ugrave uacute ucirc uuml "
            u"yacute thorn yuml"_s.split(u' ');
        // The names are in code-point order, so index i maps to U+00A0 + i ("copy", at index 9, is
        // U+00A9); adding or dropping a name would shift every name after it.
        for (qsizetype i = 0; i < latin1.size(); ++i)
            names.insert(latin1.at(i), QString(QChar(char16_t(0xA0 + i))));
        return names;
    }();
    const auto known = named.constFind(name);
    // An unknown name such as "&foo;" yields nothing, so its '&' is kept as text.
    if (known == named.cend())
        return std::nullopt;
    return std::pair{*known, found.capturedLength()};
}

// The end of the tag that starts at `at` (its '>'), quoted values passed over; -1 when
// it never ends.
qsizetype tagEnd(const QString& html, qsizetype at)
{
    // While inside a quoted value, a '>' does not end the tag: for `<a title="x>y">` the end is
    // the last '>'. An unclosed quote runs to the end of the text and gives -1.
    QChar quote;
    for (qsizetype i = at + 1; i < html.size(); ++i) {
        const QChar c = html.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            return i;
        }
    }
    return -1;
}

bool isUnknown(const QString& author)
{
    // The whole text must match, ignoring case: "Unknown photographer" matches, but "Unknown
    // photographer, 1900" is kept as an author.
    static const QRegularExpression unknown(u"^(unknown|anonymous)( (author|photographer|artist))?$"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    return unknown.match(author).hasMatch();
}

// An extmetadata field's value as text.
QString field(const QJsonObject& metadata, QLatin1StringView name)
{
    // Each extmetadata field is an object holding a "value". A value that is not a string becomes
    // its variant's text, and a missing field gives an empty string.
    const QJsonValue value = metadata.value(name).toObject().value("value"_L1);
    return value.isString() ? value.toString() : value.toVariant().toString();
}

// The answer's object, once its error (if any) is read.
struct Read
{
    Outcome outcome = Outcome::Unreadable;
    QJsonObject query;
    // Where a longer answer goes on.
    QJsonObject next;
    QString error;
};

// The checks run in order: unparsable JSON, then the API's error, then a missing query, then a
// query that is not an object. Anything that falls through the early returns keeps the default
// Unreadable outcome.
Read readAnswer(const QByteArray& body)
{
    Read read;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(lcPhotos).noquote() << "not an answer of Commons:" << parseError.errorString();
        return read;
    }
    const QJsonObject answer = document.object();
    if (answer.value("error"_L1).isObject()) {
        const QJsonObject error = answer.value("error"_L1).toObject();
        const QString code = error.value("code"_L1).toString();
        // Only the maxlag code is Lagged, so it can be asked again. Every other code is Refused,
        // with "code: info" kept in `error`.
        read.outcome = code == u"maxlag"_s ? Outcome::Lagged : Outcome::Refused;
        read.error = code + u": "_s + error.value("info"_L1).toString();
        return read;
    }
    if (!answer.contains("query"_L1)) {
        read.outcome = Outcome::NotFound;
        return read;
    }
    if (!answer.value("query"_L1).isObject()) {
        qCWarning(lcPhotos).noquote() << "an answer of Commons whose query is no object";
        return read;
    }
    read.outcome = Outcome::Found;
    read.query = answer.value("query"_L1).toObject();
    read.next = answer.value("continue"_L1).toObject();
    return read;
}

bool isImage(const QString& mime)
{
    static const QSet<QString> images = {u"image/jpeg"_s, u"image/png"_s,     u"image/gif"_s,
                                         u"image/webp"_s, u"image/svg+xml"_s, u"image/tiff"_s};
    // The MIME type is compared after trimming and lowering its case, so " Image/JPEG" counts as
    // an image.
    return images.contains(mime.trimmed().toLower());
}

} // namespace

QString sourceName()
{
    return u"Wikimedia Commons"_s;
}

QUrl defaultApi()
{
    return QUrl(u"https://commons.wikimedia.org/w/api.php"_s);
}

QUrl categoryRequest(const QUrl& api, const QString& latinName, const Continuation& from)
{
    QList<std::pair<QString, QString>> items = {
        {u"action"_s, u"query"_s},
        {u"format"_s, u"json"_s},
        {u"formatversion"_s, u"2"_s},
        {u"generator"_s, u"categorymembers"_s},
        {u"gcmtitle"_s, u"Category:"_s + latinName.simplified()},
        {u"gcmtype"_s, u"file"_s},
        {u"gcmlimit"_s, QString::number(filesPerCategory)},
        {u"prop"_s, u"imageinfo"_s},
        {u"iiprop"_s, u"url|extmetadata|mime"_s},
        {u"iiurlwidth"_s, QString::number(PhotoVersions::commonsPageWidth)},
        {u"iiextmetadatafilter"_s, extmetadataFilter},
        {u"maxlag"_s, u"5"_s}};
    // Continuation pairs are added only when their key is not already in the request. A key like
    // gcmcontinue is appended, while a returned "format" would be dropped and the request's own
    // value kept.
    for (const std::pair<QString, QString>& next : from) {
        // The request's own keys stay as they are.
        const auto same = [&next](const std::pair<QString, QString>& item) {
            return item.first == next.first;
        };
        if (std::none_of(items.cbegin(), items.cend(), same))
            items.append(next);
    }
    return withQuery(api, items);
}

QUrl creditsRequest(const QUrl& api, const QStringList& titles)
{
    return withQuery(api, {{u"action"_s, u"query"_s},
                           {u"format"_s, u"json"_s},
                           {u"formatversion"_s, u"2"_s},
                           {u"prop"_s, u"imageinfo"_s},
                           {u"iiprop"_s, u"extmetadata"_s},
                           {u"iiextmetadatafilter"_s, extmetadataFilter},
                           {u"titles"_s, titles.join(u'|')},
                           {u"maxlag"_s, u"5"_s}});
}

QList<QStringList> batches(const QStringList& titles, int perBatch)
{
    QList<QStringList> all;
    QSet<QString> seen;
    for (const QString& title : titles) {
        if (title.isEmpty() || seen.contains(title))
            continue;
        seen.insert(title);
        // A perBatch below 1 is treated as 1. For example, titles A, B, A, "", C with perBatch 2
        // give [A, B] and [C].
        if (all.isEmpty() || all.constLast().size() >= std::max(perBatch, 1))
            all.append(QStringList());
        all.last().append(title);
    }
    return all;
}

QString fileTitle(const QString& address)
{
    // A name containing '|' is refused because creditsRequest() joins titles with '|'. Underscores
    // become spaces and runs of blanks collapse, matching the way Commons writes titles.
    QString name = PhotoVersions::commonsFileName(address);
    // A '|' would part the titles of a request; Commons allows none in a name.
    if (name.isEmpty() || name.contains(u'|'))
        return QString();
    name.replace(u'_', u' ');
    return u"File:"_s + name.simplified();
}

QString plainText(const QString& html)
{
    QString text;
    text.reserve(html.size());
    // While this is non-empty, every character and every tag is skipped except the closing tag of
    // the same name. A nested opening tag of that name is not counted.
    QString droppedUntil; // the closing tag a script's or style's content runs to
    for (qsizetype i = 0; i < html.size();) {
        const QChar c = html.at(i);
        if (c == u'<') {
            static const QRegularExpression tagName(u"</?([a-zA-Z][a-zA-Z0-9]*)"_s);
            const QRegularExpressionMatch tag = tagName.match(html, i, QRegularExpression::NormalMatch,
                                                              QRegularExpression::AnchorAtOffsetMatchOption);
            // Comments are checked before tags. An unclosed "<!--" ends the text there, as an
            // unclosed tag does.
            const bool comment = QStringView(html).mid(i).startsWith(u"<!--"_s);
            if (comment) {
                const qsizetype end = html.indexOf(u"-->"_s, i + 4);
                if (end < 0)
                    break;
                i = end + 3;
                continue;
            }
            // A '<' that starts no tag name, as in "a < b", falls through and is kept as text.
            if (tag.hasMatch()) {
                const qsizetype end = tagEnd(html, i);
                if (end < 0)
                    break; // a tag cut short: the rest is no text
                const QString name = tag.captured(1).toLower();
                const bool closing = html.at(i + 1) == u'/';
                if (!droppedUntil.isEmpty()) {
                    if (closing && name == droppedUntil)
                        droppedUntil.clear();
                } else if (!closing && dropsContent(name)) {
                    droppedUntil = name;
                } else if (partsWords(name)) {
                    // For example, "<p>Jane&amp;<b>Doe</b></p>" becomes " Jane&Doe ", which is
                    // then simplified to "Jane&Doe". Inline tags such as <b> add no blank, so the
                    // words stay joined.
                    text += u' ';
                }
                i = end + 1;
                continue;
            }
        }
        if (!droppedUntil.isEmpty()) {
            ++i;
            continue;
        }
        if (c == u'&') {
            if (const auto entity = entityAt(html, i)) {
                text += entity->first;
                i += entity->second;
                continue;
            }
        }
        // Controls would reach a terminal's line as they are.
        text += c.category() == QChar::Other_Control ? u' ' : c;
        ++i;
    }
    // Collapsing blanks comes before the unknown check, so "  unknown\n author " is also dropped.
    text = text.simplified();
    if (isUnknown(text))
        return QString();
    if (text.size() > longestAuthor)
        text = text.left(longestAuthor - 1).trimmed() + u'…';
    return text;
}

QString freeLicence(const QString& shortName, const QString& address)
{
    const QString name = shortName.simplified().toLower();
    if (name.isEmpty()) {
        // Its address, when Commons gives no name: a Creative Commons one says enough.
        const QString code = Licences::code(address);
        // The version comes from the address only when it names a by or by-sa licence path. For
        // example, ".../licenses/by-sa/4.0/" gives " 4.0", which is appended only if
        // Licences::code() reports cc-by or cc-by-sa.
        static const QRegularExpression version(u"/licenses/by(?:-sa)?/([0-9]+(?:\\.[0-9]+)?)"_s);
        const QString number = version.match(address).captured(1);
        const QString versioned = number.isEmpty() ? QString() : u' ' + number;
        if (code == u"cc0"_s)
            return u"CC0"_s;
        if (code == u"pd"_s)
            return u"PD"_s;
        if (code == u"cc-by"_s)
            return u"CC BY"_s + versioned;
        if (code == u"cc-by-sa"_s)
            return u"CC BY-SA"_s + versioned;
        return QString();
    }
    if (name == u"cc0"_s || name.startsWith(u"cc0 "_s) || name == u"cc-zero"_s || name == u"cc zero"_s)
        return u"CC0"_s;
    // The pattern covers "pd", "pdm", "public domain", "public domain mark 1.0" and any "pd-" or
    // "pd " name such as "pd-old".
    static const QRegularExpression publicDomain(u"^(pd|pdm|public domain( mark.*)?|pd[- ].+)$"_s);
    if (publicDomain.match(name).hasMatch())
        return u"PD"_s;
    // "CC BY-SA 3.0 de", "CC BY 2.0", "CC-BY-SA-3.0-migrated", "CC BY-SA 3.0,2.5,2.0,1.0":
    // the licence and its first version; a port or a note after it changes neither.
    static const QRegularExpression parts(u"[\\s_,-]+"_s);
    // '.' is not a separator, so versions stay whole. For example, "CC-BY-SA-3.0-migrated" is
    // lowercased and split into cc, by, sa, 3.0, migrated, which gives "CC BY-SA 3.0".
    const QStringList words = name.split(parts, Qt::SkipEmptyParts);
    // Any nc or nd word anywhere rejects the name, so "cc by-nc 2.0" gives an empty result.
    if (words.size() < 2 || words.at(0) != u"cc"_s || words.at(1) != u"by"_s || words.contains(u"nc"_s) ||
        words.contains(u"nd"_s))
        return QString();
    const bool shareAlike = words.size() > 2 && words.at(2) == u"sa"_s;
    QString version;
    // Only the first numeric word is kept. "cc by-sa 3.0,2.5,2.0" gives " 3.0", and a name with no
    // number gives "CC BY" or "CC BY-SA" alone.
    for (qsizetype i = shareAlike ? 3 : 2; i < words.size(); ++i) {
        static const QRegularExpression number(u"^[0-9]+(\\.[0-9]+)?$"_s);
        if (number.match(words.at(i)).hasMatch()) {
            version = u' ' + words.at(i);
            break;
        }
    }
    return (shareAlike ? u"CC BY-SA"_s : u"CC BY"_s) + version;
}

bool isLagged(const QByteArray& body)
{
    // Most answers are photos, and far from an error: not read twice.
    return body.contains("\"maxlag\"") && readAnswer(body).outcome == Outcome::Lagged;
}

CategoryFiles readCategory(const QByteArray& body, const QString& latinName, int limit)
{
    const Read read = readAnswer(body);
    CategoryFiles files;
    files.outcome = read.outcome;
    files.error = read.error;
    if (read.outcome != Outcome::Found)
        return files;
    // Each continuation value is turned into text so it can be sent back in the next
    // categoryRequest(); an empty `next` marks the last answer.
    for (auto key = read.next.constBegin(); key != read.next.constEnd(); ++key)
        files.next.append({key.key(), key.value().toVariant().toString()});
    const QJsonArray pages = read.query.value("pages"_L1).toArray();
    for (const QJsonValue& value : pages) {
        // The limit is checked before each page, so a limit of 0 gives no photos. The notImages
        // and leftOutForLicence counts then cover only the pages seen before the limit stopped the
        // loop.
        if (files.photos.size() >= limit)
            break;
        const QJsonObject page = value.toObject();
        const QJsonObject info = page.value("imageinfo"_L1).toArray().first().toObject();
        if (info.isEmpty())
            continue; // a page without its file's information: nothing to show or credit
        if (!isImage(info.value("mime"_L1).toString())) {
            ++files.notImages;
            continue;
        }
        const QJsonObject metadata = info.value("extmetadata"_L1).toObject();
        const QString licence =
            freeLicence(field(metadata, "LicenseShortName"_L1), field(metadata, "LicenseUrl"_L1));
        if (licence.isEmpty()) {
            ++files.leftOutForLicence;
            continue;
        }
        // StrictMode rejects a malformed address rather than repairing it. Such files, and files
        // not on http(s), are logged and skipped without adding to either count.
        const QUrl original(info.value("url"_L1).toString(), QUrl::StrictMode);
        if (!WebAddress::isHttpUrl(original)) {
            qCWarning(lcPhotos).noquote()
                << "Commons file without an http(s) address:" << page.value("title"_L1).toString();
            continue;
        }
        IncomingPhoto photo;
        photo.names = {latinName};
        photo.address = original.toString(QUrl::FullyEncoded);
        photo.licence = licence;
        photo.author = plainText(field(metadata, "Artist"_L1));
        photo.source = sourceName();
        const QString description = info.value("descriptionurl"_L1).toString();
        // A description page that is not on http(s) leaves sourcePage empty rather than dropping
        // the photo.
        if (WebAddress::isHttpUrl(description))
            photo.sourcePage = description;
        files.photos.append(photo);
    }
    return files;
}

Credits readCredits(const QByteArray& body)
{
    const Read read = readAnswer(body);
    Credits credits;
    credits.outcome = read.outcome;
    credits.error = read.error;
    if (read.outcome != Outcome::Found)
        return credits;
    // Commons answers under its own writing of a title ("File:A b.jpg" of "File:A_b.jpg").
    QHash<QString, QString> asked;
    // The normalized entries are read before the redirects, and a redirect's source is looked up
    // among titles already mapped. So "File:A_b.jpg", normalized to "File:A b.jpg" and then
    // redirected to "File:C.jpg", maps "File:C.jpg" back to "File:A_b.jpg".
    for (const QString& key : {u"normalized"_s, u"redirects"_s}) {
        for (const QJsonValue& value : read.query.value(key).toArray()) {
            const QJsonObject renamed = value.toObject();
            const QString from = renamed.value("from"_L1).toString();
            asked.insert(renamed.value("to"_L1).toString(), asked.value(from, from));
        }
    }
    for (const QJsonValue& value : read.query.value("pages"_L1).toArray()) {
        const QJsonObject page = value.toObject();
        const QString written = page.value("title"_L1).toString();
        const QString title = asked.value(written, written);
        // A page without a title cannot be matched to any asked title, so it is skipped.
        if (title.isEmpty())
            continue;
        const QJsonObject info = page.value("imageinfo"_L1).toArray().first().toObject();
        // Missing files, invalid titles and pages without image information are listed as missing
        // rather than credited.
        if (page.value("missing"_L1).toBool() || page.value("invalid"_L1).toBool() || info.isEmpty()) {
            credits.missing.append(title);
            continue;
        }
        const QJsonObject metadata = info.value("extmetadata"_L1).toObject();
        // Unlike readCategory(), a file whose licence is not free is still stored, with an empty
        // licence, so callers can tell it apart from a missing file.
        credits.byTitle.insert(
            title, {plainText(field(metadata, "Artist"_L1)),
                    freeLicence(field(metadata, "LicenseShortName"_L1), field(metadata, "LicenseUrl"_L1))});
    }
    return credits;
}

} // namespace CommonsAnswers
