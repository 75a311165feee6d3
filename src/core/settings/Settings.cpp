// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStringView>

#include <optional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr auto format = QSettings::IniFormat;
constexpr auto scope = QSettings::UserScope;

// A line of the file as value() reads it: a section's name, or a key's.
struct LineMeaning
{
    std::optional<QStringView> section;
    std::optional<QStringView> key;
};

LineMeaning meaningOf(QStringView line)
{
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
        return {};
    if (line.startsWith(u'[') && line.endsWith(u']'))
        return {line.mid(1, line.size() - 2).trimmed(), std::nullopt};
    const qsizetype equals = line.indexOf(u'=');
    if (equals > 0)
        return {std::nullopt, line.left(equals).trimmed()};
    return {};
}

} // namespace

Settings::Settings(QString fileName) : m_fileName(std::move(fileName)) {}

QString Settings::value(const QString& key, const QString& fallback) const
{
    // Read as written, not through QSettings: its INI reading takes a value with a
    // comma for a list, ends one at a semicolon and undoes backslashes, and every
    // value here is an address or a name that may hold any of them.
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        return fallback;
    const qsizetype slash = key.indexOf(u'/');
    const QStringView section = QStringView(key).left(slash);
    const QStringView name = QStringView(key).mid(slash + 1);
    const QString text = QString::fromUtf8(file.readAll());
    bool inSection = false;
    // An empty value is still a value; the last line for a key decides.
    std::optional<QString> found;
    for (QStringView line : QStringView(text).split(u'\n')) {
        const LineMeaning meaning = meaningOf(line);
        if (meaning.section)
            inSection = *meaning.section == section;
        else if (inSection && meaning.key == name)
            found = line.mid(line.indexOf(u'=') + 1).trimmed().toString();
    }
    return found.value_or(fallback);
}

bool Settings::setValue(const QString& key, const QString& value) const
{
    const qsizetype slash = key.indexOf(u'/');
    const QStringView section = QStringView(key).left(slash);
    const QStringView name = QStringView(key).mid(slash + 1);
    QString text;
    if (QFile file(m_fileName); file.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(file.readAll());
    const QString lineEnd = text.contains(u"\r\n"_s) ? u"\r\n"_s : u"\n"_s;
    const QString entry = name + u'=' + value;
    // The line the value is read from is replaced: the last one for the key. Without
    // one, the value goes after the section's last line, or in a section of its own.
    QStringList lines = text.split(u'\n');
    qsizetype keyLine = -1;
    qsizetype sectionEnd = -1;
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const LineMeaning meaning = meaningOf(lines.at(i));
        if (meaning.section)
            inSection = *meaning.section == section;
        else if (inSection && meaning.key == name)
            keyLine = i;
        if (inSection && !lines.at(i).trimmed().isEmpty())
            sectionEnd = i;
    }
    const QString carriage = lineEnd.size() > 1 ? u"\r"_s : QString();
    if (keyLine >= 0) {
        lines[keyLine] = entry + (lines.at(keyLine).endsWith(u'\r') ? carriage : QString());
    } else if (sectionEnd >= 0) {
        lines.insert(sectionEnd + 1, entry + carriage);
    } else {
        if (!lines.constLast().isEmpty())
            lines.append(QString());
        lines.insert(lines.size() - 1, u'[' + section + u']' + carriage);
        lines.insert(lines.size() - 1, entry + carriage);
    }
    QDir().mkpath(QFileInfo(m_fileName).absolutePath());
    QSaveFile file(m_fileName);
    const QByteArray bytes = lines.join(u'\n').toUtf8();
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

QString Settings::photoBase() const
{
    return value(u"photos/base"_s, u"https://upload.wikimedia.org/wikipedia/commons/"_s);
}

QString Settings::makerHomePage() const
{
    return value(u"about/home_page"_s, u"http://blog.example/flora/"_s);
}

QString Settings::photoSourceName() const
{
    return value(u"about/photo_source"_s, u"维基共享资源"_s);
}

QString Settings::photoSourceHomePage() const
{
    return value(u"about/photo_source_home_page"_s, u"http://commons.wikimedia.org/"_s);
}

QString Settings::messagingAccount() const
{
    return value(u"about/messaging_account"_s, u"10000"_s);
}

QString Settings::messagingNickname() const
{
    return value(u"about/messaging_nickname"_s, u"Verdalis"_s);
}

QString Settings::sponsorshipAccount() const
{
    return value(u"sponsorship/account"_s, u"verdalis@mail.example.com"_s);
}

QString Settings::paymentHost() const
{
    return value(u"sponsorship/payment_host"_s, u"www.alipay.com"_s);
}

QString Settings::paymentHomePage() const
{
    return value(u"sponsorship/payment_home_page"_s, u"http://www.alipay.com/"_s);
}

QString Settings::paymentSecureHomePage() const
{
    return value(u"sponsorship/payment_secure_home_page"_s, u"https://www.alipay.com/"_s);
}

bool Settings::photosOnly() const
{
    return value(u"list/photos_only"_s, u"0"_s) == u"1"_s;
}

bool Settings::setPhotosOnly(bool on) const
{
    return setValue(u"list/photos_only"_s, on ? u"1"_s : u"0"_s);
}

QString Settings::defaultFileName()
{
    return QSettings(format, scope, u"Verdalis"_s, u"verdalis"_s).fileName();
}
