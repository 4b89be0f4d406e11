/*
 * Holds the values of one row while it is inserted or edited, and writes them to the table in a
 * transaction of their own. beginEdit or beginInsert must fill m_values before set, refusalText or
 * write use it, since these index it by column. write checks the values, builds an INSERT or
 * UPDATE from the table's own columns and passes it to runAndCommit, which deleteRow shares and
 * which commits, or rolls back and reports. Updates compare the record version taken when the edit
 * began, so a row changed by someone else is not overwritten.
 */
#include "EditBuffer.h"

#include "ColumnSet.h"
#include "Dataset.h"
#include "MessageService.h"
#include "RowQuery.h"
#include "ServerAccess.h"
#include "Statement.h"

namespace dataset
{

namespace
{

QString columnParameter(int i)
{
    return QStringLiteral("COL_%1").arg(i);
}

// Quoted identifiers are matched case-sensitively, so the name must be spelled as the database
// stores it.
QString quoted(const QString &identifier)
{
    return QLatin1Char('"') + identifier + QLatin1Char('"');
}

} // namespace

EditBuffer::EditBuffer(db::Attachment &connection, db::Transaction &write, db::Transaction &read,
                       const ColumnSet &columns)
    : m_connection(connection), m_write(write), m_read(read), m_columns(columns)
{
}

void EditBuffer::setGenerator(const QString &column, const QString &generator)
{
    m_generatorColumn = column.toUpper();
    m_generator = generator.toUpper();
}

// Keyed in capitals, so setting a column again in any case replaces its earlier default.
void EditBuffer::setDefault(const QString &column, const db::Value &value)
{
    m_defaults.insert(column.toUpper(), value);
}

void EditBuffer::beginEdit(const QVector<db::Value> &row, const db::Value &version)
{
    m_values = row;
    m_version = version;
}

// Each column starts null. m_version keeps its old value, which does no harm because write reads
// it only for updates.
void EditBuffer::beginInsert()
{
    m_values = QVector<db::Value>(m_columns.count());
}

// Only null columns are filled, so a value already entered wins. The generator goes first, and a
// default for the same column then finds it filled.
void EditBuffer::fillGeneratedAndDefaults()
{
    const int generated = m_columns.indexOf(m_generatorColumn);
    if (generated >= 0 && !m_generator.isEmpty() && m_values[generated].isNull()) {
        m_values[generated] = attached(m_connection).generatorValue(m_write, m_generator);
        // Ends the write transaction at once instead of holding it open. Generators stand outside
        // transactions, so a number drawn for an insertion later given up leaves a gap.
        m_write.commit();
    }
    for (auto it = m_defaults.begin(); it != m_defaults.end(); ++it) {
        const int index = m_columns.indexOf(it.key());
        if (index >= 0 && m_values[index].isNull())
            m_values[index] = it.value();
    }
}

void EditBuffer::clear()
{
    m_values.clear();
}

// Returns whether the value really changed; an equal one leaves the buffer alone.
bool EditBuffer::set(int column, const db::Value &value)
{
    if (m_values[column] == value)
        return false;
    m_values[column] = value;
    return true;
}

// A boolean in a yes/no column becomes "S" or "N". Texts are put in capitals first, then a blank
// one becomes null if the column asks for it; otherwise spaces stay, so " ab " becomes " AB ".
db::Value EditBuffer::normalised(const Column &column, const db::Value &value)
{
    if (value.kind() == db::Value::Kind::Boolean && column.yesNo)
        return db::Value(value.toBool() ? QStringLiteral("S") : QStringLiteral("N"));
    if (value.kind() != db::Value::Kind::Text)
        return value;
    QString text = value.toString();
    if (column.upperCase)
        text = text.toUpper();
    if (column.emptyIsNull && text.trimmed().isEmpty())
        return db::Value();
    return db::Value(text);
}

void EditBuffer::setInputError(const QString &column, const QString &message)
{
    m_inputErrors.insert(column.toUpper(), message);
}

void EditBuffer::clearInputError(const QString &column)
{
    m_inputErrors.remove(column.toUpper());
}

// Returns the first reason not to write, or an empty string. Required columns are checked before
// lengths, and a text of spaces alone counts as missing.
QString EditBuffer::refusalText() const
{
    for (int i = 0; i < m_columns.count(); ++i) {
        const Column &c = m_columns.at(i);
        if (c.required && (m_values[i].isNull() || (m_values[i].kind() == db::Value::Kind::Text &&
                                                    m_values[i].toString().trimmed().isEmpty())))
            return Dataset::MessageRequired.arg(c.displayLabel);
    }
    // refused here, in words, before the server truncates it
    for (int i = 0; i < m_columns.count(); ++i) {
        const Column &c = m_columns.at(i);
        if (c.isOwn() && c.maxBytes > 0 && m_values[i].kind() == db::Value::Kind::Text &&
            m_values[i].toBytes().size() > c.maxBytes)
            return QStringLiteral(
                       "Il campo \"%1\" è troppo lungo: può contenere al massimo %2 caratteri.")
                .arg(c.displayLabel)
                .arg(c.maxBytes);
    }
    return QString();
}

// Key values are matched to keys() by position. A value missing from `key` is bound as null, and a
// comparison with null matches no row.
QString EditBuffer::keyCondition(const QVector<db::Value> &key,
                                 QMap<QString, db::Value> *parameters) const
{
    const QStringList &keys = m_columns.keys();
    QStringList where;
    for (int k = 0; k < keys.size(); ++k) {
        where.append(quoted(keys[k]) + QStringLiteral(" = :") + RowQuery::keyParameter(k));
        parameters->insert(RowQuery::keyParameter(k), key.value(k));
    }
    return where.join(QStringLiteral(" AND "));
}

// Has three results: nullopt when the row no longer exists, a null value when there is no version
// to read, otherwise the version. Only errors from building the statement are turned into null;
// those of execute and fetch reach the caller.
std::optional<db::Value> EditBuffer::readVersion(const QVector<db::Value> &key) const
{
    QMap<QString, db::Value> parameters;
    const QString where = keyCondition(key, &parameters);
    std::unique_ptr<db::Statement> s;
    try {
        s = std::make_unique<db::Statement>(
            attached(m_connection), m_read,
            QStringLiteral("SELECT RDB$RECORD_VERSION FROM %1 WHERE %2").arg(m_table, where));
    } catch (const db::DbError &e) {
        if (e.isConnectionLost())
            throw;
        return db::Value(); // not a table of its own (a view): no version to compare
    }
    RowQuery::bind(*s, parameters);
    s->execute();
    if (!s->fetch())
        return std::nullopt;
    return s->value(0);
}

// Refused means the user has been told or a handler has taken the error, and the values stay in
// the buffer for another try.
EditBuffer::Outcome EditBuffer::write(bool inserting, const QVector<db::Value> &original)
{
    services::MessageService &messages = services::MessageService::current();
    const QString refusal = refusalText();
    if (!refusal.isEmpty()) {
        messages.error(refusal);
        return Outcome::Refused;
    }
    QStringList assignments, names, markers;
    QMap<QString, db::Value> parameters;
    int n = 0;
    for (int i = 0; i < m_columns.count(); ++i) {
        const Column &c = m_columns.at(i);
        if (!c.isOwn())
            continue;
        if (inserting && m_values[i].isNull())
            continue; // the database's own default applies
        // Only changed columns are assigned; with none changed the outcome is Unchanged and
        // nothing is sent.
        if (!inserting && m_values[i] == original[i])
            continue;
        // The number counts the columns written, not their positions: if only columns 2 and 5
        // changed, they become COL_1 and COL_2.
        const QString p = columnParameter(++n);
        parameters.insert(p, m_values[i]);
        names.append(quoted(c.tableColumn));
        markers.append(QLatin1Char(':') + p);
        assignments.append(quoted(c.tableColumn) + QStringLiteral(" = :") + p);
    }
    QString sql;
    if (inserting) {
        sql =
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(m_table, names.join(QStringLiteral(", ")), markers.join(QStringLiteral(", ")));
    } else {
        if (assignments.isEmpty())
            return Outcome::Unchanged;
        // The key comes from the original values, so the row is still found when a key column was
        // itself edited.
        QString where = keyCondition(m_columns.keyOf(original), &parameters);
        // If the row was stored again since the edit began, its version differs, the UPDATE
        // affects no row and the outcome below is Refused.
        if (!m_version.isNull()) {
            where += QStringLiteral(" AND RDB$RECORD_VERSION = :RECORD_VERSION");
            parameters.insert(QStringLiteral("RECORD_VERSION"), m_version);
        }
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                  .arg(m_table, assignments.join(QStringLiteral(", ")), where);
    }
    const qint64 written = runAndCommit(sql, parameters, false);
    if (written < 0)
        return Outcome::Refused;
    if (written == 0 && !inserting) {
        // someone else changed or deleted the row since the edit began
        messages.warning(readVersion(m_columns.keyOf(original)) ? Dataset::MessageChangedByOther
                                                                : Dataset::MessageDeletedByOther);
        return Outcome::Refused;
    }
    return Outcome::Written;
}

// True means the row is gone, even if someone else deleted it first; false means the statement
// failed. The version is not compared here.
bool EditBuffer::deleteRow(const QVector<db::Value> &key)
{
    QMap<QString, db::Value> parameters;
    const QString where = keyCondition(key, &parameters);
    const qint64 deleted = runAndCommit(
        QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_table, where), parameters, true);
    if (deleted < 0)
        return false;
    if (deleted == 0) // gone already: the list follows
        services::MessageService::current().warning(Dataset::MessageDeletedByOther);
    return true;
}

