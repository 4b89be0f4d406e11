/*
 * Turns a Firebird status vector into an exception that callers can query by code. The vector is
 * read twice: once for its numeric codes and system error, once through the client library for its
 * text. The connection test then looks through all the collected codes, since the telling one need
 * not come first.
 */
#include "DbError.h"

#include <ibase.h>

namespace db
{

DbError::DbError(QVector<long> codes, const QString &message, const QString &sql)
    : std::runtime_error(message.toStdString()), m_codes(std::move(codes)), m_message(message),
      m_sql(sql)
{
}

bool DbError::isConnectionLost() const
{
    for (long code :
         {isc::ConnectionLost, isc::NetworkError, isc::NetworkReadError, isc::NetworkWriteError,
          isc::ConnectionLostToDatabase, isc::AttachmentShutdown, isc::DatabaseShutdown})
        if (hasCode(code))
            return true;
    return false;
}

DbError DbError::fromStatus(const long *status, const QString &sql)
{
    QVector<long> codes;
    int systemError = 0;
    // Walk the clusters: each is a type tag followed by its argument(s).
    for (const ISC_STATUS *p = status; *p != isc_arg_end;) {
        const ISC_STATUS type = p[0];
        if (type == isc_arg_gds) {
            if (p[1] != 0)
                codes.append(long(p[1]));
            p += 2;
        } else if (type == isc_arg_cstring) {
            // A counted string takes three slots (tag, length, pointer); stepping by two would
            // read the pointer as a tag.
            p += 3;
        } else if (type == isc_arg_unix) {
            if (!systemError)
                systemError = int(p[1]);
            p += 2;
        } else {
            p += 2;
        }
    }

    QStringList lines;
    char buffer[1024];
    // fb_interpret moves this cursor on at each call and returns 0 after the last message.
    const ISC_STATUS *cursor = status;
    while (fb_interpret(buffer, sizeof buffer, &cursor) > 0)
        lines.append(QString::fromUtf8(buffer));
    DbError error(codes, lines.join(QLatin1Char('\n')), sql);
    error.m_systemError = systemError;
    return error;
}

} // namespace db
