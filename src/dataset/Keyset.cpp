#include "Keyset.h"

#include <QStringList>

namespace dataset
{

QString keysetOrdering(const QVector<SortTerm> &terms, bool reversed)
{
    QStringList items;
    for (const SortTerm &t : terms)
        items.append(t.descending != reversed ? t.expression + QStringLiteral(" DESC")
                                              : t.expression);
    return items.join(QStringLiteral(", "));
}

namespace
{

class PartBuilder
{
public:
    PartBuilder(const QVector<SortTerm> &terms, const QVector<db::Value> &boundary, bool backward)
        : m_terms(terms), m_boundary(boundary), m_backward(backward)
    {
    }

    QString marker(const db::Value &value)
    {
        const QString name = QStringLiteral("KS_%1").arg(m_part.parameters.size() + 1);
        m_part.parameters.insert(name, value);
        return QLatin1Char(':') + name;
    }

    // Moving through the term's values downwards (nulls last), rather than upwards (nulls
    // first).
    bool downwards(int i) const { return m_terms[i].descending != m_backward; }

    QString equal(int i)
    {
        const QString &e = m_terms[i].expression;
        return m_boundary[i].isNull() ? e + QStringLiteral(" IS NULL")
                                      : e + QStringLiteral(" = ") + marker(m_boundary[i]);
    }

    // Strictly past the boundary on this term alone; empty when nothing can be.
    QString past(int i)
    {
        const QString &e = m_terms[i].expression;
        const db::Value &b = m_boundary[i];
        if (!downwards(i))
            return b.isNull() ? e + QStringLiteral(" IS NOT NULL")
                              : e + QStringLiteral(" > ") + marker(b);
        if (b.isNull())
            return QString();
        return QStringLiteral("(%1 < %2 OR %1 IS NULL)").arg(e, marker(b));
    }

    // Rows tied with the boundary on the terms before `i` and past it on term i.
    QString tiedThenPast(int i)
    {
        const QString last = past(i);
        if (last.isEmpty())
            return QString();
        QStringList all;
        for (int j = 0; j < i; ++j)
            all.append(equal(j));
        all.append(last);
        return all.join(QStringLiteral(" AND "));
    }

    // Every way of coming after the boundary; the first term's own way is `first`.
    QString anyOf(const QString &first)
    {
        QStringList ways;
        if (!first.isEmpty())
            ways.append(first);
        for (int i = 1; i < m_terms.size(); ++i) {
            const QString w = tiedThenPast(i);
            if (!w.isEmpty())
                ways.append(QLatin1Char('(') + w + QLatin1Char(')'));
        }
        return ways.join(QStringLiteral(" OR "));
    }

    QVector<KeysetPart> build()
    {
        QVector<KeysetPart> parts;
        if (m_terms.isEmpty())
            return parts;
        const QString &e = m_terms[0].expression;
        const db::Value &b = m_boundary.value(0);
        if (!downwards(0)) {
            if (b.isNull()) {
                m_part.condition = anyOf(e + QStringLiteral(" IS NOT NULL"));
            } else {
                const QString bound = e + QStringLiteral(" >= ") + marker(b);
                m_part.condition = QStringLiteral("%1 AND (%2)")
                                       .arg(bound, anyOf(e + QStringLiteral(" > ") + marker(b)));
            }
            parts.append(m_part);
        } else if (b.isNull()) {
            const QString ties = anyOf(QString());
            if (!ties.isEmpty()) {
                m_part.condition = QStringLiteral("%1 IS NULL AND (%2)").arg(e, ties);
                parts.append(m_part);
            }
        } else {
            const QString bound = e + QStringLiteral(" <= ") + marker(b);
            m_part.condition = QStringLiteral("%1 AND (%2)")
                                   .arg(bound, anyOf(e + QStringLiteral(" < ") + marker(b)));
            parts.append(m_part);
            parts.append({e + QStringLiteral(" IS NULL"), {}}); // nulls come last this way
        }
        return parts;
    }

private:
    const QVector<SortTerm> &m_terms;
    const QVector<db::Value> &m_boundary;
    bool m_backward;
    KeysetPart m_part;
};

} // namespace

QVector<KeysetPart> keysetRowsAfter(const QVector<SortTerm> &terms,
                                    const QVector<db::Value> &boundary, bool backward)
{
    return PartBuilder(terms, boundary, backward).build();
}

} // namespace dataset
