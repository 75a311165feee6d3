/*
 * Thin wrappers over the SQLite C API that turn Qt values into statement parameters and run single
 * statements. `prepare` compiles exactly one statement, checks that the placeholder count matches
 * the values and binds them through `bind` in order. `execute` builds on `prepare`, steps the
 * statement to completion and finalizes it. `columnText` and `quoteName` convert result text and
 * identifiers.
 */
#include "SqliteSupport.h"

#include "CatalogueSchema.h"

#include <QDateTime>

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace sqlite {

// Chooses the SQLite type by the value's meta type. Null becomes NULL. Bool and the integer types
// become int64, so true is stored as 1. Float and double become real, byte arrays become blobs,
// and date-times become text in CatalogueSchema::timeFormat. Anything else is bound as its
// toString() in UTF-8.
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
            // SQLITE_TRANSIENT makes SQLite copy the bytes, because the local array is freed when
            // this case's block ends.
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
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text(stmt, position, text.constData(), static_cast<int>(text.size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        }
    }
    return rc == SQLITE_OK;
}

bool prepare(sqlite3* db, const QString& sql, const QVariantList& values, sqlite3_stmt** stmt, QString* error)
{
    const QByteArray text = sql.toUtf8();
    const char* tail = nullptr;
    *stmt = nullptr;
    if (sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), stmt, &tail) != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
        return false;
    }
    // SQL holding only blanks or comments compiles with SQLITE_OK but yields no statement.
    if (!*stmt) {
        if (error)
            *error = u"empty statement"_s;
        return false;
    }
    // One statement at a time: anything after it would silently be dropped.
    if (tail && QByteArrayView(tail).trimmed().size() > 0 && QByteArrayView(tail).trimmed() != ";") {
        if (error)
            *error = u"more than one statement"_s;
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
        return false;
    }
    // For example, "a = ? AND b = ?" given one value fails with "takes 2 values, 1 were given".
    if (sqlite3_bind_parameter_count(*stmt) != values.size()) {
        if (error)
            *error =
                u"the statement takes %1 values, %2 were given"_s.arg(sqlite3_bind_parameter_count(*stmt))
                    .arg(values.size());
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
        return false;
    }
    for (int i = 0; i < values.size(); ++i) {
        // SQLite numbers parameters from 1, so list index 0 binds to position 1.
        if (!bind(*stmt, i + 1, values.at(i))) {
            if (error)
                *error = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(*stmt);
            *stmt = nullptr;
            return false;
        }
    }
    return true;
}

bool execute(sqlite3* db, const QString& sql, const QVariantList& values, QString* error)
{
    sqlite3_stmt* stmt = nullptr;
    if (!prepare(db, sql, values, &stmt, error))
        return false;
    int rc;
    // Any rows produced are stepped over and discarded; only SQLITE_DONE counts as success, and
    // the statement is finalized either way.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE && error)
        *error = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

QString columnText(sqlite3_stmt* stmt, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    // The length comes from sqlite3_column_bytes, read after sqlite3_column_text, so the text need
    // not end with a zero byte.
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt, column));
}

// Doubles embedded quotes and wraps the result in quotes, so my"col becomes "my""col".
QString quoteName(const QString& name)
{
    QString quoted = name;
    quoted.replace(u'"', u"\"\""_s);
    return u'"' + quoted + u'"';
}

} // namespace sqlite
