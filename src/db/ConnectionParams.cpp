/*
 * Joins server and path with a colon: srv and /a.fdb give srv:/a.fdb.
 */
#include "ConnectionParams.h"

namespace db
{

QString ConnectionParams::databaseName() const
{
    return isEmbedded() ? path : server + QLatin1Char(':') + path;
}

} // namespace db
