#include "RowQuery.h"

#include "ServerAccess.h"
#include "SqlParameters.h"
#include "Statement.h"

#include <QRegularExpression>

namespace dataset
{

RowQuery::RowQuery(db::Attachment &connection, const ColumnSet &columns)
    : m_connection(connection), m_columns(columns),
      m_read(connection, db::Transaction::Access::ReadOnly)
{
}

void RowQuery::setSql(const QString &sql)
{
    m_sql = sql;
    m_parts = SqlParts::parse(sql);
    m_byKeyColumns.clear();
    m_byKeyCondition.clear();
    m_statementParameters = db::toPositional(sql).names;
}

void RowQuery::setParameter(const QString &name, const db::Value &value)
{
    m_parameters.insert(name.toUpper(), value);
}

void RowQuery::setFilter(ParameterSource parameters, Filter conditions)
{
    m_filterParameters = std::move(parameters);
    m_filterConditions = std::move(conditions);
}

void RowQuery::setOrderingItems(const QStringList &items)
{
    m_orderingItems.clear();
    for (const QString &item : items) {
        OrderingItem o;
        o.column = item.section(QLatin1Char('='), 0, 0).trimmed().toUpper();
        const QString forms = item.section(QLatin1Char('='), 1);
        o.ascending = forms.section(QLatin1Char(';'), 0, 0).trimmed();
        o.descending = forms.section(QLatin1Char(';'), 1).trimmed();
        if (o.ascending.isEmpty())
            o.ascending = o.column;
        if (o.descending.isEmpty())
            o.descending = o.ascending + QStringLiteral(" DESC");
        m_orderingItems.append(o);
    }
}

int RowQuery::orderingItemOf(const QString &column) const
{
    for (int i = 0; i < m_orderingItems.size(); ++i)
        if (m_orderingItems[i].column.compare(column, Qt::CaseInsensitive) == 0)
            return i + 1;
    return 0;
}

bool RowQuery::setOrdering(int item)
{
    if (qAbs(item) > m_orderingItems.size())
        return false;
    m_ordering = item;
    computeTerms();
    return true;
}

QString RowQuery::orderingColumn() const
{
    const int index = qAbs(m_ordering) - 1;
    return index >= 0 && index < m_orderingItems.size() ? m_orderingItems[index].column : QString();
}

void RowQuery::computeTerms()
{
    m_terms.clear();
    if (m_columns.keys().isEmpty() || !m_columns.isDescribed())
        return;
    QVector<SortTerm> terms;
    const bool descending = m_ordering < 0;
    auto addColumn = [&](const QString &name) {
        const int index = m_columns.indexOf(name);
        if (index < 0 || !m_columns.at(index).isOwn())
            return false;
        for (const SortTerm &t : terms)
            if (t.column == index)
                return true;
        terms.append({m_parts.qualified(m_columns.at(index).tableColumn), index, descending});
        return true;
    };
    const int item = qAbs(m_ordering) - 1;
    if (item >= 0 && item < m_orderingItems.size()) {
        const OrderingItem &o = m_orderingItems[item];
        // an item orders by one column of the row, its own or a copy of it in capitals; one
        // ordering by more keeps its own text and is read from the top
        static const QRegularExpression oneColumn(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
        const bool byOneColumn =
            oneColumn.match(o.ascending).hasMatch() &&
            o.descending.compare(o.ascending + QStringLiteral(" DESC"), Qt::CaseInsensitive) == 0;
        // a copy an archive does not hold yet: the column orders by itself meanwhile
        if (!byOneColumn || !(addColumn(o.ascending.toUpper()) || addColumn(o.column)))
            return;
    } else if (!m_parts.orderBy.isEmpty()) {
        return;
    }
    for (const QString &key : m_columns.keys())
        if (!addColumn(key))
            return;
    m_terms = terms;
}

QVector<db::Value> RowQuery::termValues(const QVector<db::Value> &row) const
{
    QVector<db::Value> values;
    for (const SortTerm &t : m_terms)
        values.append(row.value(t.column));
    return values;
}

QString RowQuery::orderingSql() const
{
    // The column and the key, so that the server walks an index on both and gives the first
    // rows at once however big the table is.
    if (!m_terms.isEmpty())
        return keysetOrdering(m_terms, false);
    const int index = qAbs(m_ordering) - 1;
    if (index >= 0 && index < m_orderingItems.size()) {
        const OrderingItem &o = m_orderingItems[index];
        return m_ordering > 0 ? o.ascending : o.descending;
    }
    return m_parts.orderBy;
}

QMap<QString, db::Value> RowQuery::allParameters() const
{
    QMap<QString, db::Value> p = m_parameters;
    if (m_filterParameters)
        m_filterParameters(&p);
    return p;
}

QStringList RowQuery::conditions(QMap<QString, db::Value> *parameters) const
{
    return m_filterConditions ? m_filterConditions(parameters) : QStringList();
}

QString RowQuery::keyParameter(int i)
{
    return QStringLiteral("KEY_") + QString::number(i);
}

void RowQuery::bind(db::Statement &statement, const QMap<QString, db::Value> &parameters)
{
    for (const QString &name : statement.parameterNames())
        statement.setParameter(name, parameters.value(name));
}

std::unique_ptr<db::Statement> RowQuery::prepareForColumns() const
{
    return std::make_unique<db::Statement>(attached(m_connection), m_read,
                                           m_parts.compose({}, QString()));
}

std::unique_ptr<db::Statement> RowQuery::open(const KeysetPart &part, bool reversed, int limit,
                                              Reading reading) const
{
    return openOrdered(part, reversed ? keysetOrdering(m_terms, true) : orderingSql(), limit,
                       reading);
}

std::unique_ptr<db::Statement> RowQuery::openUnordered(const KeysetPart &part, int limit) const
{
    return openOrdered(part, QString(), limit);
}

std::unique_ptr<db::Statement> RowQuery::openOrdered(const KeysetPart &part,
                                                     const QString &ordering, int limit,
                                                     Reading reading) const
{
    QMap<QString, db::Value> parameters = allParameters();
    QStringList where = conditions(&parameters);
    if (!part.condition.isEmpty())
        where.append(part.condition);
    for (auto it = part.parameters.begin(); it != part.parameters.end(); ++it)
        parameters.insert(it.key(), it.value());
    QString sql = m_parts.compose(where, ordering);
    if (limit > 0)
        sql += QStringLiteral("\nROWS %1").arg(limit);
    db::Attachment &connection = attached(m_connection);
    m_read.ensureStarted();
    auto cursor = std::make_unique<db::Statement>(connection, m_read, sql);
    bind(*cursor, parameters);
    if (limit > 0)
        cursor->setRowsWanted(limit);
    cursor->execute(reading == Reading::AtOnce ? db::Statement::FirstRows::WithExecute
                                               : db::Statement::FirstRows::WhenFetched);
    return cursor;
}

QVector<db::Value> RowQuery::firstRowWhere(const KeysetPart &part) const
{
    const std::unique_ptr<db::Statement> probe = open(part, false, 1);
    return probe->fetch() ? probe->row() : QVector<db::Value>();
}

KeysetPart RowQuery::rowByKey(const QVector<db::Value> &row) const
{
    KeysetPart byKey;
    const QVector<db::Value> key = m_columns.keyOf(row);
    const QStringList &keys = m_columns.keys();
    if (m_byKeyColumns != keys) {
        QStringList where;
        for (int k = 0; k < keys.size(); ++k)
            where.append(
                QStringLiteral("%1 = :%2").arg(m_parts.qualified(keys[k]), keyParameter(k)));
        m_byKeyCondition = where.join(QStringLiteral(" AND "));
        m_byKeyColumns = keys;
    }
    for (int k = 0; k < keys.size(); ++k)
        byKey.parameters.insert(keyParameter(k), key[k]);
    byKey.condition = m_byKeyCondition;
    return byKey;
}

std::optional<QVector<db::Value>> RowQuery::rereadRow(const QVector<db::Value> &row) const
{
    return readByKey(row, true);
}

QVector<db::Value> RowQuery::readRowByKey(const QVector<db::Value> &row) const
{
    return readByKey(row, false).value_or(row);
}

BoundStatement RowQuery::rowByKeyStatement(const QVector<db::Value> &row, bool inTheList) const
{
    // The key is unique: no order is asked for, which would make the server walk the list's
    // ordering index to the row instead of going to it by its key.
    const KeysetPart key = rowByKey(row);
    BoundStatement b;
    b.parameters = allParameters();
    QStringList where;
    if (inTheList)
        where = conditions(&b.parameters);
    where.append(key.condition);
    b.parameters.insert(key.parameters);
    SqlParts byKey = m_parts;
    byKey.orderBy.clear();
    if (!inTheList)
        byKey.where.clear();
    b.sql = byKey.compose(where, QString());
    return b;
}

std::optional<QVector<db::Value>> RowQuery::readByKey(const QVector<db::Value> &row,
                                                      bool inTheList) const
{
    const BoundStatement byKey = rowByKeyStatement(row, inTheList);
    db::Statement s(attached(m_connection), m_read, byKey.sql);
    bind(s, byKey.parameters);
    s.setRowsWanted(1); // the key is unique
    s.execute(db::Statement::FirstRows::WithExecute);
    if (!s.fetch())
        return std::nullopt;
    return s.row();
}

BoundStatement RowQuery::boundStatement(bool withOrdering) const
{
    BoundStatement b;
    b.parameters = allParameters();
    const QStringList where = conditions(&b.parameters);
    SqlParts parts = m_parts;
    if (!withOrdering)
        parts.orderBy.clear();
    b.sql = parts.compose(where, withOrdering ? orderingSql() : QString());
    return b;
}

qint64 RowQuery::countRows() const
{
    QMap<QString, db::Value> parameters = allParameters();
    const QStringList where = conditions(&parameters);
    SqlParts unordered = m_parts;
    unordered.orderBy.clear();
    db::Statement count(attached(m_connection), m_read,
                        QStringLiteral("SELECT COUNT(*) FROM (") +
                            unordered.compose(where, QString()) + QLatin1Char(')'));
    bind(count, parameters);
    count.execute();
    count.fetch();
    const qint64 rows = count.value(0).toInt();
    count.close();
    return rows;
}

void RowQuery::endRead()
{
    try {
        m_read.commit();
    } catch (const db::DbError &) {
    }
}

} // namespace dataset
