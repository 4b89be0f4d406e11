#include "SqlParts.h"

#include <QRegularExpression>
#include <QStringList>

namespace dataset
{

namespace
{

// Positions of top-level keywords, skipping literals, comments and parentheses.
int findTopLevel(const QString &sql, const QString &keyword, int from = 0)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const QStringList words = keyword.split(QLatin1Char(' '));
    int depth = 0;
    for (int i = from; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = sql.indexOf(c, i + 1);
            i = end < 0 ? sql.size() : end;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (depth == 0 && (i == 0 || !sql[i - 1].isLetterOrNumber()) &&
                   sql.mid(i, words.first().size()).compare(words.first(), Qt::CaseInsensitive) ==
                       0) {
            int j = i + words.first().size();
            bool all = true;
            for (int w = 1; w < words.size() && all; ++w) {
                while (j < sql.size() && sql[j].isSpace())
                    ++j;
                all = sql.mid(j, words[w].size()).compare(words[w], Qt::CaseInsensitive) == 0;
                j += words[w].size();
            }
            if (all &&
                (j >= sql.size() || !(sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_'))))
                return i;
        }
    }
    return -1;
}

} // namespace

bool isPlainIdentifier(const QString &name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Z][A-Z0-9_$]{0,62}$"));
    return identifier.match(name).hasMatch();
}

SqlParts SqlParts::parse(const QString &sql)
{
    SqlParts p;
    QString text = sql.trimmed();
    const int forUpdate = findTopLevel(text, QStringLiteral("FOR UPDATE"));
    if (forUpdate >= 0)
        text = text.left(forUpdate).trimmed(); // rows are written by key, never through the cursor
    const int orderBy = findTopLevel(text, QStringLiteral("ORDER BY"));
    if (orderBy >= 0) {
        p.orderBy =
            text.mid(orderBy).section(QRegularExpression(QStringLiteral("\\s+")), 2).trimmed();
        text = text.left(orderBy).trimmed();
    }
    const int where = findTopLevel(text, QStringLiteral("WHERE"));
    if (where >= 0) {
        p.where = text.mid(where + 5).trimmed();
        text = text.left(where).trimmed();
    }
    p.selectFrom = text;
    const int from = findTopLevel(text, QStringLiteral("FROM"));
    if (from >= 0) {
        const QStringList words =
            text.mid(from + 4).trimmed().split(QRegularExpression(QStringLiteral("[\\s,]+")));
        p.table = words.value(0).toUpper();
        const QString next = words.value(1).toUpper();
        static const QStringList notAliases{QStringLiteral("JOIN"),  QStringLiteral("LEFT"),
                                            QStringLiteral("INNER"), QStringLiteral("RIGHT"),
                                            QStringLiteral("FULL"),  QStringLiteral("AS")};
        if (!next.isEmpty() && !notAliases.contains(next) && !next.contains(QLatin1Char('(')))
            p.alias = next;
        else if (next == QLatin1String("AS"))
            p.alias = words.value(2).toUpper();
    }
    return p;
}

QString SqlParts::qualified(const QString &column) const
{
    const QString quoted = QLatin1Char('"') + column + QLatin1Char('"');
    return (alias.isEmpty() ? table : alias) + QLatin1Char('.') + quoted;
}

QString SqlParts::compose(const QStringList &conditions, const QString &ordering) const
{
    // written in one piece: the select list alone may be a few hundred characters
    const QString &order = ordering.isEmpty() ? orderBy : ordering;
    qsizetype length = selectFrom.size() + where.size() + order.size() + 32;
    for (const QString &c : conditions)
        length += c.size() + 7;
    QString sql;
    sql.reserve(length);
    sql += selectFrom;
    const char *joiner = "\nWHERE (";
    const auto condition = [&](const QString &c) {
        sql += QLatin1String(joiner);
        sql += c;
        sql += QLatin1Char(')');
        joiner = " AND (";
    };
    if (!where.isEmpty())
        condition(where);
    for (const QString &c : conditions)
        condition(c);
    if (!order.isEmpty()) {
        sql += QLatin1String("\nORDER BY ");
        sql += order;
    }
    return sql;
}

} // namespace dataset
