/*
 * Holds a Firebird transaction that is started on demand and rolled back on destruction if still
 * active. Its operations first ask isActive(), which clears a handle from an earlier generation of
 * the attachment; commit and rollback then do nothing, and ensureStarted() begins a new
 * transaction.
 */
#include "Transaction.h"

#include "Attachment.h"
#include "DbError.h"

#include <QByteArray>

namespace db
{

Transaction::Transaction(Attachment &attachment, Access access)
    : m_attachment(attachment), m_access(access)
{
}

Transaction::~Transaction()
{
    if (isActive()) {
        ISC_STATUS_ARRAY status;
        m_attachment.request(status, [&] { return isc_rollback_transaction(status, &m_handle); });
    }
}

void Transaction::start()
{
    if (isActive())
        return;
    QByteArray tpb;
    tpb.append(char(isc_tpb_version3));
    tpb.append(char(m_access == Access::ReadWrite ? isc_tpb_write : isc_tpb_read));
    if (m_access == Access::ReadOnlySnapshot) {
        tpb.append(char(isc_tpb_concurrency));
    } else {
        // With rec_version a reader gets the latest committed version of a row, even while another
        // transaction is changing it.
        tpb.append(char(isc_tpb_read_committed));
        tpb.append(char(isc_tpb_rec_version));
    }
    // Zero makes a lock conflict fail at once, a positive number waits that many seconds, and a
    // negative one waits without limit.
    if (m_lockTimeout == 0) {
        tpb.append(char(isc_tpb_nowait));
    } else {
        tpb.append(char(isc_tpb_wait));
        if (m_lockTimeout > 0) {
            tpb.append(char(isc_tpb_lock_timeout));
            tpb.append(char(4));
            // The seconds go as four bytes, lowest first: 300 becomes 2c 01 00 00.
            const quint32 seconds = quint32(m_lockTimeout);
            for (int i = 0; i < 4; ++i)
                tpb.append(char((seconds >> (8 * i)) & 0xff));
        }
    }
    ISC_STATUS_ARRAY status;
    if (m_attachment.request(status, [&] {
            return isc_start_transaction(status, &m_handle, 1, m_attachment.handle(),
                                         ushort(tpb.size()), tpb.constData());
        }))
        throw DbError::fromStatus(status);
    m_generation = m_attachment.generation();
}

bool Transaction::isActive() const
{
    // a transaction of an attachment since dropped died with it
    if (m_handle && m_generation != m_attachment.generation())
        m_handle = 0;
    return m_handle != 0;
}

void Transaction::ensureStarted()
{
    if (!isActive())
        start();
}

void Transaction::commit()
{
    if (!isActive())
        return;
    ISC_STATUS_ARRAY status;
    if (m_attachment.request(status, [&] { return isc_commit_transaction(status, &m_handle); }))
        throw DbError::fromStatus(status);
}

// The handle stays valid, so the transaction remains active, unlike after commit(), where the
// client library sets it to 0.
void Transaction::commitRetaining()
{
    if (!isActive())
        return;
    ISC_STATUS_ARRAY status;
    if (m_attachment.request(status, [&] { return isc_commit_retaining(status, &m_handle); }))
        throw DbError::fromStatus(status);
}

void Transaction::rollback()
{
    if (!isActive())
        return;
    ISC_STATUS_ARRAY status;
    if (m_attachment.request(status, [&] { return isc_rollback_transaction(status, &m_handle); }))
        throw DbError::fromStatus(status);
}

} // namespace db
