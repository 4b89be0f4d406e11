/*
 * Turns a row's position in an ordering into SQL conditions that read on from that row, and
 * estimates positions between two values of a column. The caller orders by the keysetOrdering text
 * and reads the parts of keysetRowsAfter one after the other. Both decide a term's direction by
 * the same test, descending against reversed or backward, so the two must change together. The
 * interpolation half shares no state with this: it maps values to plain numbers and, for
 * interpolatedValue, back again.
 */
#include "Keyset.h"

#include <QDateTime>
#include <QStringList>

namespace dataset
{

// Reversing flips each term: a, b DESC becomes a DESC, b. No terms give an empty text, and the
// words ORDER BY are left to the caller.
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

// Builds the parts for one boundary, which must hold a value for each term. Conditions and
// parameters gather in one part, so a builder serves a single build.
class PartBuilder
{
public:
    PartBuilder(const QVector<SortTerm> &terms, const QVector<db::Value> &boundary, bool backward)
        : m_terms(terms), m_boundary(boundary), m_backward(backward)
    {
    }

    QString marker(const db::Value &value)
    {
        // The number comes from the parameters already held, so a value used twice is bound twice
        // under two names.
        const QString name = QStringLiteral("KS_%1").arg(m_part.parameters.size() + 1);
        m_part.parameters.insert(name, value);
        return QLatin1Char(':') + name;
    }

    // Moving through the term's values downwards (nulls last), rather than upwards (nulls
    // first).
    bool downwards(int i) const { return m_terms[i].descending != m_backward; }

    // A null needs IS NULL, since = with a null is never true in SQL and the tied rows would be
    // lost.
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
        // Nulls come last downwards, so nothing lies past one on this term; the caller drops this
        // way and leaves it to the later terms.
        if (b.isNull())
            return QString();
        // The null test is needed because < is never true for a null, yet nulls still follow the
        // boundary here.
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

    // The parts `build` makes are none: every term goes downwards from a null, where no row
    // can be past it.
    bool none() const
    {
        for (int i = 0; i < m_terms.size(); ++i)
            if (!downwards(i) || !m_boundary.value(i).isNull())
                return false;
        return true;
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
                // For a, b ascending from (5, 7) this gives a >= 5 AND (a > 5 OR (a = 5 AND b >
                // 7)). The bound changes no result, but gives the index one range to seek instead
                // of an OR.
                const QString bound = e + QStringLiteral(" >= ") + marker(b);
                m_part.condition = QStringLiteral("%1 AND (%2)")
                                       .arg(bound, anyOf(e + QStringLiteral(" > ") + marker(b)));
            }
            parts.append(m_part);
        } else if (b.isNull()) {
            // Past a null on the first term only its other nulls remain, told apart by the later
            // terms.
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
            // The <= bound shuts nulls out, so they need a part of their own, read second to keep
            // the order.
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

namespace
{

using Kind = db::Value::Kind;

bool isNumber(const db::Value &v)
{
    return v.kind() == Kind::Integer || v.kind() == Kind::Double || v.kind() == Kind::Money;
}

// A text as a number made of the two characters after the part `low` and `high` share: texts
// that sort later give bigger numbers, as the archive compares them.
constexpr int TextDigits = 2;

// A text that ends early counts as zeros. Between "Bar" and "Bat" two characters are shared, so
// "Bas" becomes 115 * 65536, halfway between the two.
double textNumber(const QString &text, int shared)
{
    double n = 0;
    for (int i = 0; i < TextDigits; ++i)
        n = n * 0x10000 + (shared + i < text.size() ? text[shared + i].unicode() : 0);
    return n;
}

int sharedLength(const QString &a, const QString &b)
{
    int n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n])
        ++n;
    return n;
}

// The position as a plain number, for values of one kind.
std::optional<double> scalar(const db::Value &v, const db::Value &low, const db::Value &high)
{
    if (isNumber(v))
        return v.toDouble();
    switch (v.kind()) {
    case Kind::Date:
        return double(v.toDate().toJulianDay());
    case Kind::Timestamp:
        return double(v.toDateTime().toMSecsSinceEpoch());
    case Kind::Text:
        return textNumber(v.toString(), sharedLength(low.toString(), high.toString()));
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<double> interpolatedPosition(const db::Value &low, const db::Value &high,
                                           const db::Value &value)
{
    if (low.isNull() || high.isNull() || value.isNull())
        return std::nullopt;
    const auto a = scalar(low, low, high), b = scalar(high, low, high),
               x = scalar(value, low, high);
    if (!a || !b || !x)
        return std::nullopt;
    // Equal bounds leave no distance to divide by.
    if (*b == *a)
        return 0.0;
    // Also right when low is the larger, as in a descending column: 5 between 10 and 0 gives 0.5.
    // Values outside the bounds are held to the nearer end.
    return qBound(0.0, (*x - *a) / (*b - *a), 1.0);
}

db::Value interpolatedValue(const db::Value &low, const db::Value &high, double fraction)
{
    const auto a = scalar(low, low, high), b = scalar(high, low, high);
    if (low.isNull() || high.isNull() || !a || !b)
        return db::Value();
    const double x = *a + qBound(0.0, fraction, 1.0) * (*b - *a);
    switch (low.kind()) {
    case Kind::Integer:
        // The cast drops the fraction: halfway between 1 and 4 is 2.
        return db::Value(qint64(x));
    case Kind::Double:
        return db::Value(x);
    case Kind::Money:
        return db::Value(db::Money::fromUnits(qint64(x * 10000)));
    case Kind::Date:
        return db::Value(QDate::fromJulianDay(qint64(x)));
    case Kind::Timestamp:
        return db::Value(QDateTime::fromMSecsSinceEpoch(qint64(x)));
    case Kind::Text: {
        const QString lowText = low.toString();
        QString text = lowText.left(sharedLength(lowText, high.toString()));
        double n = x;
        QString digits;
        // Undoes textNumber, taking the higher character first and leaving the remainder for the
        // second.
        for (int i = 0; i < TextDigits; ++i) {
            const double unit = i == 0 ? double(0x10000) : 1.0;
            const int code = int(n / unit);
            n -= code * unit;
            // a lone surrogate is no character: the nearest one below it stands in
            digits += QChar(char16_t(code >= 0xD800 && code < 0xE000 ? 0xD7FF : code));
        }
        // Zeros stand for characters that were not there, and would otherwise end the text as null
        // characters.
        while (digits.endsWith(QChar(0)))
            digits.chop(1);
        return db::Value(text + digits);
    }
    default:
        return db::Value();
    }
}

QVector<KeysetPart> keysetRowsAfter(const QVector<SortTerm> &terms,
                                    const QVector<db::Value> &boundary, bool backward)
{
    return PartBuilder(terms, boundary, backward).build();
}

bool nothingComesAfter(const QVector<SortTerm> &terms, const QVector<db::Value> &boundary,
                       bool backward)
{
    return PartBuilder(terms, boundary, backward).none();
}

} // namespace dataset
