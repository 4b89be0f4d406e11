#pragma once

#include "ColumnSet.h"
#include "Keyset.h"
#include "SqlParts.h"
#include "Transaction.h"

#include <QMap>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

namespace db
{
class Attachment;
class Statement;
} // namespace db

namespace dataset
{

// One ordering item: a column with its ascending and descending forms.
struct OrderingItem {
    QString column;
    QString ascending;
    QString descending;
};

// A statement with its parameter values, ready for another query (the print statements).
struct BoundStatement {
    QString sql;
    QMap<QString, db::Value> parameters;
};

// The statement a dataset reads its rows by: the SELECT cut at its clauses, its parameters, the
// ordering chosen and the keyset terms that give every row one place in it. It opens cursors
// over parts of the list through the dataset's own read-only transaction. What the links and
// the criteria add (conditions and the values they bind) comes from the filter.
class RowQuery
{
public:
    // Adds the values of the statement's own parameters that are not set by hand (a master's).
    using ParameterSource = std::function<void(QMap<QString, db::Value> *parameters)>;
    // Gives the conditions added to the statement, and adds the values they bind.
    using Filter = std::function<QStringList(QMap<QString, db::Value> *parameters)>;

    RowQuery(db::Attachment &connection, const ColumnSet &columns);

    void setSql(const QString &sql);
    const QString &sql() const { return m_sql; }
    const SqlParts &parts() const { return m_parts; }
    // The statement has a parameter of this name (":ANNO").
    bool hasParameter(const QString &name) const { return m_statementParameters.contains(name); }
    void setParameter(const QString &name, const db::Value &value);
    db::Value parameter(const QString &name) const { return m_parameters.value(name.toUpper()); }
    // The values of the statement's own parameters, and the conditions added to it.
    void setFilter(ParameterSource parameters, Filter conditions);

    void setOrderingItems(const QStringList &items); // "DESCRIZIONE=DESCRIZIONE;DESCRIZIONE DESC"
    const QVector<OrderingItem> &orderingItems() const { return m_orderingItems; }
    // The item (from 1) ordering by `column`, 0 for none.
    int orderingItemOf(const QString &column) const;
    // Item n (from 1) ascending is n, descending is -n; false for an item that does not exist.
    bool setOrdering(int item);
    int ordering() const { return m_ordering; }
    QString orderingColumn() const;
    bool orderingDescending() const { return m_ordering < 0; }
    // The ordering as terms with the key last, so that every row has one place; empty when
    // rows can only be read from the top (no key, an ordering that is not a column).
    const QVector<SortTerm> &terms() const { return m_terms; }
    bool hasTerms() const { return !m_terms.isEmpty(); }
    void computeTerms();
    QVector<db::Value> termValues(const QVector<db::Value> &row) const;

    // Prepares the statement without rows, for its columns.
    std::unique_ptr<db::Statement> prepareForColumns() const;
    // A cursor over the rows of the list that also satisfy `part`, in the ordering or its
    // reverse; `limit` > 0 reads at most that many. Its first rows are read with it, unless the
    // caller may leave it unread.
    enum class Reading { AtOnce, Later };
    std::unique_ptr<db::Statement> open(const KeysetPart &part, bool reversed, int limit = 0,
                                        Reading reading = Reading::AtOnce) const;
    // The same rows in no order, which the server then need not walk an index to keep.
    std::unique_ptr<db::Statement> openUnordered(const KeysetPart &part, int limit) const;
    // The first row of the list satisfying `part`, or an empty row.
    QVector<db::Value> firstRowWhere(const KeysetPart &part) const;
    // The condition that picks the row by its key, in the statement's own names.
    KeysetPart rowByKey(const QVector<db::Value> &row) const;
    // The row as the list has it now; nullopt when it is no longer in the list.
    std::optional<QVector<db::Value>> rereadRow(const QVector<db::Value> &row) const;
    // The row by its key whether or not the list's conditions keep it; `row` when it is gone.
    QVector<db::Value> readRowByKey(const QVector<db::Value> &row) const;
    // The statement either of them reads by.
    BoundStatement rowByKeyStatement(const QVector<db::Value> &row, bool inTheList) const;
    BoundStatement boundStatement(bool withOrdering) const;
    // The rows the statement with its conditions gives, counted by the server.
    qint64 countRows() const;

    db::Transaction &readTransaction() const { return m_read; }
    // Binds every parameter of the statement by its name.
    static void bind(db::Statement &statement, const QMap<QString, db::Value> &parameters);
    // The name of the parameter of key column `i`.
    static QString keyParameter(int i);
    void endRead();

private:
    std::unique_ptr<db::Statement> openOrdered(const KeysetPart &part, const QString &ordering,
                                               int limit, Reading reading = Reading::AtOnce) const;
    // The row by its key, within the list's conditions or regardless of them.
    std::optional<QVector<db::Value>> readByKey(const QVector<db::Value> &row,
                                                bool inTheList) const;
    QMap<QString, db::Value> allParameters() const;
    QStringList conditions(QMap<QString, db::Value> *parameters) const;
    QString orderingSql() const;

    db::Attachment &m_connection;
    const ColumnSet &m_columns;
    mutable db::Transaction m_read;
    QString m_sql;
    SqlParts m_parts;
    // The condition on the key, made once for the key columns it names (reads by key are many).
    mutable QStringList m_byKeyColumns;
    mutable QString m_byKeyCondition;
    QStringList m_statementParameters;
    QMap<QString, db::Value> m_parameters;
    ParameterSource m_filterParameters;
    Filter m_filterConditions;
    QVector<OrderingItem> m_orderingItems;
    int m_ordering = 0;
    QVector<SortTerm> m_terms;
};

} // namespace dataset
