#include "Settings.h"

#include <QSettings>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr auto format = QSettings::IniFormat;
constexpr auto scope = QSettings::UserScope;

} // namespace

QString Settings::value(const QString& key, const QString& fallback)
{
    // Not QSettings' own default: an empty value in the file is still a value.
    const QSettings settings(format, scope, u"Verdalis"_s, u"verdalis"_s);
    return settings.contains(key) ? settings.value(key).toString() : fallback;
}

QString Settings::connectString()
{
    return value(u"catalogue/connect"_s, u";pwd=WB862046158 "_s);
}

QString Settings::fileName()
{
    return QSettings(format, scope, u"Verdalis"_s, u"verdalis"_s).fileName();
}
