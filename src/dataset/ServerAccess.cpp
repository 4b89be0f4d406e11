#include "ServerAccess.h"

#include "Attachment.h"

namespace dataset
{

db::Attachment &attached(db::Attachment &connection)
{
    if (!connection.ensureConnected())
        throw Abandoned();
    return connection;
}

} // namespace dataset
