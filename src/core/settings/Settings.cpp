// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "Settings.h"

#include "core/support/Errors.h"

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

// Where the lines of a settings file stand: which section each is in, and which of
// them set a key of it.
class SettingsLines
{
public:
    explicit SettingsLines(const QString& key)
        : m_section(QStringView(key).left(key.indexOf(u'/'))),
          m_name(QStringView(key).mid(key.indexOf(u'/') + 1))
    {}

    // Takes the next line: whether it sets the key, and its value then.
    bool setsKey(QStringView line, QString* value = nullptr)
    {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            return false;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            m_inSection = line.mid(1, line.size() - 2).trimmed() == m_section;
            return false;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!m_inSection || equals <= 0 || line.left(equals).trimmed() != m_name)
            return false;
        if (value)
            *value = line.mid(equals + 1).trimmed().toString();
        return true;
    }
    bool inSection() const { return m_inSection; }
    QStringView section() const { return m_section; }
    QStringView name() const { return m_name; }

private:
    QStringView m_section;
    QStringView m_name;
    bool m_inSection = false;
};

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
    const QString text = QString::fromUtf8(file.readAll());
    SettingsLines lines(key);
    // An empty value is still a value; the last line for a key decides.
    std::optional<QString> found;
    QString value;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (lines.setsKey(line, &value))
            found = value;
    }
    return found.value_or(fallback);
}

bool Settings::setValue(const QString& key, const QString& value, QString* error) const
{
    QFile file(m_fileName);
    QString text;
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            return fail(error, u"无法读取设置文件 %1：%2"_s.arg(QDir::toNativeSeparators(m_fileName),
                                                                file.errorString()));
        text = QString::fromUtf8(file.readAll());
        file.close();
    }
    QStringList lines = text.split(u'\n');
    // A file that ends in a line break ends in an empty line here: kept for the end.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    SettingsLines reader(key);
    const QString line = reader.name().toString() + u'=' + value;
    qsizetype last = -1;
    qsizetype sectionEnd = -1; // after the section's last line that is not blank
    QList<qsizetype> older;
    for (qsizetype at = 0; at < lines.size(); ++at) {
        if (reader.setsKey(lines.at(at))) {
            if (last >= 0)
                older.append(last);
            last = at;
        }
        if (reader.inSection() && !lines.at(at).trimmed().isEmpty())
            sectionEnd = at + 1;
    }
    if (last >= 0) {
        lines[last] = line;
        for (auto at = older.crbegin(); at != older.crend(); ++at)
            lines.removeAt(*at);
    } else if (sectionEnd >= 0) {
        lines.insert(sectionEnd, line);
    } else {
        lines.append(u'[' + reader.section().toString() + u']');
        lines.append(line);
    }
    QDir().mkpath(QFileInfo(m_fileName).absolutePath());
    QSaveFile saved(m_fileName);
    if (!saved.open(QIODevice::WriteOnly) || saved.write((lines.join(u'\n') + u'\n').toUtf8()) < 0 ||
        !saved.commit())
        return fail(error, u"无法写入设置文件 %1：%2"_s.arg(QDir::toNativeSeparators(m_fileName),
                                                            saved.errorString()));
    return true;
}

Settings::OnlineLookups Settings::onlineLookups() const
{
    const QString answer = value(u"photos/online_lookups"_s, QString());
    if (answer == u"allowed"_s)
        return OnlineLookups::Allowed;
    if (answer == u"refused"_s)
        return OnlineLookups::Refused;
    return OnlineLookups::Unasked;
}

bool Settings::setOnlineLookups(OnlineLookups answer, QString* error) const
{
    const QString text = answer == OnlineLookups::Allowed   ? u"allowed"_s
                         : answer == OnlineLookups::Refused ? u"refused"_s
                                                            : QString();
    return setValue(u"photos/online_lookups"_s, text, error);
}

QString Settings::inaturalistApi() const
{
    return value(u"photos/inaturalist_api"_s, QString());
}

QString Settings::commonsApi() const
{
    return value(u"photos/commons_api"_s, u"https://commons.wikimedia.org/w/api.php"_s);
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

bool Settings::setPhotosOnly(bool on, QString* error) const
{
    return setValue(u"list/photos_only"_s, on ? u"1"_s : u"0"_s, error);
}

QString Settings::defaultFileName()
{
    return QSettings(format, scope, u"Verdalis"_s, u"verdalis"_s).fileName();
}
