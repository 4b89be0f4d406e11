/*
 * Restricts a detail to the rows of its master's current row and gives new rows the same values.
 * The column pairs from set drive both the SQL conditions and the parameters, which must agree on
 * the MASTER_ names or a marker would stay unbound. Values are asked of the master at each call,
 * and without a master nothing is added.
 */
#include "MasterLink.h"

#include "ColumnSet.h"
#include "Dataset.h"
#include "EditBuffer.h"
#include "RowQuery.h"

namespace dataset
{

void MasterLink::set(Dataset *master, const QMap<QString, QString> &columnToMasterColumn)
{
    m_master = master;
    m_links.clear();
    // "Orders.Id" is stored as "ID"; of two detail columns cut to the same name, the later one in
    // the map wins.
    for (auto it = columnToMasterColumn.begin(); it != columnToMasterColumn.end(); ++it)
        m_links.insert(it.key().section(QLatin1Char('.'), -1).toUpper(),
                       it.value().section(QLatin1Char('.'), -1).toUpper());
}

void MasterLink::addParameters(const RowQuery &query, QMap<QString, db::Value> *parameters) const
{
    if (!m_master)
        return;
    for (auto it = m_links.begin(); it != m_links.end(); ++it)
        parameters->insert(query.hasParameter(it.key()) ? it.key()
                                                        : QStringLiteral("MASTER_") + it.key(),
                           m_master->value(it.value()));
}

QStringList MasterLink::conditions(const RowQuery &query) const
{
    QStringList result;
    if (!m_master)
        return result;
    for (auto it = m_links.begin(); it != m_links.end(); ++it)
        if (!query.hasParameter(it.key()))
            result.append(
                QStringLiteral("%1 = :MASTER_%2").arg(query.parts().qualified(it.key()), it.key()));
    return result;
}

void MasterLink::fillNewRow(const ColumnSet &columns, EditBuffer &row) const
{
    if (!m_master)
        return;
    for (auto it = m_links.begin(); it != m_links.end(); ++it) {
        // A linked column the result does not hold is skipped.
        const int index = columns.indexOf(it.key());
        if (index >= 0)
            row.set(index, m_master->value(it.value()));
    }
}

} // namespace dataset
