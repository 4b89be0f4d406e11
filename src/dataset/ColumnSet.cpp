#include "ColumnSet.h"

#include "DbError.h"
#include "Statement.h"

#include <ibase.h>

namespace dataset
{

bool Column::isText() const
{
    return type == SQL_TEXT || type == SQL_VARYING || (type == SQL_BLOB);
}

bool Column::isNumeric() const
{
    return type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64 || type == SQL_FLOAT ||
           type == SQL_DOUBLE || type == SQL_D_FLOAT;
}

bool Column::isDate() const
{
    return type == SQL_TYPE_DATE || type == SQL_TIMESTAMP;
}

QString asciiUpper(const QString &text)
{
    QString result = text;
    for (QChar &c : result)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return result;
}

QStringList ColumnSet::upperCased(const QStringList &names)
{
    QStringList result;
    for (const QString &n : names)
        result.append(n.toUpper());
    return result;
}

void ColumnSet::setKeys(const QStringList &keys)
{
    m_keys.clear();
    for (const QString &k : keys)
        m_keys.append(k.section(QLatin1Char('.'), -1).trimmed().toUpper());
}

void ColumnSet::setLabels(const QMap<QString, QString> &display, const QMap<QString, QString> &grid)
{
    m_displayLabels = display;
    m_gridLabels = grid;
}

void ColumnSet::describe(const db::Statement &statement, const QString &table, bool allReadOnly)
{
    m_columns.clear();
    m_byName.clear();
    for (int i = 0; i < statement.columnCount(); ++i) {
        const db::ColumnInfo &info = statement.column(i);
        Column c;
        c.name = info.alias.toUpper();
        if (info.relation.compare(table, Qt::CaseInsensitive) == 0)
            c.tableColumn = info.name.toUpper();
        c.type = info.type;
        c.scale = info.scale;
        if (info.type == SQL_TEXT || info.type == SQL_VARYING)
            c.maxBytes = info.length;
        c.upperCase = m_upperCase.contains(c.name);
        c.emptyIsNull = m_emptyIsNull.contains(c.name);
        c.yesNo = m_yesNo.contains(c.name);
        c.required = m_required.contains(c.name);
        c.unitPrice = m_unitPrice.contains(c.name);
        c.readOnly = allReadOnly || m_readOnly.contains(c.name) || !c.isOwn();
        c.displayLabel = m_displayLabels.value(c.name, c.name);
        c.gridLabel = m_gridLabels.value(c.name, c.displayLabel);
        if (!m_byName.contains(c.name))
            m_byName.insert(c.name, m_columns.size());
        m_columns.append(c);
    }
}

int ColumnSet::indexOf(const QString &name) const
{
    // names are nearly always asked for as the result spells them, in capitals
    const auto exact = m_byName.constFind(name);
    if (exact != m_byName.constEnd())
        return exact.value();
    return m_byName.value(name.toUpper(), NotFound);
}

int ColumnSet::require(const QString &name, const QString &statement) const
{
    const int index = indexOf(name);
    if (index < 0)
        throw db::DbError({}, QStringLiteral("Colonna sconosciuta: %1").arg(name), statement);
    return index;
}

QVector<db::Value> ColumnSet::keyOf(const QVector<db::Value> &row) const
{
    QVector<db::Value> key;
    for (const QString &k : m_keys) {
        const int index = indexOf(k);
        key.append(index >= 0 ? row[index] : db::Value());
    }
    return key;
}

} // namespace dataset
