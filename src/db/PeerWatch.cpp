#include "PeerWatch.h"

#include "DbError.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace db
{

struct PeerWatch::State {
    QByteArray name;
    QByteArray dpb;
    std::chrono::seconds limit;
    qint64 attachmentId = -1; // ours, as the server numbers it; -1 when unknown

    std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    int depth = 0;
    quint64 request = 0; // counts the requests, so that an answer is never applied to the next
    std::chrono::steady_clock::time_point askAt;
    isc_db_handle handle = 0;
    bool cut = false;

    // True unless the server could not be reached, or no longer holds our attachment (it was
    // restarted, or dropped us): a refused login or a database shut down still answer.
    bool serverAnswers() const
    {
        ISC_STATUS_ARRAY status;
        isc_db_handle probe = 0;
        if (isc_attach_database(status, short(name.size()), name.constData(), &probe,
                                short(dpb.size()), dpb.constData()) == 0) {
            const bool ours = holdsOurAttachment(&probe);
            isc_detach_database(status, &probe);
            return ours;
        }
        // a line that stays silent through the whole connect is told as a rejected connection
        const DbError error = DbError::fromStatus(status);
        for (long code : {isc::NetworkError, isc::NetworkReadError, isc::NetworkWriteError,
                          isc::ConnectionLost, isc::ConnectionRejected})
            if (error.hasCode(code))
                return false;
        return true;
    }

    // Whether the server still lists our attachment; true when it cannot be told.
    bool holdsOurAttachment(isc_db_handle *probe) const
    {
        if (attachmentId < 0)
            return true;
        ISC_STATUS_ARRAY status;
        isc_tr_handle transaction = 0;
        static const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                   isc_tpb_rec_version};
        if (isc_start_transaction(status, &transaction, 1, probe, short(sizeof tpb), tpb))
            return true;
        XSQLDA out = {};
        out.version = SQLDA_VERSION1;
        out.sqln = 1;
        out.sqld = 1;
        ISC_INT64 count = 1;
        short isNull = 0;
        out.sqlvar[0].sqltype = SQL_INT64 + 1;
        out.sqlvar[0].sqllen = sizeof count;
        out.sqlvar[0].sqldata = reinterpret_cast<char *>(&count);
        out.sqlvar[0].sqlind = &isNull;
        const QByteArray sql = "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = " +
                               QByteArray::number(attachmentId);
        const bool failed =
            isc_dsql_exec_immed2(status, probe, &transaction, 0, sql.constData(), 3, nullptr, &out);
        ISC_STATUS_ARRAY ended;
        isc_rollback_transaction(ended, &transaction);
        return failed || count > 0;
    }

    void watch()
    {
        // a look four times a second: the requests themselves never wake this thread
        std::unique_lock<std::mutex> lock(mutex);
        while (
            !changed.wait_for(lock, std::chrono::milliseconds(250), [this] { return stopping; })) {
            if (depth == 0 || std::chrono::steady_clock::now() < askAt)
                continue;
            const quint64 watched = request;
            lock.unlock();
            const bool answers = serverAnswers();

            lock.lock();
            if (stopping || depth == 0 || request != watched)
                continue;
            if (answers) {
                askAt = std::chrono::steady_clock::now() + limit;
                continue;
            }
            ISC_STATUS_ARRAY status;
            isc_db_handle h = handle;
            fb_cancel_operation(status, &h, fb_cancel_abort);
            cut = true;
            askAt = std::chrono::steady_clock::time_point::max();
        }
    }
};

PeerWatch::PeerWatch(QByteArray databaseName, QByteArray parameterBlock, int limit,
                     qint64 attachmentId)
    : m_state(std::make_shared<State>())
{
    m_state->attachmentId = attachmentId;
    m_state->name = std::move(databaseName);
    m_state->dpb = std::move(parameterBlock);
    m_state->limit = std::chrono::seconds(limit);
    std::thread([state = m_state] { state->watch(); }).detach();
}

PeerWatch::~PeerWatch()
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->changed.notify_one();
}

void PeerWatch::begin(isc_db_handle handle)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (m_state->depth++ > 0)
        return;
    ++m_state->request;
    m_state->handle = handle;
    m_state->cut = false;
    m_state->askAt = std::chrono::steady_clock::now() + m_state->limit;
}

bool PeerWatch::end()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (--m_state->depth > 0)
        return false;
    return m_state->cut;
}

} // namespace db
