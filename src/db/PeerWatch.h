#pragma once

#include "ConnectionParams.h"

#include <ibase.h>
#include <memory>

namespace db
{

// Watches the requests of one attachment to a server over the network. When a request has
// waited `limit` seconds, the server is asked on a separate short connection whether it still
// answers; when it does not (a silent line, a pulled cable, a server gone), the attachment is cut
// (fb_cancel_abort) and the waiting call returns at once with a network error, instead of
// waiting for the operating system's two hours. A server that answers lets its slow request go
// on, and is asked again every `limit` seconds.
class PeerWatch
{
public:
    // The question attaches to `archive` again, waiting `limit` seconds at most: the time it may
    // take, and the wait before asking it. `attachmentId` is the watched attachment's number on
    // the server (-1 unknown): a server that answers but no longer lists it has lost it, and
    // the request is cut as well.
    PeerWatch(const ConnectionParams &archive, int limit, qint64 attachmentId);
    ~PeerWatch();
    PeerWatch(const PeerWatch &) = delete;
    PeerWatch &operator=(const PeerWatch &) = delete;

    // Around every call that talks to the server; `end` returns true when the watch cut the
    // attachment during the call.
    void begin(isc_db_handle handle);
    bool end();

private:
    struct State;
    std::shared_ptr<State> m_state; // shared with the watching thread, which may outlive us
};

} // namespace db
