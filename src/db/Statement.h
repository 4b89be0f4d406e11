#pragma once

#include "DbError.h"
#include "SqlParameters.h"
#include "Value.h"

#include <QString>
#include <QVector>
#include <ibase.h>
#include <memory>
#include <optional>
#include <vector>

namespace db
{

class Attachment;
class Transaction;

struct ColumnInfo {
    QString name;     // the column's own name
    QString alias;    // the name the result gives it
    QString relation; // the table it comes from; empty for expressions and sub-selects
    short type = 0;
    short subType = 0;
    short scale = 0;
    short length = 0;
    bool nullable = true;
};

// A prepared statement with named parameters. Throws DbError on every failure. Queries and row
// changes are prepared once per attachment: when one ends, its attachment keeps it for the next
// statement of the same text.
class Statement
{
public:
    // What a prepared statement leaves for reuse; kept by the attachment.
    struct Prepared;
    struct PreparedDeleter {
        void operator()(Prepared *prepared) const;
    };
    using PreparedPtr = std::unique_ptr<Prepared, PreparedDeleter>;

    Statement(Attachment &attachment, Transaction &transaction, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    const QString &sql() const { return m_sql; }
    bool isSelect() const;

    // Distinct names in order of first appearance.
    QStringList parameterNames() const;
    bool hasParameter(const QString &name) const;
    // Sets every marker with that name. Unknown names are an error.
    void setParameter(const QString &name, const Value &value);
    void setParameter(int position, const Value &value);
    void clearParameters();

    // The caller reads at most `rows` rows of the cursor (a row by its key, a query with ROWS):
    // on the windows' thread the first fetch reads them and the end with them, in one hand-over
    // to the helper instead of one for each doubling of the batch and one to close.
    void setRowsWanted(int rows);
    // Runs the statement; a select opens its cursor, to be read with fetch(). A caller that
    // reads at once can have the first rows read with the execute, in the same hand-over to the
    // helper (on the windows' thread); a cursor that may stay unread makes the engine read none.
    enum class FirstRows { WhenFetched, WithExecute };
    void execute(FirstRows first = FirstRows::WhenFetched);
    bool fetch();
    void close();
    qint64 affectedRows();
    // The server's plan for the statement ("PLAN (ARTICOLI INDEX (PK_ARTICOLI))").
    QString plan();

    int columnCount() const { return m_columns.size(); }
    const ColumnInfo &column(int index) const { return m_columns[index]; }
    // Position of a column by its result name, ignoring case; -1 if absent.
    int columnIndex(const QString &name) const;
    const Value &value(int index) const { return m_row[index]; }
    Value value(const QString &name) const;
    const QVector<Value> &row() const { return m_row; }
    // Only these columns are read from each fetched row; the others stay null (no blob is
    // opened for a column nobody uses). All columns when empty.
    void setColumnsToRead(const QVector<int> &columns);

private:
    struct Buffers;
    void describe();
    void adopt(PreparedPtr prepared);
    bool reusable() const;
    void bindInput();
    void readRow();
    Value readColumn(int index);
    bool fetchOne();
    void readAhead();
    int sizeReadAhead();
    void fetchAhead(int wanted);
    void takeRowReadAhead();
    void forgetReadAhead();

    Attachment &m_attachment;
    Transaction &m_transaction;
    QString m_sql;
    PositionalSql m_positional;
    bool isStale() const;
    DbError staleError() const;

    isc_stmt_handle m_handle = 0;
    quint64 m_generation = 0; // of the attachment the statement was prepared on
    int m_type = 0;
    bool m_cursorOpen = false;
    bool m_singletonPending = false;
    QVector<ColumnInfo> m_columns;
    QVector<Value> m_parameters;
    QVector<Value> m_row;
    QVector<int> m_toRead;
    std::unique_ptr<Buffers> m_buffers;

    // Rows of a query read ahead in one go, for the windows' thread: each call there is handed
    // to a helper thread, and a row at a time would pay for that hand-over every time. The
    // batch doubles while the caller goes on reading (1, 2, 4, ... ReadAheadMost rows, at most
    // ReadAheadBytes), so a caller that reads one row (a selectable procedure included) makes
    // the engine go no further than that row. The rows wait as the client library gave them (the
    // output buffers, one after the other) and are decoded when asked for.
    static constexpr int ReadAheadFirst = 1;
    static constexpr int ReadAheadMost = 64;
    static constexpr size_t ReadAheadBytes = 256 * 1024;
    bool m_readingAhead = false;
    std::vector<char> m_aheadRows;
    int m_aheadCount = 0;
    int m_aheadNext = 0;
    int m_aheadBatch = ReadAheadFirst;
    int m_aheadFirst = ReadAheadFirst; // the first batch of each cursor
    bool m_aheadEnded = false;  // the last row is among those read ahead
    bool m_aheadClosed = false; // and the cursor was closed with it
    std::optional<DbError> m_aheadError;
};

// The first column of the first row of `sql`, read in a read-only transaction of its own; null
// when there is no row.
Value readValue(Attachment &attachment, const QString &sql,
                const QMap<QString, Value> &parameters = {});

} // namespace db
