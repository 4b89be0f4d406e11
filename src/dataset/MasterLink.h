#pragma once

#include "Value.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

namespace dataset
{

class ColumnSet;
class Dataset;
class EditBuffer;
class RowQuery;

// A detail's tie to its master: which of its columns equal which of the master's, and whether
// it is asleep (out of sight, its rows left for later when the master moves). It binds the master's
// values to the statement's parameters of the same name, and adds a condition for each linked
// column the statement has no parameter for.
class MasterLink
{
public:
    // Column of the detail -> column of the master; qualified names are cut to the column.
    void set(Dataset *master, const QMap<QString, QString> &columnToMasterColumn);
    Dataset *master() const { return m_master; }
    const QMap<QString, QString> &links() const { return m_links; }

    bool isAsleep() const { return m_asleep; }
    void setAsleep(bool asleep) { m_asleep = asleep; }

    // The master's values, by the statement's parameter or by MASTER_<column>.
    void addParameters(const RowQuery &query, QMap<QString, db::Value> *parameters) const;
    QStringList conditions(const RowQuery &query) const;
    // A new row takes the master's values.
    void fillNewRow(const ColumnSet &columns, EditBuffer &row) const;

private:
    QPointer<Dataset> m_master;
    QMap<QString, QString> m_links;
    bool m_asleep = false;
};

} // namespace dataset
