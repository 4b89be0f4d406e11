#include "SqlParameters.h"

#include <QHash>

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

PositionalSql convert(const QString &sql)
{
    PositionalSql result;
    result.sql.reserve(sql.size());
    const QStringView text(sql);
    int copied = 0; // the text up to here is in the result already
    int i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            i = skipQuoted(sql, i);
        } else if (c == QLatin1Char('-') && text.mid(i, 2) == QLatin1String("--")) {
            const int end = sql.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? sql.size() : end;
        } else if (c == QLatin1Char('/') && text.mid(i, 2) == QLatin1String("/*")) {
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? sql.size() : end + 2;
        } else if (c == QLatin1Char(':') && i + 1 < text.size() && isNameStart(text[i + 1])) {
            int end = i + 1;
            while (end < text.size() && isNamePart(text[end]))
                ++end;
            result.sql += text.mid(copied, i - copied);
            result.sql += QLatin1Char('?');
            result.names.append(text.mid(i + 1, end - i - 1).toString().toUpper());
            i = copied = end;
        } else {
            if (c == QLatin1Char('?'))
                result.names.append(QString());
            ++i;
        }
    }
    result.sql += text.mid(copied);
    return result;
}

} // namespace

PositionalSql toPositional(const QString &sql)
{
    // A program prepares the same few texts over and over (a row by its key, the rows after a
    // row): each is converted once per thread. The texts kept are few; past a bound the store
    // starts again rather than grow with texts made of values.
    constexpr int Kept = 512;
    thread_local QHash<QString, PositionalSql> converted;
    const auto found = converted.constFind(sql);
    if (found != converted.constEnd())
        return *found;
    if (converted.size() >= Kept)
        converted.clear();
    return *converted.insert(sql, convert(sql));
}

} // namespace db
