#pragma once

#include <QtGlobal>
#include <ibase.h>

namespace db
{

class Attachment;

// A read-committed, record-version transaction on one attachment. Rolls back when destroyed
// while still active. Starts on first use.
class Transaction
{
public:
    // ReadOnlySnapshot sees the archive as it stood when the transaction started, however long it
    // reads (a long export is one consistent picture).
    enum class Access { ReadWrite, ReadOnly, ReadOnlySnapshot };

    explicit Transaction(Attachment &attachment, Access access = Access::ReadWrite);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Seconds to wait for a row another transaction holds (DefaultLockTimeout unless set):
    // negative waits for ever, 0 fails at once. The wait ends with a lock conflict error.
    static constexpr int DefaultLockTimeout = 10;
    void setLockTimeout(int seconds) { m_lockTimeout = seconds; }

    void start();
    void ensureStarted();
    void commit();
    void commitRetaining();
    void rollback();
    bool isActive() const;

    Attachment &attachment() { return m_attachment; }
    isc_tr_handle *handle()
    {
        isActive(); // forgets a handle of a dropped attachment
        return &m_handle;
    }

private:
    Attachment &m_attachment;
    Access m_access;
    int m_lockTimeout = DefaultLockTimeout;
    mutable isc_tr_handle m_handle = 0;
    quint64 m_generation = 0; // of the attachment when the transaction started
};

// Commits when `commit()` is called, rolls back if the scope is left without it.
class TransactionGuard
{
public:
    explicit TransactionGuard(Transaction &transaction) : m_transaction(transaction)
    {
        m_transaction.ensureStarted();
    }
    ~TransactionGuard()
    {
        if (!m_done && m_transaction.isActive()) {
            try {
                m_transaction.rollback();
            } catch (...) {
            }
        }
    }
    void commit()
    {
        m_transaction.commit();
        m_done = true;
    }

private:
    Transaction &m_transaction;
    bool m_done = false;
};

} // namespace db
