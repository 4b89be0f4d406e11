#include "CancelTimer.h"

#include "Attachment.h"

#include <chrono>
#include <ibase.h>

namespace db
{

CancelTimer::CancelTimer(Attachment &attachment, int seconds) : m_handle(attachment.handle())
{
    m_thread = std::thread([this, seconds] {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_done.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_finished; }))
            return;
        m_fired = true;
        ISC_STATUS_ARRAY status;
        fb_cancel_operation(status, m_handle, fb_cancel_raise);
    });
}

CancelTimer::~CancelTimer()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_finished = true;
    }
    m_done.notify_one();
    m_thread.join();
    if (m_fired) {
        // a cancel that came after the request ended would stop the next one: cleared here, on
        // the attachment's own thread
        ISC_STATUS_ARRAY status;
        fb_cancel_operation(status, m_handle, fb_cancel_disable);
        fb_cancel_operation(status, m_handle, fb_cancel_enable);
    }
}

} // namespace db
