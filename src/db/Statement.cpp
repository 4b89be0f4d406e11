/*
 * Carries one SQL statement through the Firebird client library, from its text to rows of Values.
 * The constructor prepares and describes the text, or adopts a handle the attachment kept from an
 * equal one; execute binds the parameters and runs it, and fetch brings the rows until it returns
 * false. The descriptors in Buffers point into vectors beside them, so a row lands in the same
 * memory each time and is converted into m_row before the next overwrites it. Where calls are
 * handed to the helper thread, plain selects are read in batches into m_aheadRows and copied back
 * row by row. The attachment's generation number tells whether the handle is still alive.
 */
#include "Statement.h"

#include "ArchiveText.h"

#include "Attachment.h"
#include "DbError.h"
#include "Transaction.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace db
{

namespace
{

constexpr qint64 JulianDayOfIscEpoch = 2400001; // 17 November 1858, day 0 of ISC dates
// Counted in bytes of the encoded text, not in characters; it also has to fit the signed short of
// sqllen.
constexpr int MaxInlineText = 32765;

// XSQLDA_LENGTH counts one column as part of the structure, so there is room for at least one even
// when none is needed. The memory comes from calloc and must go back through std::free, as
// ~Buffers and describe do.
XSQLDA *allocateDescriptor(int count)
{
    const int n = count < 1 ? 1 : count;
    auto *da = static_cast<XSQLDA *>(std::calloc(1, XSQLDA_LENGTH(n)));
    da->version = SQLDA_VERSION1;
    da->sqln = short(n);
    return da;
}

// The library gives these names with their length, so no closing zero is relied on.
QString fromField(const char *text, int length)
{
    return QString::fromUtf8(text, length);
}

// An exponent of 0 or less gives 1; 18 is the largest whose power fits in a qint64.
qint64 powerOfTen(int exponent)
{
    qint64 p = 1;
    while (exponent-- > 0)
        p *= 10;
    return p;
}

// 1 January 2000 is Julian day 2451545, which gives ISC day 51544.
ISC_DATE toIscDate(const QDate &date)
{
    return ISC_DATE(date.toJulianDay() - JulianDayOfIscEpoch);
}

// ISC times count ten-thousandths of a second: noon is 43,200,000 ms, so 432,000,000 here.
ISC_TIME toIscTime(const QTime &time)
{
    return ISC_TIME(time.msecsSinceStartOfDay()) * 10;
}

} // namespace

// The memory the two descriptors point into. It is held by pointer so that it can pass from a
// statement to a Prepared and back without moving: the addresses written in sqldata and sqlind
// stay good.
struct Statement::Buffers {
    XSQLDA *out = nullptr;
    XSQLDA *in = nullptr;
    std::vector<std::vector<char>> outData;
    std::vector<short> outNull;
    std::vector<std::vector<char>> inData;
    std::vector<short> inNull;
    std::vector<XSQLVAR> inDescribed; // the server's own description, before our coercion

    ~Buffers()
    {
        std::free(out);
        std::free(in);
    }
};

// What a finished statement leaves for the next one with the same positional text: the open
// handle, with its description and buffers already made. The attachment is not owned, and is asked
// for its state when the handle is dropped.
struct Statement::Prepared {
    Attachment *attachment = nullptr;
    quint64 generation = 0;
    isc_stmt_handle handle = 0;
    int type = 0;
    QVector<ColumnInfo> columns;
    std::unique_ptr<Buffers> buffers;
};

void Statement::PreparedDeleter::operator()(Prepared *prepared) const
{
    // a handle of a dropped attachment died with it
    if (prepared->handle && prepared->attachment->isConnected() &&
        prepared->attachment->generation() == prepared->generation) {
        // The outcome is not looked at: a deleter has nobody to report it to.
        ISC_STATUS_ARRAY status;
        prepared->attachment->request(
            status, [&] { return isc_dsql_free_statement(status, &prepared->handle, DSQL_drop); });
    }
    delete prepared;
}

// The transaction is started first because preparing needs its handle. The store is searched by
// the positional text, not the original one, so statements that differ just in their parameter
// names share a handle.
Statement::Statement(Attachment &attachment, Transaction &transaction, const QString &sql)
    : m_attachment(attachment), m_transaction(transaction), m_sql(sql),
      m_positional(toPositional(sql)), m_buffers(std::make_unique<Buffers>())
{
    m_transaction.ensureStarted();
    if (PreparedPtr kept = m_attachment.takePrepared(m_positional.sql)) {
        adopt(std::move(kept));
        return;
    }
    ISC_STATUS_ARRAY status;
    if (m_attachment.request(status, [&] {
            return isc_dsql_allocate_statement(status, m_attachment.handle(), &m_handle);
        }))
        throw DbError::fromStatus(status, m_sql);
    // Remembered with the handle, so that isStale can later tell that the attachment was dropped
    // in between.
    m_generation = m_attachment.generation();
    // One slot is enough to prepare with: the library still reports the true number of columns,
    // and describe makes a larger descriptor when needed.
    m_buffers->out = allocateDescriptor(1);
    const QByteArray bytes = m_positional.sql.toUtf8();
    if (m_attachment.request(status, [&] {
            return isc_dsql_prepare(status, m_transaction.handle(), &m_handle, 0, bytes.constData(),
                                    ushort(m_attachment.params().dialect), m_buffers->out);
        })) {
        // The error is built before the handle is dropped, because that call writes over the same
        // status array. The drop is made here since a constructor that throws gets no destructor
        // call.
        const DbError error = DbError::fromStatus(status, m_sql);
        m_attachment.request(status,
                             [&] { return isc_dsql_free_statement(status, &m_handle, DSQL_drop); });
        throw error;
    }
    describe();
}

// A handle worth keeping goes back to the attachment with its buffers; another is dropped on the
// server. A stale one is left alone, as there is nothing left to free.
Statement::~Statement()
{
    if (!m_handle || isStale())
        return;
    if (reusable()) {
        // Closing comes before the handover: it needs m_handle, and the next user must find no
        // cursor open.
        close();
        PreparedPtr kept(new Prepared);
        kept->attachment = &m_attachment;
        kept->generation = m_generation;
        kept->handle = m_handle;
        kept->type = m_type;
        kept->columns = m_columns;
        kept->buffers = std::move(m_buffers);
        // The handle belongs to `kept` from here on.
        m_handle = 0;
        m_attachment.keepPrepared(m_positional.sql, std::move(kept));
        return;
    }
    ISC_STATUS_ARRAY status;
    m_attachment.request(status,
                         [&] { return isc_dsql_free_statement(status, &m_handle, DSQL_drop); });
}

bool Statement::reusable() const
{
    // queries and row changes; never definitions, whose objects must stay free
    return m_type == isc_info_sql_stmt_select || m_type == isc_info_sql_stmt_select_for_upd ||
           m_type == isc_info_sql_stmt_insert || m_type == isc_info_sql_stmt_update ||
           m_type == isc_info_sql_stmt_delete;
}

// Takes the place of describe for a kept handle: types, columns and buffers are ready, so nothing
// is asked of the server. Parameters start as Value(), not as the former user left them. The names
// remain this statement's own: "A = :X" and "A = :Y" share the text "A = ?", yet each is set by
// its own name.
void Statement::adopt(PreparedPtr prepared)
{
    m_handle = prepared->handle;
    // With the handle at 0 the deleter frees the structure alone, and does not drop the statement
    // now in use here.
    prepared->handle = 0;
    m_generation = prepared->generation;
    m_type = prepared->type;
    m_columns = prepared->columns;
    m_buffers = std::move(prepared->buffers);
    m_row.resize(m_columns.size());
    const int parameters = m_buffers->in->sqld;
    m_parameters.fill(Value(), parameters);
    // setParameter looks up a name for every parameter index, so the list may not be shorter than
    // the parameters.
    while (m_positional.names.size() < parameters)
        m_positional.names.append(QString());
}

// Carries the connection-lost code, so a caller testing hasCode can treat it like the same error
// reported by the library.
DbError Statement::staleError() const
{
    return DbError({isc::ConnectionLost}, QStringLiteral("Connessione con l'archivio persa."),
                   m_sql);
}

bool Statement::isStale() const
{
    // the attachment was dropped: the client library freed this handle with it
    return m_generation != m_attachment.generation();
}

// Asks the server for the statement's type, its columns and its parameters, and makes the buffers
// to match. It must follow a successful prepare, which has already filled the output descriptor or
// at least its column count.
void Statement::describe()
{
    ISC_STATUS_ARRAY status;
    Buffers &b = *m_buffers;

    const char request[] = {isc_info_sql_stmt_type};
    char info[16] = {};
    if (m_attachment.request(status, [&] {
            return isc_dsql_sql_info(status, &m_handle, sizeof request, request, sizeof info, info);
        }))
        throw DbError::fromStatus(status, m_sql);
    // The reply is the item's byte, a two-byte length with the low byte first, then the value: 21,
    // 4 0, 1 0 0 0 reads as length 4 and type 1, a select.
    if (info[0] == isc_info_sql_stmt_type) {
        const short length = short(isc_vax_integer(info + 1, 2));
        m_type = int(isc_vax_integer(info + 3, length));
    }

    // With five columns and the single slot given to prepare, sqld is 5 and sqln 1: the descriptor
    // is made again with five slots and filled by a second describe. With one column or none the
    // first is kept.
    if (b.out->sqld > b.out->sqln) {
        const int count = b.out->sqld;
        std::free(b.out);
        b.out = allocateDescriptor(count);
        if (isc_dsql_describe(status, &m_handle, SQLDA_VERSION1, b.out))
            throw DbError::fromStatus(status, m_sql);
    }
    const int columns = b.out->sqld;
    b.outData.resize(columns);
    b.outNull.assign(columns, 0);
    m_columns.clear();
    for (int i = 0; i < columns; ++i) {
        XSQLVAR &var = b.out->sqlvar[i];
        // The lowest bit of sqltype says that the column may be null; the type is the rest. 449 is
        // a nullable SQL_VARYING, 448.
        const int type = var.sqltype & ~1;
        // A varying text is preceded by its two-byte length, which sqllen leaves out: 20 bytes of
        // text need 22.
        b.outData[i].assign(size_t(var.sqllen) + (type == SQL_VARYING ? 2 : 0), 0);
        // Set once for the life of the buffers. Resizing one of these vectors later would leave
        // the library writing to freed memory.
        var.sqldata = b.outData[i].data();
        var.sqlind = &b.outNull[i];
        ColumnInfo c;
        c.name = fromField(var.sqlname, var.sqlname_length);
        c.alias = fromField(var.aliasname, var.aliasname_length);
        c.relation = fromField(var.relname, var.relname_length);
        c.type = short(type);
        c.subType = var.sqlsubtype;
        c.scale = var.sqlscale;
        c.length = var.sqllen;
        c.nullable = var.sqltype & 1;
        m_columns.append(c);
    }
    m_row.resize(columns);

    // The same two steps as for the columns: ask with one slot, then again with enough.
    b.in = allocateDescriptor(1);
    if (isc_dsql_describe_bind(status, &m_handle, SQLDA_VERSION1, b.in))
        throw DbError::fromStatus(status, m_sql);
    if (b.in->sqld > b.in->sqln) {
        const int count = b.in->sqld;
        std::free(b.in);
        b.in = allocateDescriptor(count);
        if (isc_dsql_describe_bind(status, &m_handle, SQLDA_VERSION1, b.in))
            throw DbError::fromStatus(status, m_sql);
    }
    const int parameters = b.in->sqld;
    // Copied because bindInput writes its own types and lengths over the descriptor.
    b.inDescribed.assign(b.in->sqlvar, b.in->sqlvar + parameters);
    b.inData.resize(parameters);
    b.inNull.assign(parameters, 0);
    m_parameters.fill(Value(), parameters);
    while (m_positional.names.size() < parameters)
        m_positional.names.append(QString());
}

bool Statement::isSelect() const
{
    return m_type == isc_info_sql_stmt_select || m_type == isc_info_sql_stmt_select_for_upd;
}

// Names in the order they first appear, without repeats or plain "?" markers: for ":A, ?, :B, :A"
// the list is A, B.
QStringList Statement::parameterNames() const
{
    QStringList names;
    for (const QString &n : m_positional.names)
        if (!n.isEmpty() && !names.contains(n))
            names.append(n);
    return names;
}

// toPositional stores the names in upper case, hence the conversion.
bool Statement::hasParameter(const QString &name) const
{
    return m_positional.names.contains(name.toUpper());
}

// A name written twice in the text has two markers, so the loop goes on after a match and fills
// them all. The value stays for later executions until it is set again or cleared.
void Statement::setParameter(const QString &name, const Value &value)
{
    const QString upper = name.toUpper();
    bool found = false;
    for (int i = 0; i < m_parameters.size(); ++i) {
        if (m_positional.names[i] == upper) {
            m_parameters[i] = value;
            found = true;
        }
    }
    if (!found)
        throw DbError({}, QStringLiteral("Parametro sconosciuto: %1").arg(name), m_sql);
}

// Positions count from 0, in the order of the markers in the text, and reach the plain "?" ones
// too.
void Statement::setParameter(int position, const Value &value)
{
    if (position < 0 || position >= m_parameters.size())
        throw DbError({}, QStringLiteral("Parametro fuori intervallo: %1").arg(position), m_sql);
    m_parameters[position] = value;
}

void Statement::clearParameters()
{
    // Without a size, fill keeps the number of parameters, which has to match the input
    // descriptor.
    m_parameters.fill(Value());
}

// Sends a value in its own type rather than the one the server described, and leaves the
// conversion to the server. Nulls and blobs are the exceptions, and keep the described type. As it
// runs at each execute, the descriptor may have been changed by the one before.
void Statement::bindInput()
{
    Buffers &b = *m_buffers;
    ISC_STATUS_ARRAY status;
    for (int i = 0; i < m_parameters.size(); ++i) {
        const Value &v = m_parameters[i];
        XSQLVAR &var = b.in->sqlvar[i];
        // Starts again from the server's description: the last execution may have left another
        // type here, and `described` below would then miss that the parameter is a blob.
        var = b.inDescribed[i];
        std::vector<char> &data = b.inData[i];
        b.inNull[i] = 0;
        var.sqlind = &b.inNull[i];
        const int described = var.sqltype & ~1;
        // The type is made odd, that is nullable, so that the server heeds sqlind. sqldata is set
        // after the assign, which may move the memory.
        auto reserve = [&](short type, int length, short scale = 0) {
            var.sqltype = short(type | 1);
            var.sqllen = short(length);
            var.sqlscale = scale;
            data.assign(size_t(length) + (type == SQL_VARYING ? 2 : 0), 0);
            var.sqldata = data.data();
        };
        switch (v.kind()) {
        // The described type and length stay, and the flag alone says null; the data still gets a
        // valid address.
        case Value::Kind::Null:
            reserve(short(described), var.sqllen, var.sqlscale);
            b.inNull[i] = -1;
            break;
        case Value::Kind::Integer: {
            reserve(SQL_INT64, 8);
            const ISC_INT64 n = v.toInt();
            std::memcpy(var.sqldata, &n, 8);
            break;
        }
        case Value::Kind::Double: {
            reserve(SQL_DOUBLE, 8);
            const double d = v.toDouble();
            std::memcpy(var.sqldata, &d, 8);
            break;
        }
        // Money counts ten-thousandths, which a scale of -4 tells the server: 12.34 travels as
        // 123400.
        case Value::Kind::Money: {
            reserve(SQL_INT64, 8, -4);
            const ISC_INT64 n = v.toMoney().units();
            std::memcpy(var.sqldata, &n, 8);
            break;
        }
        case Value::Kind::Date: {
            reserve(SQL_TYPE_DATE, sizeof(ISC_DATE));
            const ISC_DATE d = toIscDate(v.toDate());
            std::memcpy(var.sqldata, &d, sizeof d);
            break;
        }
        case Value::Kind::Time: {
            reserve(SQL_TYPE_TIME, sizeof(ISC_TIME));
            const ISC_TIME t = toIscTime(v.toTime());
            std::memcpy(var.sqldata, &t, sizeof t);
            break;
        }
        // Date and time go as the QDateTime shows them; no time zone travels with them.
        case Value::Kind::Timestamp: {
            reserve(SQL_TIMESTAMP, sizeof(ISC_TIMESTAMP));
            const QDateTime dt = v.toDateTime();
            ISC_TIMESTAMP ts;
            ts.timestamp_date = toIscDate(dt.date());
            ts.timestamp_time = toIscTime(dt.time());
            std::memcpy(var.sqldata, &ts, sizeof ts);
            break;
        }
        case Value::Kind::Boolean: {
            reserve(SQL_BOOLEAN, 1);
            var.sqldata[0] = v.toBool() ? 1 : 0;
            break;
        }
        case Value::Kind::Text:
        case Value::Kind::Bytes: {
            const QByteArray bytes = v.toBytes();
            // A blob's content is written first, in this statement's transaction; the parameter
            // then carries just the blob's id.
            if (described == SQL_BLOB) {
                reserve(SQL_BLOB, sizeof(ISC_QUAD), 0);
                var.sqlsubtype = b.inDescribed[i].sqlsubtype;
                isc_blob_handle blob = 0;
                ISC_QUAD id;
                if (m_attachment.request(status, [&] {
                        return isc_create_blob2(status, m_attachment.handle(),
                                                m_transaction.handle(), &blob, &id, 0, nullptr);
                    }))
                    throw DbError::fromStatus(status, m_sql);
                // Sent in pieces because a segment's length is an unsigned short: 70000 bytes go
                // as 32768, 32768 and 4464. Empty content skips the loop and leaves an empty blob.
                for (int offset = 0; offset < bytes.size(); offset += 32768) {
                    const int chunk = qMin(32768, int(bytes.size()) - offset);
                    if (m_attachment.request(status, [&] {
                            return isc_put_segment(status, &blob, ushort(chunk),
                                                   bytes.constData() + offset);
                        })) {
                        // The error is taken before the cancel, which reuses the status array.
                        const DbError error = DbError::fromStatus(status, m_sql);
                        m_attachment.request(status,
                                             [&] { return isc_cancel_blob(status, &blob); });
                        throw error;
                    }
                }
                if (m_attachment.request(status, [&] { return isc_close_blob(status, &blob); }))
                    throw DbError::fromStatus(status, m_sql);
                std::memcpy(var.sqldata, &id, sizeof id);
            } else {
                if (bytes.size() > MaxInlineText)
                    throw DbError(
                        {}, QStringLiteral("Testo troppo lungo per il parametro %1").arg(i + 1),
                        m_sql);
                // SQL_TEXT has no length prefix: sqllen is the text's exact size, so trailing
                // spaces are sent as they are.
                reserve(SQL_TEXT, int(bytes.size()));
                // For a text the subtype is its character set; 0 stands for NONE. The described
                // value belongs to the parameter's own type and would not fit here.
                var.sqlsubtype = 0;
                if (bytes.isEmpty()) {
                    data.assign(1, 0); // a zero-length text still needs a valid address
                    var.sqldata = data.data();
                } else {
                    std::memcpy(var.sqldata, bytes.constData(), size_t(bytes.size()));
                }
            }
            break;
        }
        }
    }
}

// With 20 rows wanted the first batch asks for 21: when there are just 20, the last fetch meets
// the end and the cursor is closed in the same handover.
void Statement::setRowsWanted(int rows)
{
    // one more than wanted: the end of the rows is read, and the cursor closed, with them (the
    // next execute starts its batches from there)
    m_aheadFirst = qBound(1, rows + 1, ReadAheadMost);
}

// The order matters: the old cursor must be closed before the statement runs again, a stale handle
// must not reach the library, and bindInput may create blobs, which need the transaction started.
void Statement::execute(FirstRows first)
{
    close();
    if (isStale())
        throw staleError();
    m_transaction.ensureStarted();
    bindInput();
    Buffers &b = *m_buffers;
    XSQLDA *in = m_parameters.isEmpty() ? nullptr : b.in;
    ISC_STATUS_ARRAY status;
    // A procedure with output values gives its one row with the execution itself and opens no
    // cursor. The row is converted now, and m_singletonPending lets the next fetch return true
    // once for it.
    if (m_type == isc_info_sql_stmt_exec_procedure && b.out->sqld > 0) {
        if (m_attachment.request(status, [&] {
                return isc_dsql_execute2(status, m_transaction.handle(), &m_handle, SQLDA_VERSION1,
                                         in, b.out);
            }))
            throw DbError::fromStatus(status, m_sql);
        readRow();
        m_singletonPending = true;
        return;
    }
    // decided once for the whole cursor; rows that lock or are changed where they stand are
    // read one by one, when asked for
    const bool ahead = m_type == isc_info_sql_stmt_select && RequestRunner::handsOver();
    // The first rows can be read in the same handover as the execution, which spares one trip to
    // the helper thread.
    const bool withExecute = ahead && first == FirstRows::WithExecute;
    const int wanted = withExecute ? sizeReadAhead() : 0;
    if (m_attachment.request(status, [&] {
            const ISC_STATUS result = isc_dsql_execute(status, m_transaction.handle(), &m_handle,
                                                       SQLDA_VERSION1, in);
            // Reading starts after a successful execution only. fetchAhead has its own status
            // array and keeps its error for later, so the result returned is that of the
            // execution.
            if (result == 0 && withExecute)
                fetchAhead(wanted);
            return result;
        }))
        throw DbError::fromStatus(status, m_sql);
    // Set even if fetchAhead has already met the end and closed the cursor on the server: the rows
    // it read are still to be given, and m_aheadClosed remembers the rest.
    m_cursorOpen = isSelect();
    m_readingAhead = ahead;
}

// Gives the next row from one of three places: the row of a procedure, a single fetch, or the
// batch read ahead. At the end it closes the cursor, so further calls return false without asking
// the server.
bool Statement::fetch()
{
    if (m_singletonPending) {
        m_singletonPending = false;
        return true;
    }
    if (!m_cursorOpen)
        return false;
    // The cursor died with its attachment, and rows read ahead are given up with it. The state is
    // cleared before the throw, so a further fetch just returns false.
    if (isStale()) {
        m_cursorOpen = false;
        forgetReadAhead();
        throw staleError();
    }
    if (!m_readingAhead)
        return fetchOne();
    // A new batch is read when the last is used up, and not after an end or an error was met.
    if (m_aheadNext == m_aheadCount && !m_aheadEnded)
        readAhead();
    if (m_aheadNext < m_aheadCount) {
        takeRowReadAhead();
        readRow();
        return true;
    }
    // Reached once the rows read before the failure have been given. The error is copied because
    // forgetReadAhead resets the original.
    if (m_aheadError) {
        const DbError error = *m_aheadError;
        forgetReadAhead();
        throw error;
    }
    close();
    return false;
}

namespace
{
// The bytes of one row in the output buffers: every column's data, then the null flags.
size_t rowBytes(const std::vector<std::vector<char>> &data, size_t columns)
{
    // A 4-byte integer and a varying text of 20 bytes take 4 + 22 + 2 * 2 = 30 bytes.
    size_t bytes = columns * sizeof(short);
    for (const std::vector<char> &d : data)
        bytes += d.size();
    return bytes;
}
} // namespace

void Statement::readAhead()
{
    const int wanted = sizeReadAhead();
    // a fetch that fails, a line gone silent included, is kept by fetchAhead for its row: the
    // rows read before it are given first
    ISC_STATUS_ARRAY status;
    // The whole batch is a single request, rather than one for each row.
    m_attachment.request(status, [&]() -> ISC_STATUS {
        fetchAhead(wanted);
        return 0;
    });
}

// Makes room for the next rows read ahead, and tells how many to read.
int Statement::sizeReadAhead()
{
    Buffers &b = *m_buffers;
    const size_t stride = rowBytes(b.outData, b.outNull.size());
    // wide rows (long texts at their full length) come fewer at a time
    const int wanted = qMax(1, qMin(m_aheadBatch, int(ReadAheadBytes / stride)));
    // Batches double up to ReadAheadMost, as 21, 42, 84: a short read stays small, and a long one
    // needs few handovers.
    m_aheadBatch = qMin(2 * m_aheadBatch, ReadAheadMost);
    // The room grows and is not given back between batches.
    if (m_aheadRows.size() < stride * size_t(wanted))
        m_aheadRows.resize(stride * size_t(wanted));
    // This drops what the batch still held, so it must be called with the rows used up or
    // forgotten.
    m_aheadCount = 0;
    m_aheadNext = 0;
    return wanted;
}

// Reads up to `wanted` rows into the room made, where the client library is called (the helper
// thread): the end of the rows closes the cursor there too, and an error waits for its row.
void Statement::fetchAhead(int wanted)
{
    Buffers &b = *m_buffers;
    const size_t stride = rowBytes(b.outData, b.outNull.size());
    ISC_STATUS_ARRAY status;
    for (int i = 0; i < wanted; ++i) {
        // Called directly and not through m_attachment.request, since this code already runs
        // inside one.
        const ISC_STATUS result = isc_dsql_fetch(status, &m_handle, SQLDA_VERSION1, b.out);
        // 100 is the library's answer for no more rows.
        if (result == 100) {
            m_aheadEnded = true;
            ISC_STATUS_ARRAY closing;
            isc_dsql_free_statement(closing, &m_handle, DSQL_close);
            // Tells close() that the server's cursor needs no second closing.
            m_aheadClosed = true;
            return;
        }
        if (result) {
            // Stops fetch from asking for more before the error is reported. m_aheadClosed stays
            // false, so close() still frees the cursor.
            m_aheadEnded = true;
            m_aheadError = DbError::fromStatus(status, m_sql);
            return;
        }
        // The next fetch writes over the output buffers, so the row is copied out: the columns in
        // order, then the null flags. takeRowReadAhead must follow the same layout.
        char *to = m_aheadRows.data() + stride * size_t(m_aheadCount);
        for (const std::vector<char> &d : b.outData) {
            std::memcpy(to, d.data(), d.size());
            to += d.size();
        }
        std::memcpy(to, b.outNull.data(), b.outNull.size() * sizeof(short));
        ++m_aheadCount;
    }
}

// Puts a stored row back where the output descriptor points, so that readColumn works the same
// with or without reading ahead. There must be a row left in the batch.
void Statement::takeRowReadAhead()
{
    Buffers &b = *m_buffers;
    const size_t stride = rowBytes(b.outData, b.outNull.size());
    const char *from = m_aheadRows.data() + stride * size_t(m_aheadNext++);
    for (std::vector<char> &d : b.outData) {
        std::memcpy(d.data(), from, d.size());
        from += d.size();
    }
    std::memcpy(b.outNull.data(), from, b.outNull.size() * sizeof(short));
}

void Statement::forgetReadAhead()
{
    m_aheadCount = 0;
    m_aheadNext = 0;
    // The next execution starts from the first batch size again, not from the doubled one.
    m_aheadBatch = m_aheadFirst;
    m_aheadEnded = false;
    m_aheadClosed = false;
    m_aheadError.reset();
}

// One request for each row: used for selects that lock, and where calls are not handed over to the
// helper.
bool Statement::fetchOne()
{
    ISC_STATUS_ARRAY status;
    const ISC_STATUS result = m_attachment.request(
        status, [&] { return isc_dsql_fetch(status, &m_handle, SQLDA_VERSION1, m_buffers->out); });
    if (result == 100) {
        close();
        return false;
    }
    if (result)
        throw DbError::fromStatus(status, m_sql);
    readRow();
    return true;
}

// Ends the cursor but keeps the statement prepared: DSQL_close, unlike DSQL_drop, lets it be
// executed again. Calling it with no cursor open does no harm.
void Statement::close()
{
    m_singletonPending = false;
    // Read before forgetReadAhead clears it.
    const bool closedAhead = m_aheadClosed;
    forgetReadAhead();
    if (!m_cursorOpen)
        return;
    m_cursorOpen = false;
    if (isStale() || closedAhead)
        return;
    ISC_STATUS_ARRAY status;
    m_attachment.request(status,
                         [&] { return isc_dsql_free_statement(status, &m_handle, DSQL_close); });
}

QString Statement::plan()
{
    const char request[] = {isc_info_sql_get_plan};
    QByteArray info(16 * 1024, '\0');
    ISC_STATUS_ARRAY status;
    if (m_attachment.request(status, [&] {
            return isc_dsql_sql_info(status, &m_handle, sizeof request, request,
                                     short(info.size()), info.data());
        }))
        throw DbError::fromStatus(status, m_sql);
    // Another first item means that no plan came, or that it did not fit the buffer; both give an
    // empty string.
    if (info[0] != isc_info_sql_get_plan)
        return QString();
    const short length = short(isc_vax_integer(info.constData() + 1, 2));
    return QString::fromUtf8(info.constData() + 3, length).trimmed();
}

// Adds up rows inserted, updated and deleted. The reply also counts rows selected, which are
// passed over: an update that read 5 rows and changed 3 gives 3.
qint64 Statement::affectedRows()
{
    const char request[] = {isc_info_sql_records};
    char info[64] = {};
    ISC_STATUS_ARRAY status;
    if (m_attachment.request(status, [&] {
            return isc_dsql_sql_info(status, &m_handle, sizeof request, request, sizeof info, info);
        }))
        throw DbError::fromStatus(status, m_sql);
    if (info[0] != isc_info_sql_records)
        return 0;
    qint64 total = 0;
    // Skips the outer item and its two-byte length; inside come groups of an item, a two-byte
    // length and a count, up to isc_info_end.
    const char *p = info + 3;
    const char *end = info + sizeof info;
    while (p < end && *p != isc_info_end) {
        const char item = *p++;
        const short length = short(isc_vax_integer(p, 2));
        p += 2;
        const qint64 count = isc_vax_integer(p, length);
        p += length;
        if (item == isc_info_req_insert_count || item == isc_info_req_update_count ||
            item == isc_info_req_delete_count)
            total += count;
    }
    return total;
}

// Compares the alias, which is the column's own name when the SQL gives none. Of two equal aliases
// the first is found.
int Statement::columnIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].alias.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

