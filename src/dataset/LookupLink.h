#pragma once

#include "Value.h"

#include <QPointer>
#include <QString>

namespace dataset
{

class ColumnSet;
class Dataset;
class RowQuery;
class RowWindow;

// A look-up's tie to its source: the source's column that holds the key of the look-up's row.
// The look-up stands on that row (key seeking), and a row chosen in it while the source is
// edited writes its key back into the source (while the source searches, the key becomes the
// column's criterion).
class LookupLink
{
public:
    static constexpr int NotFound = -1;

    void set(Dataset *source, const QString &sourceColumn, const QString &keyColumn);
    Dataset *source() const { return m_source; }
    const QString &sourceColumn() const { return m_sourceColumn; }
    // The look-up's column matched against the source's: the one named, or the first key.
    QString keyColumn(const ColumnSet &columns) const;

    bool isSeeking() const { return m_seeking; }
    void setSeeking(bool on) { m_seeking = on; }
    void setNeverFollows(bool never) { m_neverFollows = never; }
    // A move now being made follows the source: it is nobody's choice, and writes nothing back.
    bool isFollowing() const { return m_following; }
    void setFollowing(bool following) { m_following = following; }

    // The row of the window holding the source's key, NotFound for none. One not held is read
    // by key, with `rowsAfter` more (-1: the rest of a screen); `current` when the look-up has
    // no key column to match.
    int sourceKeyRow(RowWindow &window, const RowQuery &query, const ColumnSet &columns,
                     int rowsAfter) const;
    // Stands on the source's row: only that row is read when it is not held, the rows after it
    // wait until somebody looks at them. True when the look-up now stands on another row.
    bool follow(RowWindow &window, const RowQuery &query, const ColumnSet &columns) const;
    // Reads the rows again from the top of the list, standing on the source's row (a screen from
    // it) while seeking; otherwise a look-up that never follows keeps its row when still held.
    // True when the look-up now stands on another row.
    bool reread(RowWindow &window, const RowQuery &query, const ColumnSet &columns) const;
    // The key of the window's current row into the source being edited; into the source
    // searching only for a row chosen (`choice`).
    void writeKeyToSource(const RowWindow &window, const ColumnSet &columns, bool choice);

private:
    QPointer<Dataset> m_source;
    QString m_sourceColumn;
    QString m_keyColumn;
    bool m_seeking = true;
    bool m_neverFollows = false;
    bool m_following = false;
};

} // namespace dataset
