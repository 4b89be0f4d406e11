#pragma once

#include "ConnectionParams.h"

#include <QString>
#include <ibase.h>

namespace db
{

class Transaction;

// One attachment to a database. Transactions and statements refer to it and must not outlive it.
class Attachment
{
public:
    Attachment() = default;
    ~Attachment();
    Attachment(const Attachment &) = delete;
    Attachment &operator=(const Attachment &) = delete;

    void connect(const ConnectionParams &params);
    // Creates the database file and stays attached to it. Refuses an existing file.
    void create(const ConnectionParams &params);
    void disconnect();
    bool isConnected() const { return m_handle != 0; }
    const ConnectionParams &params() const { return m_params; }

    // Runs a statement without parameters or result, such as DDL or a PSQL body.
    void executeImmediate(Transaction &transaction, const QString &sql);
    // Next value of a generator; the name must be a plain identifier.
    qint64 generatorValue(Transaction &transaction, const QString &generator, int increment = 1);

    isc_db_handle *handle() { return &m_handle; }

private:
    isc_db_handle m_handle = 0;
    ConnectionParams m_params;
};

} // namespace db
