/*
 * Each accessor reads one key from the program's INI settings in the user's scope and, when the
 * key is absent, returns a fixed default. Every read builds a new QSettings with the same
 * organization and application names, so nothing is cached and an edit to the file shows at the
 * next call. fileName builds that same QSettings only to report where the file lives.
 */
#include "Settings.h"

#include <QSettings>

using namespace Qt::Literals::StringLiterals;

namespace {

// value and fileName both use these, so the path reported is the file actually read; changing the
// format or scope in one of them alone would make the two disagree.
constexpr auto format = QSettings::IniFormat;
constexpr auto scope = QSettings::UserScope;

} // namespace

QString Settings::value(const QString& key, const QString& fallback)
{
    // Not QSettings' own default: an empty value in the file is still a value.
    const QSettings settings(format, scope, u"Verdalis"_s, u"verdalis"_s);
    // With "photos/base=" in the file, photoBase returns an empty string, not the default.
    return settings.contains(key) ? settings.value(key).toString() : fallback;
}

QString Settings::connectString()
{
    return value(u"catalogue/connect"_s, u";pwd=WB862046158 "_s);
}

QString Settings::photoBase()
{
    return value(u"photos/base"_s, u"https://upload.wikimedia.org/wikipedia/commons/"_s);
}

QString Settings::makerHomePage()
{
    return value(u"about/home_page"_s, u"http://blog.example/flora/"_s);
}

QString Settings::photoSourceName()
{
    return value(u"about/photo_source"_s, u"维基共享资源"_s);
}

QString Settings::photoSourceHomePage()
{
    return value(u"about/photo_source_home_page"_s, u"http://commons.wikimedia.org/"_s);
}

QString Settings::messagingAccount()
{
    return value(u"about/messaging_account"_s, u"10000"_s);
}

QString Settings::messagingNickname()
{
    return value(u"about/messaging_nickname"_s, u"Verdalis"_s);
}

QString Settings::sponsorshipAccount()
{
    return value(u"sponsorship/account"_s, u"verdalis@mail.example.com"_s);
}

QString Settings::paymentHost()
{
    return value(u"sponsorship/payment_host"_s, u"www.alipay.com"_s);
}

QString Settings::paymentHomePage()
{
    return value(u"sponsorship/payment_home_page"_s, u"http://www.alipay.com/"_s);
}

QString Settings::paymentSecureHomePage()
{
    return value(u"sponsorship/payment_secure_home_page"_s, u"https://www.alipay.com/"_s);
}

QString Settings::fileName()
{
    return QSettings(format, scope, u"Verdalis"_s, u"verdalis"_s).fileName();
}
