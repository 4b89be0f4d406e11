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

    std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    int depth = 0;
    quint64 request = 0; // counts the requests, so that an answer is never applied to the next
    std::chrono::steady_clock::time_point askAt;
    isc_db_handle handle = 0;
    bool cut = false;

    // True unless the server could not be reached: a refused login still answers.
    bool serverAnswers() const
    {
        ISC_STATUS_ARRAY status;
        isc_db_handle probe = 0;
        if (isc_attach_database(status, short(name.size()), name.constData(), &probe,
                                short(dpb.size()), dpb.constData()) == 0) {
            isc_detach_database(status, &probe);
            return true;
        }
        // a line that stays silent through the whole connect is told as a rejected connection
        const DbError error = DbError::fromStatus(status);
        return !error.isConnectionLost() && !error.hasCode(isc::ConnectionRejected);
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

PeerWatch::PeerWatch(QByteArray databaseName, QByteArray parameterBlock, int limit)
    : m_state(std::make_shared<State>())
{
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
