#pragma once

#include <condition_variable>
#include <ibase.h>
#include <mutex>
#include <thread>

namespace db
{

class Attachment;

// Cancels the request running on an attachment when it lasts longer than a limit: the waiting
// call then fails with isc_cancelled instead of waiting on. For a wait that nothing else bounds
// (a routine that retries a held row again and again). Armed from construction to destruction.
class CancelTimer
{
public:
    CancelTimer(Attachment &attachment, int seconds);
    ~CancelTimer();
    CancelTimer(const CancelTimer &) = delete;
    CancelTimer &operator=(const CancelTimer &) = delete;

private:
    isc_db_handle *m_handle;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    bool m_fired = false;
    std::thread m_thread;
};

} // namespace db
