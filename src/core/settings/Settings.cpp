// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "Settings.h"

#include <QFile>
#include <QSettings>
#include <QStringView>

#include <optional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr auto format = QSettings::IniFormat;
constexpr auto scope = QSettings::UserScope;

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
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            inSection = line.mid(1, line.size() - 2).trimmed() == section;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (inSection && equals > 0 && line.left(equals).trimmed() == name)
            found = line.mid(equals + 1).trimmed().toString();
    }
    return found.value_or(fallback);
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

QString Settings::defaultFileName()
{
    return QSettings(format, scope, u"Verdalis"_s, u"verdalis"_s).fileName();
}
