#include "PeerWatch.h"

#include "Attachment.h"
#include "DbError.h"
#include "Statement.h"
#include "Transaction.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace db
{

struct PeerWatch::State {
    ConnectionParams question; // the same archive, waited for no longer than the limit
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
        Attachment probe;
        try {
            probe.connect(question);
        } catch (const DbError &error) {
            // a line that stays silent through the whole connect is told as a rejected one
            for (long code : {isc::NetworkError, isc::NetworkReadError, isc::NetworkWriteError,
                              isc::ConnectionLost, isc::ConnectionRejected})
                if (error.hasCode(code))
                    return false;
            return true;
        }
        if (attachmentId < 0)
            return true;
        try {
            Transaction transaction(probe, Transaction::Access::ReadOnly);
            Statement listed(probe, transaction,
                             QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS "
                                            "WHERE MON$ATTACHMENT_ID = :ID"));
            listed.setParameter(QStringLiteral("ID"), attachmentId);
            listed.execute();
            return !listed.fetch() || listed.value(0).toInt() > 0;
        } catch (const DbError &) {
            return true; // it cannot be told
        }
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

PeerWatch::PeerWatch(const ConnectionParams &archive, int limit, qint64 attachmentId)
    : m_state(std::make_shared<State>())
{
    m_state->attachmentId = attachmentId;
    m_state->question = archive;
    m_state->question.connectTimeout = limit;
    m_state->question.silenceLimit = 0; // the question itself is not watched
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
