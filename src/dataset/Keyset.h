#pragma once

#include "Value.h"

#include <QMap>
#include <QString>
#include <QVector>
#include <optional>

namespace dataset
{

// One term of an ordering: an expression of the statement, the result column that holds its
// value, and its direction. The server puts nulls first ascending and last descending.
struct SortTerm {
    QString expression;
    int column = -1;
    bool descending = false;
};

// A condition with the parameter values it binds.
struct KeysetPart {
    QString condition;
    QMap<QString, db::Value> parameters;
};

// The ORDER BY text of the terms, or of their reverse.
QString keysetOrdering(const QVector<SortTerm> &terms, bool reversed);

// The rows that come after a row (whose term values are `boundary`) in the terms' order, or
// before it when `backward`, as conditions to read one after the other, each in the same
// order (reversed when backward). Every part starts with a bound an index on the first term
// can seek to, so that reading from any row costs the same as reading from the first.
QVector<KeysetPart> keysetRowsAfter(const QVector<SortTerm> &terms,
                                    const QVector<db::Value> &boundary, bool backward);
// True when those parts are none: no row can come after the boundary (a descending ordering
// past its last values, or no ordering at all). Tells without building them.
bool nothingComesAfter(const QVector<SortTerm> &terms, const QVector<db::Value> &boundary,
                       bool backward);

// Where `value` stands between the values `low` and `high` of one column, from 0 to 1, as if the
// values were spread evenly: numbers and dates by their size, texts by their first characters
// after the part they share. nullopt when they cannot be placed (no bounds, other kinds).
std::optional<double> interpolatedPosition(const db::Value &low, const db::Value &high,
                                           const db::Value &value);
// The value of the same kind standing at `fraction` between `low` and `high`; null when none can
// be made.
db::Value interpolatedValue(const db::Value &low, const db::Value &high, double fraction);

} // namespace dataset
