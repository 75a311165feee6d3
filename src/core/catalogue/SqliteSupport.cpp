#include "catalogue/SqliteSupport.h"

#include "catalogue/CatalogueSchema.h"

#include <QDateTime>

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace sqlite {

QByteArray toUtf8(const QString& text)
{
    // Qt writes an unpaired surrogate as "?", which a pattern takes for a wildcard.
    QString valid = text;
    for (qsizetype i = 0; i < valid.size(); ++i) {
        const QChar c = valid.at(i);
        if (c.isHighSurrogate() && i + 1 < valid.size() && valid.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            valid[i] = QChar::ReplacementCharacter;
    }
    return valid.toUtf8();
}

bool bind(sqlite3_stmt* stmt, int position, const QVariant& value)
{
    int rc;
    if (value.isNull()) {
        rc = sqlite3_bind_null(stmt, position);
    } else {
        switch (value.metaType().id()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            rc = sqlite3_bind_int64(stmt, position, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt, position, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob(stmt, position, bytes.constData(), static_cast<int>(bytes.size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDateTime: {
            const QByteArray text =
                value.toDateTime().toString(QStringView(CatalogueSchema::timeFormat)).toUtf8();
            rc = sqlite3_bind_text(stmt, position, text.constData(), static_cast<int>(text.size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray text = toUtf8(value.toString());
            rc = sqlite3_bind_text(stmt, position, text.constData(), static_cast<int>(text.size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        }
    }
    return rc == SQLITE_OK;
}

StatementCache::~StatementCache()
{
    for (sqlite3_stmt* stmt : std::as_const(m_free))
        sqlite3_finalize(stmt);
}

sqlite3_stmt* StatementCache::take(const QByteArray& sql)
{
    return m_free.take(sql);
}

void StatementCache::give(sqlite3_stmt* stmt)
{
    // Enough for every statement the program runs; anything beyond is a one-off.
    constexpr qsizetype most = 64;
    const QByteArray sql(sqlite3_sql(stmt));
    if (sqlite3_db_handle(stmt) != m_db || m_free.contains(sql) || m_free.size() >= most) {
        sqlite3_finalize(stmt);
        return;
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    m_free.insert(sql, stmt);
}

void release(sqlite3_stmt* stmt, StatementCache* cache)
{
    if (!stmt)
        return;
    if (cache)
        cache->give(stmt);
    else
        sqlite3_finalize(stmt);
}

namespace {

bool fail(sqlite3_stmt** stmt, QString* error, const QString& message)
{
    if (error)
        *error = message;
    sqlite3_finalize(*stmt);
    *stmt = nullptr;
    return false;
}

} // namespace

bool prepare(sqlite3* db, const QString& sql, const QVariantList& values, sqlite3_stmt** stmt, QString* error,
             StatementCache* cache)
{
    const QByteArray text = toUtf8(sql);
    *stmt = cache ? cache->take(text) : nullptr;
    if (!*stmt) {
        const char* tail = nullptr;
        const unsigned flags = cache ? SQLITE_PREPARE_PERSISTENT : 0;
        if (sqlite3_prepare_v3(db, text.constData(), static_cast<int>(text.size()), flags, stmt, &tail) !=
            SQLITE_OK)
            return fail(stmt, error, QString::fromUtf8(sqlite3_errmsg(db)));
        if (!*stmt)
            return fail(stmt, error, u"empty statement"_s);
        // One statement at a time: anything after it would silently be dropped.
        if (tail && QByteArrayView(tail).trimmed().size() > 0 && QByteArrayView(tail).trimmed() != ";")
            return fail(stmt, error, u"more than one statement"_s);
    }
    if (sqlite3_bind_parameter_count(*stmt) != values.size()) {
        return fail(stmt, error,
                    u"the statement takes %1 values, %2 were given"_s.arg(sqlite3_bind_parameter_count(*stmt))
                        .arg(values.size()));
    }
    for (int i = 0; i < values.size(); ++i) {
        if (!bind(*stmt, i + 1, values.at(i)))
            return fail(stmt, error, QString::fromUtf8(sqlite3_errmsg(db)));
    }
    return true;
}

bool execute(sqlite3* db, const QString& sql, const QVariantList& values, QString* error,
             StatementCache* cache)
{
    sqlite3_stmt* stmt = nullptr;
    if (!prepare(db, sql, values, &stmt, error, cache))
        return false;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE && error)
        *error = QString::fromUtf8(sqlite3_errmsg(db));
    release(stmt, cache);
    return rc == SQLITE_DONE;
}

QString columnText(sqlite3_stmt* stmt, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt, column));
}

QString quoteName(const QString& name)
{
    QString quoted = name;
    quoted.replace(u'"', u"\"\""_s);
    return u'"' + quoted + u'"';
}

} // namespace sqlite
