#pragma once

#include <QString>
#include <QVector>
#include <stdexcept>

namespace db
{

// ISC codes the program reacts to.
namespace isc
{
constexpr long NotNull = 335544347;
constexpr long UniqueIndex = 335544349;      // duplicate value in a plain unique index
constexpr long UniqueConstraint = 335544665; // primary or unique key violation
constexpr long ForeignKey = 335544466;
constexpr long Deadlock = 335544336;
constexpr long LockConflict = 335544345;
constexpr long UpdateConflict = 335544451;
constexpr long ConnectionRejected = 335544421;
constexpr long NetworkError = 335544721;
constexpr long LoginFailed = 335544472;
constexpr long IoError = 335544344;
constexpr long LockTimeout = 335544878;
// The attachment is gone: after any of these it must be detached and attached again.
constexpr long ConnectionLost = 335544648;
constexpr long NetworkReadError = 335544726;
constexpr long NetworkWriteError = 335544727;
constexpr long ConnectionLostToDatabase = 335544741;
constexpr long AttachmentShutdown = 335544856;
constexpr long DatabaseShutdown = 335544528;
constexpr long InvalidDatabaseHandle = 335544324;
// A number too large for its column or for a sum the database keeps, a text too long.
constexpr long ArithmeticException = 335544321;
constexpr long IntegerOverflow = 335544779;
constexpr long StringTruncation = 335544914;
constexpr long Cancelled = 335544794;
constexpr long IntegerDivideByZero = 335544778;
constexpr long FloatDivideByZero = 335544772;
} // namespace isc

// A database failure: every ISC code of the status vector, the server's text, the statement.
class DbError : public std::runtime_error
{
public:
    DbError(QVector<long> codes, const QString &message, const QString &sql = QString());

    // Builds the error from a status vector as the client library filled it.
    static DbError fromStatus(const long *status, const QString &sql = QString());

    long code() const { return m_codes.isEmpty() ? 0 : m_codes.first(); }
    const QVector<long> &codes() const { return m_codes; }
    bool hasCode(long code) const { return m_codes.contains(code); }
    const QString &message() const { return m_message; }
    const QString &sql() const { return m_sql; }
    // The operating system's error number the engine reported (errno), 0 when none.
    int systemError() const { return m_systemError; }
    bool isDuplicate() const { return hasCode(isc::UniqueIndex) || hasCode(isc::UniqueConstraint); }
    bool isForeignKey() const { return hasCode(isc::ForeignKey); }
    bool isLockConflict() const
    {
        return hasCode(isc::Deadlock) || hasCode(isc::LockConflict) ||
               hasCode(isc::UpdateConflict) || hasCode(isc::LockTimeout);
    }
    bool isTooLong() const { return hasCode(isc::StringTruncation); }
    bool isOverflow() const
    {
        return hasCode(isc::IntegerOverflow) ||
               (hasCode(isc::ArithmeticException) && !isTooLong() &&
                !hasCode(isc::IntegerDivideByZero) && !hasCode(isc::FloatDivideByZero));
    }
    // The connection to the database is gone (network, shutdown, killed attachment).
    bool isConnectionLost() const;
    // The database file is held by an engine that keeps it to itself (another process opened it
    // in the embedded engine's exclusive mode).
    bool isHeldExclusively() const
    {
        return message().contains(QLatin1String("incompatible with current"));
    }

private:
    QVector<long> m_codes;
    QString m_message;
    QString m_sql;
    int m_systemError = 0;
};

} // namespace db
