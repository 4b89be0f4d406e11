#pragma once

#include "Keyset.h"
#include "RowQuery.h"
#include "Value.h"

#include <QObject>
#include <QPair>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

namespace db
{
class Attachment;
class Statement;
} // namespace db

namespace dataset
{

class ColumnSet;

// The rows a dataset holds: a window of its list, with the cursor the next rows come from and
// the current row. It starts at the first row of the list and grows forward and backward as the
// views ask. Far rows (the last one, a search's match, a row sought by key) are reached by their
// ordering values and key, never by counting rows: the window is then replaced by the rows from
// there on, so that every jump costs the same however big the table is and wherever the row
// stands. Every change of the rows is announced before and after, as item models need.
class RowWindow : public QObject
{
    Q_OBJECT
public:
    static constexpr int NotFound = -1;
    using RowTest = std::function<bool(const QVector<db::Value> &)>;

    // Where a sought row stands: among the rows held (`row`, not made current), current in a
    // window read from it, nowhere, or only to be found by reading the list from its top with
    // `test` (the ordering cannot seek it).
    struct Seek {
        enum Kind { Held, Jumped, Missing, FromTop } kind = Missing;
        int row = NotFound;
        RowTest test;
    };

    RowWindow(db::Attachment &connection, const RowQuery &query, const ColumnSet &columns);
    ~RowWindow() override;

    void setBatch(int rows) { m_batch = qMax(1, rows); }
    int batch() const { return m_batch; }
    // Rows read when a list opens or jumps: one screen, or the batch when smaller.
    int firstPiece() const;

