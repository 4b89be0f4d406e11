#pragma once

#include "Column.h"
#include "Value.h"

#include <QMap>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

namespace db
{
class Attachment;
class DbError;
class Transaction;
} // namespace db

namespace dataset
{

class ColumnSet;

// The row a dataset edits or inserts: its values as typed (normalised to the column's rules),
// the input errors of fields whose text cannot be read, the record version the edit started
// from, and the writing of the row (or its deletion) through the window's transaction, which
// is committed at once. A failure is rolled back and told in the program's words.
class EditBuffer
{
public:
    using ErrorHandler = std::function<bool(const db::DbError &)>;
    // What came of writing a row: refused (the reason was told), nothing to write, or written.
    enum class Outcome { Refused, Unchanged, Written };

    EditBuffer(db::Attachment &connection, db::Transaction &write, db::Transaction &read,
               const ColumnSet &columns);

    void setTable(const QString &table) { m_table = table; }
    void setGenerator(const QString &column, const QString &generator);
    void setDefault(const QString &column, const db::Value &value);
    void setErrorHandler(ErrorHandler handler) { m_onError = std::move(handler); }
    void setDeleteErrorHandler(ErrorHandler handler) { m_onDeleteError = std::move(handler); }
    // A lost connection met while writing: dropped and told by the dataset.
    void setConnectionLostHandler(std::function<void(const db::DbError &)> handler)
    {
        m_onConnectionLost = std::move(handler);
    }

    // The edit of `row`, whose record version is `version` (null when the table gives none).
    void beginEdit(const QVector<db::Value> &row, const db::Value &version);
    // A new row: empty, then the generator's next value and the defaults where still empty.
    void beginInsert();
    void fillGeneratedAndDefaults();
    void clear();

    const QVector<db::Value> &values() const { return m_values; }
    const db::Value &value(int column) const { return m_values[column]; }
    // Sets a value already normalised; false when it was already so.
    bool set(int column, const db::Value &value);
    // Upper case, empty is null and yes/no applied as the column asks.
    static db::Value normalised(const Column &column, const db::Value &value);

    void setInputError(const QString &column, const QString &message);
    void clearInputError(const QString &column);
    void clearInputErrors() { m_inputErrors.clear(); }
    bool hasInputErrors() const { return !m_inputErrors.isEmpty(); }
    QString firstInputError() const { return m_inputErrors.first(); }
    // The row's record version; nullopt when the row no longer exists, null when the table
    // does not give one.
    std::optional<db::Value> readVersion(const QVector<db::Value> &key) const;
    // Writes the new row, or the values changed from `original`, and commits. A row changed or
    // deleted by someone else since the edit began is not overwritten: that is told, and what
    // the user typed stays.
    Outcome write(bool inserting, const QVector<db::Value> &original);
    // Deletes the row of `key` and commits; false after a failure (told). A row deleted already
    // is told and counts as deleted.
    bool deleteRow(const QVector<db::Value> &key);
    // Tells an error of the archive met while writing, by the handlers first.
    void reportError(const db::DbError &error, bool deleting) const;

private:
    // The message for a text longer than its column holds, or a required field left empty; empty
    // when there is none.
    QString refusalText() const;
    QString keyCondition(const QVector<db::Value> &key, QMap<QString, db::Value> *parameters) const;
    qint64 runAndCommit(const QString &sql, const QMap<QString, db::Value> &parameters,
                        bool deleting);

    db::Attachment &m_connection;
    db::Transaction &m_write;
    db::Transaction &m_read;
    const ColumnSet &m_columns;
    QString m_table;
    QString m_generatorColumn;
    QString m_generator;
    QMap<QString, db::Value> m_defaults;
    QVector<db::Value> m_values;
    db::Value m_version; // record version of the edited row when the edit began
    QMap<QString, QString> m_inputErrors;
    ErrorHandler m_onError;
    ErrorHandler m_onDeleteError;
    std::function<void(const db::DbError &)> m_onConnectionLost;
};

} // namespace dataset
