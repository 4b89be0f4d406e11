#include "CommandGuard.h"

#include "Attachment.h"
#include "Dataset.h"
#include "DbError.h"
#include "MessageService.h"

namespace dataset
{

bool CommandGuard::attach(db::Attachment &connection)
{
    try {
        return connection.ensureConnected();
    } catch (const db::DbError &error) {
        tell(connection, error);
        return false;
    }
}

QString CommandGuard::text(db::Attachment &connection, const db::DbError &error)
{
    if (error.isConnectionLost()) {
        // dropped here, so the next command attaches again; not connected already means an
        // attempt to attach again has just failed
        if (connection.markLost())
            return Dataset::MessageConnectionLost;
        return Dataset::MessageDatabaseError.arg(error.message());
    }
    if (error.isLockConflict())
        return Dataset::MessageInUse;
    if (error.isOverflow())
        return Dataset::MessageOverflow;
    if (error.isTooLong())
        return Dataset::MessageTooLong;
    if (error.code() != 0) // the server's own words, inside a sentence of the program's
        return Dataset::MessageDatabaseError.arg(error.message());
    return error.message(); // the program's own words already
}

void CommandGuard::tell(db::Attachment &connection, const db::DbError &error)
{
    services::MessageService::current().error(text(connection, error));
}

} // namespace dataset
