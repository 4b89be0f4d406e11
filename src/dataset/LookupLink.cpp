#include "LookupLink.h"

#include "ColumnSet.h"
#include "Dataset.h"
#include "RowQuery.h"
#include "RowWindow.h"

namespace dataset
{

void LookupLink::set(Dataset *source, const QString &sourceColumn, const QString &keyColumn)
{
    m_source = source;
    m_sourceColumn = sourceColumn.section(QLatin1Char('.'), -1).toUpper();
    m_keyColumn = keyColumn.section(QLatin1Char('.'), -1).toUpper();
}

QString LookupLink::keyColumn(const ColumnSet &columns) const
{
    return m_keyColumn.isEmpty() ? columns.keys().value(0) : m_keyColumn;
}

int LookupLink::sourceKeyRow(RowWindow &window, const RowQuery &query, const ColumnSet &columns,
                             int rowsAfter) const
{
    const QString key = keyColumn(columns);
    const int index = columns.indexOf(key);
    if (index < 0)
        return window.current();
    const db::Value wanted = m_source->value(m_sourceColumn);
    if (wanted.isNull())
        return NotFound;
    const auto matches = [&](const QVector<db::Value> &r) {
        return r[index] == wanted || r[index].toString() == wanted.toString();
    };
    for (int r = 0; r < window.size(); ++r)
        if (matches(window.row(r)))
            return r;
    if (window.allFetched() && window.atStart())
        return NotFound;
    // not among the rows held: the window moves to the row, sought by its key, instead of
    // reading the list down to it
    if (query.hasTerms() && columns.keys().size() == 1 && columns.keys().first() == key) {
        QVector<db::Value> probe(columns.count());
        probe[index] = wanted;
        const std::optional<QVector<db::Value>> found = query.rereadRow(probe);
        if (!found)
            return NotFound;
        window.showFrom(*found, rowsAfter);
        return window.current();
    }
    return window.findRow(matches);
}

namespace
{
QVector<db::Value> currentKey(const RowWindow &window, const ColumnSet &columns)
{
    const QVector<db::Value> *row = window.currentRow();
    return row ? columns.keyOf(*row) : QVector<db::Value>();
}
} // namespace

bool LookupLink::follow(RowWindow &window, const RowQuery &query, const ColumnSet &columns) const
{
    const QVector<db::Value> before = currentKey(window, columns);
    const int row = sourceKeyRow(window, query, columns, 0);
    const QVector<db::Value> after =
        row >= 0 ? columns.keyOf(window.row(row)) : QVector<db::Value>();
    if (row == window.current() && after == before)
        return false;
    window.setCurrent(row);
    return true;
}

bool LookupLink::reread(RowWindow &window, const RowQuery &query, const ColumnSet &columns) const
{
    const QVector<db::Value> before = currentKey(window, columns);
    window.reread();
    // a drop-down shows the list from its top when the row stands near it
    window.fillTo(2 * window.batch());
    if (m_seeking) {
        window.setCurrent(sourceKeyRow(window, query, columns, -1));
    } else {
        // a look-up that only gives criteria keeps its row when that one is still held; one that
        // will follow again stands on none, not on a row its source has left
        window.setCurrent(NotFound);
        for (int r = 0; r < window.size() && m_neverFollows && !before.isEmpty(); ++r)
            if (columns.keyOf(window.row(r)) == before) {
                window.setCurrent(r);
                break;
            }
    }
    // the same row read again is not a move; another one is the look-up catching up
    return currentKey(window, columns) != before;
}

void LookupLink::writeKeyToSource(const RowWindow &window, const ColumnSet &columns, bool choice)
{
    if (!m_source || m_following || window.current() < 0)
        return;
    const State s = m_source->state();
    // a criterion comes only from a row chosen, never from the look-up reading its list
    if (s != State::Edit && s != State::Insert && !(s == State::Search && choice))
        return;
    const int index = columns.indexOf(keyColumn(columns));
    if (index < 0)
        return;
    m_following = true; // the source's change must not move us again
    m_source->setValue(m_sourceColumn, window.row(window.current())[index]);
    m_following = false;
}

} // namespace dataset
