#include "app/database/sql_connection.h"

#include <QStringEncoder>

#include <sqlite3.h>

namespace sql_connection_detail {

// Kept statements beyond this are dropped all at once; the working set of
// the application is far smaller.
constexpr qsizetype maxKeptStatements = 256;

void checkResult(sqlite3 *db, int rc)
{
    if (rc != SQLITE_OK)
        throw SQLite::Exception(db, rc);
}

// Texts go in as UTF-8, the database's own encoding, written into `scratch`
// (the statement's own, kept from run to run, so a batch allocates nothing
// per text): SQLite then
// stores them without converting them itself. The other values outlive the
// run of the statement, so SQLite may read them in place.
void bindValue(sqlite3 *db, sqlite3_stmt *stmt, int index, const SqlValue &value, QByteArray &scratch)
{
    const int rc = std::visit(
        [&](const auto &v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return sqlite3_bind_null(stmt, index);
            else if constexpr (std::is_same_v<T, qint64>)
                return sqlite3_bind_int64(stmt, index, v);
            else if constexpr (std::is_same_v<T, double>)
                return sqlite3_bind_double(stmt, index, v);
            else if constexpr (std::is_same_v<T, QString>) {
                scratch.resize(v.size() * 3);
                char *end = QStringEncoder(QStringConverter::Utf8).appendToBuffer(scratch.data(), v);
                scratch.truncate(end - scratch.data());
                return sqlite3_bind_text(stmt, index, scratch.constData(), int(scratch.size()), SQLITE_STATIC);
            }
            else
                return sqlite3_bind_blob(stmt, index, v.constData(), int(v.size()), SQLITE_STATIC);
        },
        value.storage());
    checkResult(db, rc);
}

SqlValue columnValue(sqlite3_stmt *stmt, int index)
{
    switch (sqlite3_column_type(stmt, index)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(stmt, index));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, index);
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, index));
        return QString::fromUtf8(text, sqlite3_column_bytes(stmt, index));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt, index));
        return QByteArray(data, sqlite3_column_bytes(stmt, index));
    }
    default:
        return {};
    }
}

} // namespace sql_connection_detail

using namespace sql_connection_detail;

// Only the worker thread uses a connection, so SQLite's own locking of it
// is not needed.
SqlConnection::SqlConnection(const QString &path, int flags)
    : _db(path.toStdString(), flags | SQLite::OPEN_NOMUTEX)
{
}

SqlConnection::~SqlConnection()
{
    // Statements go before the connection they belong to.
    _last = {};
    _statements.clear();
}

void SqlConnection::Finalize::operator()(sqlite3_stmt *statement) const
{
    sqlite3_finalize(statement);
}

SqlConnection::Prepared &SqlConnection::prepared(const QString &sql)
{
    // Shared data is never changed in place, so the same data is the same text.
    if (_last.statement && sql.constData() == _lastSql.constData() && sql.size() == _lastSql.size())
        return _last;
    Prepared &found = lookUp(sql);
    _lastSql = sql;
    _last = found;
    return _last;
}

SqlConnection::Prepared &SqlConnection::lookUp(const QString &sql)
{
    auto it = _statements.find(sql);
    if (it != _statements.end())
        return it.value();
    if (_statements.size() >= maxKeptStatements)
        _statements.clear();
    sqlite3 *db = _db.getHandle();
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *raw = nullptr;
    const char *tail = nullptr;
    checkResult(db, sqlite3_prepare_v3(db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &raw, &tail));
    Prepared entry;
    entry.statement = std::shared_ptr<sqlite3_stmt>(raw, Finalize());
    entry.texts = std::make_shared<std::vector<QByteArray>>();
    // One statement per text: anything after it would be silently ignored.
    if (!raw || !QByteArrayView(tail, text.constData() + text.size() - tail).trimmed().isEmpty())
        throw SQLite::Exception("Expected exactly one SQL statement", SQLITE_MISUSE);
    QStringList names;
    for (int i = 0; i < sqlite3_column_count(raw); ++i)
        names.append(QString::fromUtf8(sqlite3_column_name(raw, i)));
    entry.names = SqlColumnNames::of(std::move(names));
    return _statements.insert(sql, std::move(entry)).value();
}

void SqlConnection::step(const SqlStatement &statement, const std::function<void(const SqlRow &)> &onRow)
{
    Prepared &entry = prepared(statement.sql);
    sqlite3 *db = _db.getHandle();
    sqlite3_stmt *stmt = entry.statement.get();
    // Leaves the statement ready for its next use whatever happens here.
    struct Reset
    {
        sqlite3_stmt *stmt;
        ~Reset()
        {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        }
    } reset{stmt};

    if (statement.args.size() != sqlite3_bind_parameter_count(stmt))
        throw SQLite::Exception("The statement takes " + std::to_string(sqlite3_bind_parameter_count(stmt))
                                    + " values but was given " + std::to_string(statement.args.size()),
                                SQLITE_RANGE);
    // The texts stay bound until the reset clears the bindings.
    std::vector<QByteArray> &texts = *entry.texts;
    if (texts.size() < size_t(statement.args.size()))
        texts.resize(size_t(statement.args.size()));
    for (qsizetype i = 0; i < statement.args.size(); ++i)
        bindValue(db, stmt, int(i + 1), statement.args.at(i), texts[size_t(i)]);

    const int columns = sqlite3_column_count(stmt);
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            throw SQLite::Exception(db, rc);
        if (!onRow)
            continue;
        QList<SqlValue> values;
        values.reserve(columns);
        for (int i = 0; i < columns; ++i)
            values.append(columnValue(stmt, i));
        onRow(SqlRow(entry.names, std::move(values)));
    }
    if (!statement.writes.isEmpty())
        noteWrites(statement.writes);
}

SqlResult SqlConnection::run(const SqlStatement &statement)
{
    SqlResult result;
    step(statement, [&](const SqlRow &row) { result.rows.append(row); });
    result.changes = sqlite3_changes64(_db.getHandle());
    result.lastInsertRowId = sqlite3_last_insert_rowid(_db.getHandle());
    return result;
}

void SqlConnection::forEachRow(const SqlStatement &statement, const std::function<void(const SqlRow &)> &onRow)
{
    step(statement, onRow);
}

void SqlConnection::exec(const QString &sql)
{
    _db.exec(sql.toStdString());
}

int SqlConnection::userVersion()
{
    const SqlResult result = run(SqlStatement{QStringLiteral("PRAGMA user_version"), {}, {}});
    const qint64 *version = result.rows.isEmpty() ? nullptr : result.rows.first().at(0).integer();
    return version ? int(*version) : 0;
}

bool SqlConnection::inTransaction() const
{
    return sqlite3_get_autocommit(_db.getHandle()) == 0;
}

void SqlConnection::noteWrites(const QStringList &tables)
{
    for (const QString &table : tables)
        _written.insert(table);
}

QStringList SqlConnection::takeWrites()
{
    QStringList out(_written.cbegin(), _written.cend());
    _written.clear();
    return out;
}

void SqlConnection::discardWrites()
{
    _written.clear();
}