// Returns the number of rows affected, or -1 after a failure that has already been reported or
// handed to a handler.
qint64 EditBuffer::runAndCommit(const QString &sql, const QMap<QString, db::Value> &parameters,
                                bool deleting)
{
    try {
        db::Statement s(attached(m_connection), m_write, sql);
        RowQuery::bind(s, parameters);
        s.execute();
        const qint64 written = s.affectedRows();
        m_write.commit();
        return written;
    } catch (const db::DbError &e) {
        try {
            // An error from the rollback is dropped, so that the one reported is the error that
            // caused it.
            m_write.rollback();
        } catch (const db::DbError &) {
        }
        if (e.isConnectionLost() && m_onConnectionLost)
            m_onConnectionLost(e);
        else
            reportError(e, deleting);
        return -1;
    }
}

// The order decides who answers: m_onError may take any error, a lock conflict comes next, and
// m_onDeleteError sees only what remains of a failed delete. A handler returning true ends the
// matter without a message here.
void EditBuffer::reportError(const db::DbError &error, bool deleting) const
{
    services::MessageService &messages = services::MessageService::current();
    if (m_onError && m_onError(error))
        return;
    if (error.isLockConflict()) {
        messages.warning(Dataset::MessageInUse);
        return;
    }
    if (deleting && m_onDeleteError && m_onDeleteError(error))
        return;
    if (error.isOverflow() || error.isTooLong()) {
        messages.error(error.isOverflow() ? Dataset::MessageOverflow : Dataset::MessageTooLong);
        return;
    }
    messages.error(Dataset::MessageDatabaseError.arg(error.message()));
}

} // namespace dataset
