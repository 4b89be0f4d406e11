#pragma once

#include <QString>
#include <QStringList>

namespace db
{

// A statement whose named parameters (":ANNO") have been turned into positional markers.
struct PositionalSql {
    QString sql;
    QStringList names; // upper-case name of each marker, in order; empty for a plain "?"
};

// Replaces every ":NAME" outside string literals, quoted identifiers and comments by "?".
PositionalSql toPositional(const QString &sql);

} // namespace db
