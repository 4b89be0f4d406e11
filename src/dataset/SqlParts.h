#pragma once

#include <QString>

namespace dataset
{

// A SELECT cut at its top-level clauses, so that filters and an ordering can be added.
struct SqlParts {
    QString selectFrom; // "SELECT ... FROM ..." up to the WHERE
    QString where;      // the condition without the keyword, or empty
    QString orderBy;    // the ordering without the keywords, or empty
    QString table;      // the first table of the FROM: the one rows are written to
    QString alias;      // its alias in the statement, or empty

    static SqlParts parse(const QString &sql);

    // Name by which a column of the table is referred to in the statement.
    QString qualified(const QString &column) const;
    // The whole statement with further conditions (ANDed) and an ordering.
    QString compose(const QStringList &conditions, const QString &ordering) const;
};

// True for a plain upper-case identifier that can be put into SQL text as is.
bool isPlainIdentifier(const QString &name);

} // namespace dataset
