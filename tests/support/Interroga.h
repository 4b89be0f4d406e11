#pragma once

#include "Attachment.h"
#include "Statement.h"
#include "Transaction.h"

// One-line reads and writes on a connection of the test's own, as another user would make them.
namespace Interroga
{

inline db::Value scalar(db::Attachment &conn, const QString &sql,
                        const QMap<QString, db::Value> &values = {})
{
    db::Transaction t(conn);
    db::Statement s(conn, t, sql);
    for (auto it = values.begin(); it != values.end(); ++it)
        s.setParameter(it.key(), it.value());
    s.execute();
    return s.fetch() ? s.value(0) : db::Value();
}

inline void exec(db::Attachment &conn, const QString &sql)
{
    db::Transaction t(conn);
    conn.executeImmediate(t, sql);
    t.commit();
}

} // namespace Interroga
