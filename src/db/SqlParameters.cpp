/*
 * Rewrites named parameters as question marks in a single pass over the statement. Each step finds
 * the end of one token, then either copies it unchanged or replaces it, so a colon inside a quoted
 * run or comment is never taken for a parameter. For A = :anno AND B = ? the names are ANNO and an
 * empty one.
 */
#include "SqlParameters.h"

namespace db
{

namespace
{

bool isNameStart(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char('_');
}

bool isNamePart(QChar c)
{
    return isNameStart(c) || c.isDigit() || c == QLatin1Char('$');
}

// Index just past a quoted run starting at `i` (which holds the quote), doubled quotes included.
int skipQuoted(const QString &sql, int i)
{
    const QChar quote = sql[i];
    for (++i; i < sql.size(); ++i) {
        if (sql[i] == quote) {
            // A doubled quote stands for one quote inside the text, so both are passed over and
            // the run goes on.
            if (i + 1 < sql.size() && sql[i + 1] == quote)
                ++i;
            else
                return i + 1;
        }
    }
    return i;
}

} // namespace

PositionalSql toPositional(const QString &sql)
{
    PositionalSql result;
    result.sql.reserve(sql.size());
    int i = 0;
    while (i < sql.size()) {
        const QChar c = sql[i];
        int end = i + 1;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            end = skipQuoted(sql, i);
        } else if (c == QLatin1Char('-') && sql.mid(i, 2) == QLatin1String("--")) {
            end = sql.indexOf(QLatin1Char('\n'), i);
            // The line break is left for the next pass; an unclosed comment runs to the end.
            end = end < 0 ? sql.size() : end;
        } else if (c == QLatin1Char('/') && sql.mid(i, 2) == QLatin1String("/*")) {
            end = sql.indexOf(QLatin1String("*/"), i + 2);
            end = end < 0 ? sql.size() : end + 2;
        } else if (c == QLatin1Char(':') && i + 1 < sql.size() && isNameStart(sql[i + 1])) {
            end = i + 1;
            while (end < sql.size() && isNamePart(sql[end]))
                ++end;
            // A name used twice is listed twice, which keeps names and markers in step.
            result.names.append(sql.mid(i + 1, end - i - 1).toUpper());
            result.sql += QLatin1Char('?');
            i = end;
            continue;
        } else if (c == QLatin1Char('?')) {
            // The empty name holds this marker's position; the mark itself is copied below.
            result.names.append(QString());
        }
        result.sql += sql.mid(i, end - i);
        i = end;
    }
    return result;
}

} // namespace db