Value Statement::value(const QString &name) const
{
    const int index = columnIndex(name);
    if (index < 0)
        throw DbError({}, QStringLiteral("Colonna sconosciuta: %1").arg(name), m_sql);
    return m_row[index];
}

// Indexes outside the columns are dropped. An empty list, or one with no valid index, means all
// columns. Columns left out keep whatever m_row held for them before.
void Statement::setColumnsToRead(const QVector<int> &columns)
{
    m_toRead.clear();
    for (int c : columns)
        if (c >= 0 && c < m_columns.size())
            m_toRead.append(c);
}

// Leaving out a blob column spares real work: its content is asked of the server here, while the
// other types are already in the buffers.
void Statement::readRow()
{
    if (m_toRead.isEmpty()) {
        for (int i = 0; i < m_columns.size(); ++i)
            m_row[i] = readColumn(i);
        return;
    }
    for (int i : m_toRead)
        m_row[i] = readColumn(i);
}

Value Statement::readColumn(int index)
{
    const XSQLVAR &var = m_buffers->out->sqlvar[index];
    if ((var.sqltype & 1) && *var.sqlind < 0)
        return Value();
    const char *data = var.sqldata;
    switch (var.sqltype & ~1) {
    case SQL_TEXT: {
        // The server pads a fixed-length text with spaces to its full size. They are removed,
        // along with any the value itself ended in; a varying text keeps its own.
        int length = var.sqllen;
        while (length > 0 && data[length - 1] == ' ')
            --length;
        return Value(decodeArchiveText(data, length));
    }
    case SQL_VARYING: {
        short length;
        std::memcpy(&length, data, 2);
        return Value(decodeArchiveText(data + 2, length));
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        // Copied with memcpy, as are the other types, because a char buffer does not promise the
        // alignment of the type.
        qint64 raw = 0;
        if ((var.sqltype & ~1) == SQL_SHORT) {
            short s;
            std::memcpy(&s, data, 2);
            raw = s;
        } else if ((var.sqltype & ~1) == SQL_LONG) {
            ISC_LONG l;
            std::memcpy(&l, data, 4);
            raw = l;
        } else {
            std::memcpy(&raw, data, 8);
        }
        // A negative scale counts decimals. 12.34 in a column with two arrives as 1234 with scale
        // -2, and 1234 * 10^2 makes 123400 money units. Beyond four decimals Money cannot hold the
        // value, so 1234567 with scale -6 becomes the double 1.234567.
        const int scale = var.sqlscale;
        if (scale == 0)
            return Value(raw);
        if (scale > 0)
            return Value(raw * powerOfTen(scale));
        if (scale >= -4)
            return Value(Money::fromUnits(raw * powerOfTen(4 + scale)));
        return Value(double(raw) / double(powerOfTen(-scale)));
    }
    case SQL_FLOAT: {
        float f;
        std::memcpy(&f, data, 4);
        return Value(double(f));
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double d;
        std::memcpy(&d, data, 8);
        return Value(d);
    }
    case SQL_TYPE_DATE: {
        ISC_DATE d;
        std::memcpy(&d, data, sizeof d);
        return Value(QDate::fromJulianDay(qint64(d) + JulianDayOfIscEpoch));
    }
    case SQL_TYPE_TIME: {
        ISC_TIME t;
        std::memcpy(&t, data, sizeof t);
        // Tenths of a millisecond are cut off, as QTime does not go below the millisecond.
        return Value(QTime::fromMSecsSinceStartOfDay(int(t / 10)));
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, data, sizeof ts);
        return Value(
            QDateTime(QDate::fromJulianDay(qint64(ts.timestamp_date) + JulianDayOfIscEpoch),
                      QTime::fromMSecsSinceStartOfDay(int(ts.timestamp_time / 10))));
    }
    case SQL_BOOLEAN:
        return Value(bool(data[0]));
    // The row holds the blob's id alone; the content is read now, in further requests, so the
    // transaction must still be active. With rows read ahead this happens as the row is taken, not
    // with the batch.
    case SQL_BLOB: {
        ISC_QUAD id;
        std::memcpy(&id, data, sizeof id);
        ISC_STATUS_ARRAY status;
        isc_blob_handle blob = 0;
        if (m_attachment.request(status, [&] {
                return isc_open_blob2(status, m_attachment.handle(), m_transaction.handle(), &blob,
                                      &id, 0, nullptr);
            }))
            throw DbError::fromStatus(status, m_sql);
        QByteArray bytes;
        char buffer[16384];
        for (;;) {
            unsigned short actual = 0;
            const ISC_STATUS result = m_attachment.request(status, [&] {
                return isc_get_segment(status, &blob, &actual, sizeof buffer, buffer);
            });
            // isc_segment means that the segment is longer than the buffer: the part received is
            // good, and the next call brings more of it.
            if (result == 0 || result == isc_segment) {
                bytes.append(buffer, actual);
                continue;
            }
            if (result == isc_segstr_eof)
                break;
            const DbError error = DbError::fromStatus(status, m_sql);
            m_attachment.request(status, [&] { return isc_close_blob(status, &blob); });
            throw error;
        }
        m_attachment.request(status, [&] { return isc_close_blob(status, &blob); });
        // Subtype 1 is text and is decoded; other blobs are returned as bytes.
        if (var.sqlsubtype == 1)
            return Value(decodeArchiveText(bytes));
        return Value(bytes);
    }
    default:
        return Value();
    }
}

// Gives the first column of the first row. No row and a null both give Value(), so a caller cannot
// tell them apart. A name in `parameters` that the SQL lacks throws.
Value readValue(Attachment &attachment, const QString &sql, const QMap<QString, Value> &parameters)
{
    Transaction reading(attachment, Transaction::Access::ReadOnly);
    Statement s(attachment, reading, sql);
    for (auto p = parameters.cbegin(); p != parameters.cend(); ++p)
        s.setParameter(p.key(), p.value());
    s.execute();
    const Value value = s.fetch() ? s.value(0) : Value();
    // Closes the cursor, if rows were left unread, before the transaction it belongs to is
    // committed.
    s.close();
    reading.commit();
    return value;
}

} // namespace db
