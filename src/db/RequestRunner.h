#pragma once

#include <functional>
#include <ibase.h>

namespace db
{

// Runs the calls into the client library that may wait on the server (prepare, execute, fetch,
// commit...). Called from the application's GUI thread, the call runs on a helper thread while
// the windows keep painting and queued work keeps being delivered; user input and timers wait
// until the call returns, so no command can start in the middle of another. Called from any
// other thread, or with no application, the call runs where it is.
class RequestRunner
{
public:
    using Call = std::function<ISC_STATUS()>;
    // `engineHere`: the call is answered by the engine inside this process, not by a server.
    static ISC_STATUS run(const Call &call, bool engineHere = false);
    // True where `run` hands the call over to the helper (the GUI thread), at a cost of a few
    // microseconds each time: worth batching calls there.
    static bool handsOver();
    // Calls are about to come (an operation on the archive starts): a helper gone to sleep is
    // woken now, so that its waking up overlaps the work before the first call.
    static void expectCalls();

    // Told when a call on the GUI thread has waited long enough for the user to notice
    // (true), and when it ends (false): the shell shows the wait cursor meanwhile.
    static void setLongWaitHandler(std::function<void(bool waiting)> handler);
    static constexpr int LongWaitMs = 300;
};

} // namespace db
