#include "RequestRunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace db
{

namespace
{

// A call that returns within a few microseconds must not pay for two thread wake-ups: both
// sides spin a while before they sleep. With the engine in this process the answer is CPU work
// just handed over, and a long spin pays (measured). A server on the same computer or the
// local network answers a read by key in one or two tenths of a millisecond: a thread put to
// sleep meanwhile takes up to as long again to be woken. A spin of 300 microseconds made far
// moves over a server on the same two-processor computer a fifth quicker than one of 20, and
// took nothing from that server's answers (measured). A slower answer is waited for asleep.
constexpr auto SpinEngineHere = std::chrono::microseconds(200);
constexpr auto SpinServer = std::chrono::microseconds(300);
// Woken for calls about to come: the work before the first one takes some tens of microseconds.
constexpr auto SpinForCallsToCome = std::chrono::microseconds(300);

template <typename Ready> bool spinUntil(std::chrono::microseconds spin, Ready ready)
{
    const auto until = std::chrono::steady_clock::now() + spin;
    do {
        for (int i = 0; i < 64; ++i)
            if (ready())
                return true;
    } while (std::chrono::steady_clock::now() < until);
    return ready();
}

enum State { Idle, Posted, Done };

// One helper thread for the GUI thread's calls, started at the first one and kept for the
// process's life: it is never destroyed, so a late call at exit finds it whole.
struct Helper {
    std::mutex mutex;
    std::condition_variable posted;
    std::condition_variable done;
    std::atomic<int> state{Idle};
    const RequestRunner::Call *call = nullptr;
    std::atomic<long> spinUs{SpinServer.count()}; // of the last call, read by both threads
    ISC_STATUS result = 0;
    std::exception_ptr failure; // what the call threw, thrown again on the caller's thread
    bool busy = false;          // touched by the GUI thread only
    std::atomic<bool> asleep{false}; // waiting for a call, no longer spinning
    bool nudged = false;             // woken for calls to come: spin again (under the mutex)

    Helper()
    {
        std::thread([this] { serve(); }).detach();
    }

    void serve()
    {
        auto spin = std::chrono::microseconds(spinUs.load());
        for (;;) {
            if (!spinUntil(spin,
                           [this] { return state.load(std::memory_order_acquire) == Posted; })) {
                std::unique_lock<std::mutex> lock(mutex);
                asleep = true;
                posted.wait(lock, [this] { return nudged || state.load() == Posted; });
                asleep = false;
                if (std::exchange(nudged, false) && state.load() != Posted) {
                    spin = SpinForCallsToCome;
                    continue;
                }
            }
            try {
                result = (*call)();
            } catch (...) {
                failure = std::current_exception();
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                state.store(Done, std::memory_order_release);
            }
            done.notify_one();
            spin = std::chrono::microseconds(spinUs.load());
        }
    }
};

Helper &helper()
{
    static Helper *const instance = new Helper;
    return *instance;
}

std::function<void(bool)> &longWaitHandler()
{
    static std::function<void(bool)> handler;
    return handler;
}

bool onGuiThread()
{
    QCoreApplication *application = QCoreApplication::instance();
    return application && application->inherits("QGuiApplication") &&
           QThread::currentThread() == application->thread();
}

} // namespace

bool RequestRunner::handsOver()
{
    return onGuiThread() && !helper().busy;
}

void RequestRunner::expectCalls()
{
    // while a call waits, the helper is taken: calls made meanwhile run where they are
    if (!handsOver())
        return;
    Helper &h = helper();
    if (!h.asleep.load(std::memory_order_relaxed))
        return;
    {
        std::lock_guard<std::mutex> lock(h.mutex);
        if (!h.asleep) // awake meanwhile: no nudge left over for its next sleep
            return;
        h.nudged = true;
    }
    h.posted.notify_one();
}

void RequestRunner::setLongWaitHandler(std::function<void(bool waiting)> handler)
{
    longWaitHandler() = std::move(handler);
}

ISC_STATUS RequestRunner::run(const Call &call, bool engineHere)
{
    if (!onGuiThread())
        return call();
    Helper &h = helper();
    if (h.busy) // a call from work delivered while another waits: the helper is taken
        return call();
    h.busy = true;
    h.call = &call;
    h.spinUs = (engineHere ? SpinEngineHere : SpinServer).count();
    {
        std::lock_guard<std::mutex> lock(h.mutex);
        h.state.store(Posted, std::memory_order_release);
    }
    h.posted.notify_one();

    if (!spinUntil(std::chrono::microseconds(h.spinUs.load()),
                   [&h] { return h.state.load(std::memory_order_acquire) == Done; })) {
        QElapsedTimer waited;
        waited.start();
        bool told = false;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(h.mutex);
                if (h.done.wait_for(lock, std::chrono::milliseconds(10),
                                    [&h] { return h.state.load() == Done; }))
                    break;
            }
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                            QEventLoop::X11ExcludeTimers);
            if (!told && waited.elapsed() >= LongWaitMs && longWaitHandler()) {
                told = true;
                longWaitHandler()(true);
            }
        }
        if (told)
            longWaitHandler()(false);
    }
    const ISC_STATUS result = h.result;
    std::exception_ptr failure = std::move(h.failure);
    h.failure = nullptr;
    h.state.store(Idle, std::memory_order_relaxed);
    h.busy = false;
    if (failure)
        std::rethrow_exception(failure);
    return result;
}

} // namespace db
