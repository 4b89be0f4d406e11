#pragma once

#include "DbError.h"
#include "RequestRunner.h"
#include "ServerAccess.h"

#include <functional>

namespace dataset
{

// The one place every operation of a dataset that reaches the archive passes through. A database
// error ends here and is reported once: a lost connection is dropped and told (the next command
// attaches again), any other error is told in the program's words, and the operation gives
// `failed`. An operation abandoned because the connection could not be attached again ends
// quietly (the attempt told why). Nested operations pass the error on to the outermost.
class OperationGuard
{
public:
    struct Handlers {
        std::function<void()> interrupted; // the views need a consistent list again
        std::function<void(const db::DbError &)> connectionLost;
        std::function<void(const db::DbError &)> error;
    };

    void setHandlers(Handlers handlers) { m_handlers = std::move(handlers); }
    // An operation is running (a reconnection must not re-enter it).
    bool isBusy() const { return m_depth > 0; }

    template <typename Result, typename Operation> Result run(Result failed, Operation operation)
    {
        Depth depth(m_depth);
        if (m_depth == 1)
            db::RequestRunner::expectCalls();
        try {
            return operation();
        } catch (const db::DbError &error) {
            if (m_depth > 1)
                throw;
            m_handlers.interrupted();
            if (error.isConnectionLost())
                m_handlers.connectionLost(error);
            else
                m_handlers.error(error);
        } catch (const Abandoned &) {
            if (m_depth > 1)
                throw;
            m_handlers.interrupted();
        }
        return failed;
    }

private:
    struct Depth {
        int &n;
        explicit Depth(int &depth) : n(depth) { ++n; }
        ~Depth() { --n; }
    };

    Handlers m_handlers;
    int m_depth = 0;
};

} // namespace dataset