    int size() const { return m_rows.size(); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    const QVector<db::Value> &row(int row) const { return m_rows[row]; }
    int current() const { return m_current; }
    void setCurrent(int row) { m_current = row; }
    const QVector<db::Value> *currentRow() const
    {
        // in the middle of a reset the rows are gone before the current row is set again
        return m_current >= 0 && m_current < m_rows.size() ? &m_rows[m_current] : nullptr;
    }
    // Between the announcement of a reset and its end: a server wait may deliver events then.
    bool isResetting() const { return m_resetting; }
    // The window starts at the first row of the list.
    bool atStart() const { return m_atStart; }
    // The window reaches the last row of the list.
    bool allFetched() const { return !m_cursor && !hasPending(); }

    // Replacing the rows: announced first, the rows and the cursor let go of; finished with the
    // announcement that they are new.
    void beginReset();
    void endReset();
    // Gives the views a consistent list after an operation stopped half-way; true when the rows
    // were being replaced (the window is then empty, with no current row).
    bool endInterruptedChange();
    void dropCursor() { m_cursor.reset(); }
    // The rows are to be read at the next use: no cursor, nothing pending, the window at the top.
    void leaveForLater();
    // Lets go of the rows, announced as new ones, to read them at the next use.
    void letGo();
    // The rows were left for later and not read since.
    bool isLeftForLater() const { return m_leftForLater; }
    void keepAsRead() { m_leftForLater = false; }
    // Forgets the list's first and last ordering values (the list or the ordering changed).
    void forgetBounds() { m_bounds.reset(); }

    // Reads the rows afresh from the first, with no current row yet, or standing on the first one
    // when the reset is told: its listeners then show that row once, not none and then it.
    enum class Standing { OnNone, OnFirst };
    void reread(Standing standing = Standing::OnNone);
    // Opens the cursor at the top of the list; `reading` Later when its rows may not be read.
    void startCursor(RowQuery::Reading reading = RowQuery::Reading::AtOnce);
    // Fetches up to `rows` more at the end of the window; returns how many came.
    int fetchMore(int rows);
    void fetchAll();
    // Reads up to `rows` rows before the window and puts them at its start (the current row's
    // number grows by as many); returns how many came.
    int fetchBackward(int rows);
    // The first row of the window that satisfies `wanted`, fetching as far as needed.
    int findRow(const RowTest &wanted);
    // Reads on until the window holds `rows` rows or the list ends: near the top a list keeps
    // its first rows in view.
    void fillTo(int rows);

    // Replaces the window with `row` and the rows after it (`after` of them, a screen when
    // negative); `row` becomes current.
    void showFrom(const QVector<db::Value> &row, int after = -1);
    // The same from a cursor already standing on `row`, with `left` rows still to give; when
    // it runs out before, the list goes on with the rows of `rest`, or (`narrowed`: the
    // cursor holds only some rows of the list) with those after the last row it gave.
    void showFromCursor(std::unique_ptr<db::Statement> cursor, int left,
                        const QVector<KeysetPart> &rest, bool narrowed = false);
    // The first row held that satisfies `wanted` when it is surely the first of the list: the
    // window starts the list, or (`together`) the rows satisfying it stand together and one
    // before it is held. NotFound otherwise.
    int firstHeld(const RowTest &wanted, bool together) const;
    // The first row at or after `typed`, read as a number or a date of the column.
    Seek seekAtOrAfter(int column, const QString &typed);
    // The first row whose text in `column` starts with `wanted`; `capitals`: the column holds
    // its texts in capitals, so that the matches of an ordering by it stand together.
    Seek seekText(int column, const QString &wanted, bool capitals);
    // Replaces the window with the last rows of the list; the last one becomes current.
    void showLastRows();
    // Makes `row` (by key) current: near the top the window starts at the first row, otherwise
    // at the row itself. False when the row is not in the list.
    bool showRow(const QVector<db::Value> &row);
    // Reads the window again around `row`, current: the row itself, or when it is gone the one
    // that took its place, or the last one.
    void showAgain(const QVector<db::Value> &row);
    // Moves to about `fraction` of the list by its ordering values; false when they cannot tell.
    bool showNear(double fraction);
    // The first row of the list after `boundary`, or an empty row.
    QVector<db::Value> firstRowAfter(const QVector<db::Value> &boundary) const;
    // Where row `row` stands in the whole list, from 0 (first) to 1 (last): exact when the whole
    // list is held, otherwise estimated from its ordering value between the list's first and last
    // ones; nullopt when it cannot be told.
    std::optional<double> position(int row);

    // The first row whose `column` equals `value`: one held, else the first of the list, sought
    // by the server when the ordering can.
    Seek seekEqual(int column, const db::Value &value);
    // The first row whose value in the ordering's column starts with `prefix` (ASCII letters
    // compared without case), asking the server where it stands. A number or a date is typed as
    // a value of its own kind: the first row at or after it in the list's order.
    Seek seekPrefix(int column, const QString &prefix);

    void replaceRow(int row, const QVector<db::Value> &values);
    void insertRow(int row, const QVector<db::Value> &values);
    // Takes the current row out; the next one (or the one before the end) becomes current.
    void removeCurrentRow();

signals:
    void rowsAboutToBeFetched(int first, int last);
    void rowsFetched(int first, int last);
    void rowChanged(int row);
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void aboutToReset();
    void reset();

private:
    // The rest of the list is the rows after `row`: their conditions are made when the rows are
    // asked for, as most jumps (a look-up following its key, an order reached by number) read
    // none of them.
    void pendAfter(const QVector<db::Value> &row);
    bool hasPending() const;
    KeysetPart takePending();
    void clearPending();
    // Rows still to come from a connection dropped meanwhile will not come.
    void dropStaleCursor();
    // Keeps `cursor` as the one the rows come from, with the connection it was opened on.
    void setCursor(std::unique_ptr<db::Statement> cursor);
    // Replaces the window with the first row of the list satisfying `part` and those after it.
    Seek jumpToFirstWhere(const KeysetPart &part);
    // The same in one cursor over the rows satisfying `part`, in the list's order: when they run
    // out, the list goes on with the rows of `rest` (or, `narrowed`, after the last of them).
    // Nothing found when the first row fails `wanted`.
    Seek openAt(const KeysetPart &part, const QVector<KeysetPart> &rest,
                const RowTest &wanted = {}, bool narrowed = false);
    // The same for a `part` that holds only some rows of the list standing together: when they
    // run out, the list goes on after the last of them.
    Seek openNarrowed(const KeysetPart &part);
    // The rows of a descending ordering past all its values: those without one.
    QVector<KeysetPart> nullsAfter() const;
    bool partOfKey(int column) const;
    // Reads the list's first and last ordering values once; false when there are none.
    bool readBounds();

    db::Attachment &m_connection;
    const RowQuery &m_query;
    const ColumnSet &m_columns;
    int m_batch = 100;
    QVector<QVector<db::Value>> m_rows;
    int m_current = NotFound;
    std::unique_ptr<db::Statement> m_cursor;
    quint64 m_cursorGeneration = 0;
    int m_cursorLeft = -1;         // rows a limited cursor may still give; -1: not limited
    bool m_cursorNarrowed = false; // the cursor holds some rows: after it, those after its last
    QVector<KeysetPart> m_pending; // after the cursor, the rest of the list, read in this order
    // or, before them, the row the rest of the list comes after: its ordering and the values of
    // that ordering it holds
    struct PendingAfter {
        QVector<SortTerm> terms;
        QVector<db::Value> boundary;
    };
    std::optional<PendingAfter> m_pendingAfter;
    bool m_atStart = true;
    bool m_leftForLater = false;
    // The first and last values of the ordering column in the list (nulls aside), once read.
    std::optional<QPair<db::Value, db::Value>> m_bounds;
    bool m_resetting = false;    // rows are being replaced: no row-by-row signals
    bool m_changingRows = false; // between the announcement of new rows and their arrival
};

} // namespace dataset
