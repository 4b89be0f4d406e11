#pragma once

#include "ConnectionParams.h"
#include "PeerWatch.h"
#include "RequestRunner.h"
#include "Statement.h"

#include <QString>
#include <functional>
#include <ibase.h>
#include <memory>
#include <utility>
#include <vector>

namespace db
{

class Transaction;

// One attachment to a database. Transactions and statements refer to it and must not outlive it.
// A lost connection (network gone, attachment killed on the server) is dropped with
// `markLost()`; transactions and statements of the dead attachment then forget their handles,
// and `ensureConnected()` attaches again.
class Attachment
{
public:
    Attachment() = default;
    ~Attachment();
    Attachment(const Attachment &) = delete;
    Attachment &operator=(const Attachment &) = delete;

    void connect(const ConnectionParams &params);
    // Begins attaching with `params` aside, so that the attach goes on while the program builds
    // its windows: the next connect with the same parameters takes it over and waits for its
    // end. One begun and then not wanted (other parameters) is detached as soon as it attaches.
    static void beginEarly(const ConnectionParams &params);
    // Creates the database file and stays attached to it. Refuses an existing file.
    void create(const ConnectionParams &params);
    void disconnect();
    // Asked while an attach on the GUI thread waits for the server: true gives the attach up
    // (the process is ending), and it fails with isc::Cancelled at once.
    static void setAbandonCheck(std::function<bool()> check);
    bool isConnected() const { return m_handle != 0; }
    const ConnectionParams &params() const { return m_params; }

    // Changes with every attach and detach: handles taken under another generation are dead.
    quint64 generation() const { return m_generation; }
    // Drops a connection found dead, without raising. Returns true the first time for this loss,
    // so that the loss is told to the user once.
    bool markLost();
    bool wasLost() const { return m_lost; }
    // Attaches again when not connected: through the reconnect handler when one is set (it
    // reports a failure itself and returns false), otherwise with the last parameters (throws).
    bool ensureConnected();
    void setReconnectHandler(std::function<bool()> handler) { m_reconnect = std::move(handler); }

    // Runs a statement without parameters or result, such as DDL or a PSQL body.
    void executeImmediate(Transaction &transaction, const QString &sql);
    // Next value of a generator; the name must be a plain identifier.
    qint64 generatorValue(Transaction &transaction, const QString &generator, int increment = 1);

    isc_db_handle *handle() { return &m_handle; }

    // Every call into the client library that talks to this attachment's server goes through
    // here: the windows keep painting while it waits (RequestRunner), and over TCP/IP a server
    // gone silent cuts it within the silence limit (PeerWatch). A call cut that way leaves a
    // network read error in `status`.
    ISC_STATUS request(ISC_STATUS *status, const RequestRunner::Call &call);

    // Prepared statements kept for reuse, by their text; at most PreparedKept, the oldest freed
    // first. Statements of an earlier generation are never given back.
    static constexpr int PreparedKept = 64;
    Statement::PreparedPtr takePrepared(const QString &sql);
    void keepPrepared(const QString &sql, Statement::PreparedPtr prepared);
    // Frees every kept statement (before a change of the database's structure).
    void freePrepared() { m_prepared.clear(); }

private:
    void watchIfRemote();
    qint64 attachmentId();
    void attach(const QByteArray &name, const QByteArray &dpb, isc_db_handle *handle);

    isc_db_handle m_handle = 0;
    ConnectionParams m_params;
    quint64 m_generation = 0;
    bool m_lost = false;
    bool m_attaching = false;
    std::function<bool()> m_reconnect;
    std::shared_ptr<PeerWatch> m_watch;
    std::vector<std::pair<QString, Statement::PreparedPtr>> m_prepared;
};

} // namespace db
