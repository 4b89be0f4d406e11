#include "RowWindow.h"

#include "Attachment.h"
#include "ColumnSet.h"
#include "DateText.h"
#include "NumberText.h"
#include "RowQuery.h"
#include "Statement.h"
#include "TextCompare.h"

#include <ibase.h>

namespace dataset
{

namespace
{
// Rows read at a jump: a screen; a view that shows more asks for them.
constexpr int ScreenRows = 50;
} // namespace

RowWindow::RowWindow(db::Attachment &connection, const RowQuery &query, const ColumnSet &columns)
    : m_connection(connection), m_query(query), m_columns(columns)
{
}

RowWindow::~RowWindow() = default;

int RowWindow::firstPiece() const
{
    return qMin(m_batch, ScreenRows);
}

void RowWindow::beginReset()
{
    emit aboutToReset();
    m_resetting = true;
    m_cursor.reset();
    m_rows.clear();
}

void RowWindow::endReset()
{
    m_resetting = false;
    emit reset();
}

bool RowWindow::endInterruptedChange()
{
    m_changingRows = false;
    if (!m_resetting)
        return false;
    m_current = NotFound;
    endReset();
    return true;
}

void RowWindow::dropStaleCursor()
{
    if (!m_cursor || m_cursorGeneration == m_connection.generation())
        return;
    m_cursor.reset();
    m_cursorLeft = -1;
    // the connection was made again: the list goes on after the last row held
    if (m_query.hasTerms() && !m_rows.isEmpty())
        pendAfter(m_rows.last());
}

void RowWindow::pendAfter(const QVector<db::Value> &row)
{
    m_pending.clear();
    // the ordering as it stands now: the rows after are those of the list the row was read from
    m_pendingAfter = PendingAfter{m_query.terms(), m_query.termValues(row)};
}

bool RowWindow::hasPending() const
{
    if (!m_pendingAfter)
        return !m_pending.isEmpty();
    return !nothingComesAfter(m_pendingAfter->terms, m_pendingAfter->boundary, false);
}

KeysetPart RowWindow::takePending()
{
    if (m_pendingAfter) {
        m_pending = keysetRowsAfter(m_pendingAfter->terms, m_pendingAfter->boundary, false);
        m_pendingAfter.reset();
    }
    return m_pending.takeFirst();
}

void RowWindow::clearPending()
{
    m_pending.clear();
    m_pendingAfter.reset();
}

void RowWindow::leaveForLater()
{
    m_leftForLater = true;
    m_cursor.reset();
    clearPending();
    m_atStart = true;
}

void RowWindow::letGo()
{
    m_bounds.reset();
    beginReset();
    leaveForLater();
    m_current = NotFound;
    endReset();
}

void RowWindow::setCursor(std::unique_ptr<db::Statement> cursor)
{
    m_cursor = std::move(cursor);
    m_cursorGeneration = m_connection.generation();
    m_cursorNarrowed = false;
}

void RowWindow::reread(Standing standing)
{
    m_bounds.reset();
    beginReset();
    m_current = NotFound;
    startCursor();
    fetchMore(firstPiece());
    m_leftForLater = false;
    if (standing == Standing::OnFirst && !m_rows.isEmpty())
        m_current = 0;
    endReset();
}

void RowWindow::startCursor(RowQuery::Reading reading)
{
    clearPending();
    m_atStart = true;
    // With a keyset the first rows come in one bounded piece, a screen, the rest by key after
    // them: a cursor left open on the server would stream rows that a jump then has to wait for.
    m_cursorLeft = m_query.hasTerms() ? firstPiece() : -1;
    setCursor(m_query.open({}, false, qMax(0, m_cursorLeft), reading));
}

int RowWindow::fetchMore(int rows)
{
    dropStaleCursor();
    // a listener of a row change must not fetch in the middle of it
    if (allFetched() || m_changingRows)
        return 0;
    const int first = m_rows.size();
    QVector<QVector<db::Value>> arrived;
    while (arrived.size() < rows) {
        if (!m_cursor) {
            if (!hasPending())
                break;
            // as many rows as asked for: the server then sends them in one go
            m_cursorLeft = rows - arrived.size();
            setCursor(m_query.open(takePending(), false, m_cursorLeft));
        }
        if (!m_cursor->fetch()) {
            m_cursor.reset();
            if (m_cursorLeft == 0 || m_cursorNarrowed) {
                // the part may hold more: go on after the last row read
                const QVector<db::Value> &lastRow =
                    arrived.isEmpty() ? m_rows.last() : arrived.last();
                pendAfter(lastRow);
            }
            m_cursorLeft = -1;
            continue;
        }
        if (m_cursorLeft > 0)
            --m_cursorLeft;
        arrived.append(m_cursor->row());
    }
    if (arrived.isEmpty())
        return 0;
    m_changingRows = true;
    if (!m_resetting)
        emit rowsAboutToBeFetched(first, first + arrived.size() - 1);
    m_rows += arrived;
    m_changingRows = false;
    if (!m_resetting)
        emit rowsFetched(first, m_rows.size() - 1);
    return arrived.size();
}

void RowWindow::fetchAll()
{
    while (!allFetched() && fetchMore(1000) > 0) {
    }
}

int RowWindow::fetchBackward(int rows)
{
    if (m_atStart || m_changingRows || m_resetting)
        return 0;
    if (m_rows.isEmpty() || !m_query.hasTerms()) {
        m_atStart = true;
        return 0;
    }
    const QVector<SortTerm> &terms = m_query.terms();
    QVector<QVector<db::Value>> arrived; // nearest first
    for (const KeysetPart &part :
         keysetRowsAfter(terms, m_query.termValues(m_rows.first()), true)) {
        const std::unique_ptr<db::Statement> before =
            m_query.open(part, true, rows - arrived.size());
        while (arrived.size() < rows && before->fetch())
            arrived.append(before->row());
        if (arrived.size() == rows)
            break;
    }
    if (arrived.size() < rows)
        m_atStart = true;
    if (arrived.isEmpty())
        return 0;
    std::reverse(arrived.begin(), arrived.end());
    m_changingRows = true;
    emit rowsAboutToBeFetched(0, arrived.size() - 1);
    m_rows = arrived + m_rows;
    if (m_current >= 0)
        m_current += arrived.size();
    m_changingRows = false;
    emit rowsFetched(0, arrived.size() - 1);
    return arrived.size();
}

int RowWindow::findRow(const RowTest &wanted)
{
    for (int row = 0;; ++row) {
        if (row >= m_rows.size() && (allFetched() || fetchMore(m_batch) == 0))
            return NotFound;
        if (wanted(m_rows[row]))
            return row;
    }
}

void RowWindow::fillTo(int rows)
{
    while (m_rows.size() < rows && !allFetched() && fetchMore(rows - m_rows.size()) > 0) {
    }
}

void RowWindow::showFrom(const QVector<db::Value> &row, int after)
{
    beginReset();
    m_cursorLeft = -1;
    m_rows.append(row);
    m_atStart = false; // found out when the rows before are asked for
    pendAfter(row);
    if (after != 0)
        fetchMore(after > 0 ? after : firstPiece() - 1);
    m_current = 0;
    endReset();
}

void RowWindow::showFromCursor(std::unique_ptr<db::Statement> cursor, int left,
                               const QVector<KeysetPart> &rest, bool narrowed)
{
    beginReset();
    m_rows.append(cursor->row());
    setCursor(std::move(cursor));
    m_cursorNarrowed = narrowed;
    m_cursorLeft = left;
    clearPending();
    m_pending = rest;
    m_atStart = false;
    fetchMore(firstPiece() - 1);
    m_current = 0;
    endReset();
}

QVector<db::Value> RowWindow::firstRowAfter(const QVector<db::Value> &boundary) const
{
    for (const KeysetPart &part :
         keysetRowsAfter(m_query.terms(), m_query.termValues(boundary), false)) {
        const QVector<db::Value> found = m_query.firstRowWhere(part);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

bool RowWindow::readBounds()
{
    if (m_bounds)
        return true;
    if (!m_query.hasTerms())
        return false;
    const SortTerm &t = m_query.terms().first();
    const KeysetPart present{t.expression + QStringLiteral(" IS NOT NULL"), {}};
    const QVector<db::Value> first = m_query.firstRowWhere(present);
    if (first.isEmpty())
        return false;
    const std::unique_ptr<db::Statement> last = m_query.open(present, true, 1);
    if (!last->fetch())
        return false;
    m_bounds = qMakePair(first[t.column], last->row()[t.column]);
    return true;
}

std::optional<double> RowWindow::position(int row)
{
    if (row < 0 || row >= m_rows.size())
        return std::nullopt;
    if (m_atStart && allFetched())
        return m_rows.size() > 1 ? double(row) / (m_rows.size() - 1) : 0.0;
    if (!readBounds())
        return std::nullopt;
    const db::Value &value = m_rows[row][m_query.terms().first().column];
    if (value.isNull()) // nulls come first ascending, last descending
        return m_query.orderingDescending() ? 1.0 : 0.0;
    return interpolatedPosition(m_bounds->first, m_bounds->second, value);
}

bool RowWindow::showNear(double fraction)
{
    if (!readBounds())
        return false;
    // a row holding only the value: its key left open, ties with the value come too
    QVector<db::Value> boundary(m_columns.count());
    const int column = m_query.terms().first().column;
    boundary[column] = interpolatedValue(m_bounds->first, m_bounds->second, fraction);
    if (boundary[column].isNull())
        return false;
    const QVector<db::Value> found = firstRowAfter(boundary);
    if (found.isEmpty())
        showLastRows();
    else
        showFrom(found);
    return true;
}

void RowWindow::showLastRows()
{
    if (!m_query.hasTerms()) {
        reread();
        fetchAll();
        m_current = m_rows.size() - 1;
        return;
    }
    beginReset();
    clearPending();
    const int wanted = firstPiece();
    const std::unique_ptr<db::Statement> tail = m_query.open({}, true, wanted);
    while (tail->fetch())
        m_rows.prepend(tail->row());
    m_atStart = m_rows.size() < wanted;
    m_current = m_rows.size() - 1;
    endReset();
}

bool RowWindow::showRow(const QVector<db::Value> &row)
{
    const std::optional<QVector<db::Value>> fresh = m_query.rereadRow(row);
    if (!fresh)
        return false;
    const QVector<db::Value> key = m_columns.keyOf(*fresh);
    // near the top the list keeps its first rows in view
    reread();
    fillTo(2 * m_batch);
    for (int r = 0; r < m_rows.size(); ++r) {
        if (m_columns.keyOf(m_rows[r]) == key) {
            m_current = r;
            return true;
        }
    }
    if (!m_query.hasTerms()) {
        const int r = findRow(
            [&](const QVector<db::Value> &candidate) { return m_columns.keyOf(candidate) == key; });
        m_current = r;
        return r != NotFound;
    }
    showFrom(*fresh);
    return true;
}

void RowWindow::showAgain(const QVector<db::Value> &row)
{
    if (showRow(row))
        return;
    const QVector<db::Value> next = m_query.hasTerms() ? firstRowAfter(row) : QVector<db::Value>();
    if (next.isEmpty() || !showRow(next))
        showLastRows();
}

RowWindow::Seek RowWindow::seekEqual(int column, const db::Value &value)
{
    const auto equal = [=](const QVector<db::Value> &r) { return r[column] == value; };
    const Column &c = m_columns.at(column);
    if (!m_query.hasTerms() || !c.isOwn()) {
        const int row = findRow(equal);
        return row == NotFound ? Seek{} : Seek{Seek::Held, row, {}};
    }
    for (int row = 0; row < m_rows.size(); ++row)
        if (equal(m_rows[row]))
            return {Seek::Held, row, {}};
    KeysetPart wanted;
    const QString target = m_query.parts().qualified(c.tableColumn);
    if (value.isNull()) {
        wanted.condition = target + QStringLiteral(" IS NULL");
    } else {
        wanted.condition = target + QStringLiteral(" = :LOCATE");
        wanted.parameters.insert(QStringLiteral("LOCATE"), value);
        if (partOfKey(column)) {
            // the key, or within the list a part of it (an order's number in its year), mostly
            // names one row: two rows asked for in no order tell whether it does, and that one is
            // shown without the server walking the ordering's index up to it. The rows after it
            // come when a view asks for them: a look-up moved to a row shows none.
            const std::unique_ptr<db::Statement> probe = m_query.openUnordered(wanted, 2);
            if (!probe->fetch())
                return {};
            const QVector<db::Value> first = probe->row();
            if (!probe->fetch()) {
                probe->close();
                showFrom(first, 0);
                return {Seek::Jumped, m_current, {}};
            }
        }
    }
    return jumpToFirstWhere(wanted);
}

bool RowWindow::partOfKey(int column) const
{
    for (const QString &key : m_columns.keys())
        if (m_columns.indexOf(key) == column)
            return true;
    return false;
}

namespace
{

// The value a number typed for a search stands for in the column, as it would be written into
// a field (a trailing comma still being typed). Null when the text stands for none.
db::Value typedNumber(const Column &c, const QString &typed)
{
    QString t = typed.trimmed();
    if (t.endsWith(QLatin1Char(',')) || t.endsWith(QLatin1Char('.')))
        t.chop(1);
    db::Value number;
    return readNumber(c, t, &number) ? number : db::Value();
}

// Compares two numbers, or two dates and times, as the server orders them.
int compareOrdered(const db::Value &a, const db::Value &b)
{
    using Kind = db::Value::Kind;
    if (a.kind() == Kind::Money && b.kind() == Kind::Money)
        return a.toMoney() < b.toMoney() ? -1 : (b.toMoney() < a.toMoney() ? 1 : 0);
    if (a.kind() == Kind::Integer && b.kind() == Kind::Integer)
        return a.toInt() < b.toInt() ? -1 : (a.toInt() > b.toInt() ? 1 : 0);
    const bool dates = a.kind() == Kind::Date || a.kind() == Kind::Timestamp;
    if (dates) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    const double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : (y < x ? 1 : 0);
}

} // namespace

int RowWindow::firstHeld(const RowTest &wanted, bool together) const
{
    for (int row = 0; row < m_rows.size(); ++row) {
        if (!wanted(m_rows[row]))
            continue;
        // the rows held start the list, or the wanted rows stand together and the row before
        // this one is not wanted
        return m_atStart || (row > 0 && together) ? row : NotFound;
    }
    return NotFound;
}

RowWindow::Seek RowWindow::seekAtOrAfter(int column, const QString &typed)
{
    const Column &c = m_columns.at(column);
    const bool descending = m_query.orderingDescending();
    // a date names days (one, a month, a year): going down the list, the first row reached is
    // at their last moment as the column keeps it. An inclusive bound lets the server's
    // descending index start there; "before the next day" would make it step over every row of
    // that next day first.
    db::Value bound;
    if (c.isDate()) {
        const DatePeriod period = readDatePeriod(typed);
        if (!period.isValid())
            return {};
        if (!descending)
            bound = db::Value(period.first);
        else if (c.type == SQL_TYPE_DATE)
            bound = db::Value(period.end.addDays(-1));
        else
            bound = db::Value(QDateTime(period.end, QTime(0, 0)).addMSecs(-1));
    } else {
        bound = typedNumber(c, typed);
    }
    if (bound.isNull())
        return {};
    const RowTest reached = [=](const QVector<db::Value> &r) {
        if (r[column].isNull())
            return false;
        const int order = compareOrdered(r[column], bound);
        return descending ? order <= 0 : order >= 0;
    };
    // the rows reached stand together at the end of the list (nulls aside)
    const int held = firstHeld(reached, true);
    if (held != NotFound)
        return {Seek::Held, held, {}};
    const QString target = m_query.terms().first().expression;
    KeysetPart part;
    part.condition = target + (descending ? QStringLiteral(" <= :INCREMENTAL")
                                          : QStringLiteral(" >= :INCREMENTAL"));
    part.parameters.insert(QStringLiteral("INCREMENTAL"), bound);
    return openAt(part, descending ? nullsAfter() : QVector<KeysetPart>());
}

RowWindow::Seek RowWindow::seekPrefix(int column, const QString &prefix)
{
    const Column &c = m_columns.at(column);
    const int sortColumn = m_query.hasTerms() ? m_query.terms().first().column : NotFound;
    if (sortColumn == column && (c.isNumeric() || c.isDate()))
        return seekAtOrAfter(column, prefix);
    // a column ordered by its copy in capitals is sought in the copy
    if (sortColumn != NotFound && sortColumn != column && c.isText() &&
        m_columns.at(sortColumn).isText())
        return seekText(sortColumn, asciiUpper(prefix), true);
    // a column kept in capitals holds the prefix in capitals, accented letters too; a yes/no
    // column holds "S" or "N"
    const bool capitals = c.upperCase || c.yesNo;
    return seekText(column, capitals ? prefix.toUpper() : prefix, capitals);
}

RowWindow::Seek RowWindow::seekText(int column, const QString &wanted, bool capitals)
{
    const Column &c = m_columns.at(column);
    if (c.maxBytes > 0 && asciiUpper(wanted).toUtf8().size() > c.maxBytes)
        return {}; // longer than any value the column can hold
    const RowTest matches = [=](const QVector<db::Value> &r) {
        return db::startsWithText(r[column].toString(), wanted);
    };
    const bool ofIndex = m_query.hasTerms() && m_query.terms().first().column == column;
    // in an indexed ordering of a column in capitals the matches stand together
    const bool together = ofIndex && capitals && c.isText();
    const int held = firstHeld(matches, together);
    if (held != NotFound)
        return {Seek::Held, held, {}};
    if (!ofIndex)
        return {Seek::FromTop, NotFound, matches};

    const QString target = m_query.terms().first().expression;
    KeysetPart part;
    if (together && !m_query.orderingDescending()) {
        // the first row at or after the prefix: if it matches, its cursor reads on from it
        part.condition = target + QStringLiteral(" >= :INCREMENTAL");
        part.parameters.insert(QStringLiteral("INCREMENTAL"), wanted);
        return openAt(part, {}, matches);
    }
    // Going down, the matches are read in one cursor and the list after the last of them by
    // keyset: a cursor bounded by "below the prefix" or "below the next prefix" would make the
    // server's descending index step over every row holding the bound itself.
    if (together) {
        part.condition = target + QStringLiteral(" STARTING WITH :INCREMENTAL");
        part.parameters.insert(QStringLiteral("INCREMENTAL"), wanted);
        return openNarrowed(part);
    }
    if (c.isText()) {
        part.condition = QStringLiteral("UPPER(%1) STARTING WITH :INCREMENTAL").arg(target);
        part.parameters.insert(QStringLiteral("INCREMENTAL"), asciiUpper(wanted));
    } else {
        return {Seek::FromTop, NotFound, matches};
    }
    return jumpToFirstWhere(part);
}

RowWindow::Seek RowWindow::openAt(const KeysetPart &part, const QVector<KeysetPart> &rest,
                                  const RowTest &wanted, bool narrowed)
{
    const int screen = firstPiece();
    std::unique_ptr<db::Statement> from = m_query.open(part, false, screen);
    if (!from->fetch() || (wanted && !wanted(from->row())))
        return {};
    showFromCursor(std::move(from), screen - 1, rest, narrowed);
    return {Seek::Jumped, m_current, {}};
}

RowWindow::Seek RowWindow::openNarrowed(const KeysetPart &part)
{
    return openAt(part, {}, {}, true);
}

QVector<KeysetPart> RowWindow::nullsAfter() const
{
    return {{m_query.terms().first().expression + QStringLiteral(" IS NULL"), {}}};
}

RowWindow::Seek RowWindow::jumpToFirstWhere(const KeysetPart &part)
{
    const QVector<db::Value> found = m_query.firstRowWhere(part);
    if (found.isEmpty())
        return {};
    showFrom(found);
    return {Seek::Jumped, m_current, {}};
}

void RowWindow::replaceRow(int row, const QVector<db::Value> &values)
{
    m_rows[row] = values;
    emit rowChanged(row);
}

void RowWindow::insertRow(int row, const QVector<db::Value> &values)
{
    emit rowAboutToBeInserted(row);
    m_rows.insert(row, values);
    m_current = row;
    emit rowInserted(row);
}

void RowWindow::removeCurrentRow()
{
    const int removed = m_current;
    emit rowAboutToBeRemoved(removed);
    m_rows.remove(removed);
    emit rowRemoved(removed);
    if (removed >= m_rows.size() && !allFetched())
        fetchMore(m_batch);
    if (m_rows.isEmpty() && !m_atStart) {
        // the only row held after a jump: the rows before it are now the list's last ones
        showLastRows();
        return;
    }
    m_current = m_rows.isEmpty() ? NotFound : qMin(removed, int(m_rows.size()) - 1);
}

} // namespace dataset
