#pragma once

#include "Column.h"
#include "Value.h"

#include <QHash>
#include <QMap>
#include <QStringList>
#include <QVector>

namespace db
{
class Statement;
}

namespace dataset
{

// The columns of a dataset as its statement gives them, with what the window's description
// adds to each (upper case, empty is null, yes/no, read-only, labels), and the key columns that
// tell one row from another.
class ColumnSet
{
public:
    static constexpr int NotFound = -1;

    void setKeys(const QStringList &keys); // "COMUNI.CODICE" or "CODICE"
    const QStringList &keys() const { return m_keys; }
    void setUpperCase(const QStringList &columns) { m_upperCase = upperCased(columns); }
    void setEmptyIsNull(const QStringList &columns) { m_emptyIsNull = upperCased(columns); }
    void setYesNo(const QStringList &columns) { m_yesNo = upperCased(columns); }
    void setReadOnly(const QStringList &columns) { m_readOnly = upperCased(columns); }
    void setRequired(const QStringList &columns) { m_required = upperCased(columns); }
    void setUnitPrice(const QStringList &columns) { m_unitPrice = upperCased(columns); }
    void setLabels(const QMap<QString, QString> &display, const QMap<QString, QString> &grid);

    // Takes the columns from the prepared statement; those of `table` are the ones written back,
    // and none is when the whole dataset is read-only.
    void describe(const db::Statement &statement, const QString &table, bool allReadOnly);
    bool isDescribed() const { return !m_columns.isEmpty(); }

    int count() const { return m_columns.size(); }
    const Column &at(int index) const { return m_columns[index]; }
    const QVector<Column> &all() const { return m_columns; }
    // The column's position, NotFound for none; a repeated name means its first column.
    int indexOf(const QString &name) const;
    // The column's position; throws a DbError naming it (and `statement`) when there is none.
    int require(const QString &name, const QString &statement) const;
    // The key values of a row, in the order of the keys.
    QVector<db::Value> keyOf(const QVector<db::Value> &row) const;

private:
    static QStringList upperCased(const QStringList &names);

    QStringList m_keys;
    QStringList m_upperCase, m_emptyIsNull, m_yesNo, m_readOnly, m_required, m_unitPrice;
    QMap<QString, QString> m_displayLabels, m_gridLabels;
    QVector<Column> m_columns;
    QHash<QString, int> m_byName; // positions by the names in capitals
};

} // namespace dataset
