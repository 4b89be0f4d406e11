#include "Money.h"

#include <QRegularExpression>
#include <cfenv>
#include <cmath>

namespace db
{

Money Money::fromDouble(double value)
{
    // nearbyint follows the current rounding mode, which is round-half-to-even by default.
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double scaled = std::nearbyint(value * double(Scale));
    std::fesetround(previous);
    return Money(qint64(scaled));
}

bool Money::parse(const QString &text, Money *result)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    if (t.contains(QLatin1Char(','))) {
        t.remove(QLatin1Char('.'));
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    static const QRegularExpression form(QStringLiteral("^([+-]?)(\\d+)(?:\\.(\\d{0,4}))?$"));
    const QRegularExpressionMatch m = form.match(t);
    if (!m.hasMatch() || m.captured(2).size() > 14)
        return false;
    qint64 units = m.captured(2).toLongLong() * Scale;
    const QString decimals = m.captured(3).leftJustified(4, QLatin1Char('0'));
    units += decimals.toLongLong();
    if (m.captured(1) == QLatin1String("-"))
        units = -units;
    *result = Money(units);
    return true;
}

QString Money::toString(int decimals) const
{
    decimals = qBound(0, decimals, 4);
    qint64 divisor = 1;
    for (int i = decimals; i < 4; ++i)
        divisor *= 10;
    // Round half away from zero when dropping digits for display.
    qint64 magnitude = m_units < 0 ? -m_units : m_units;
    magnitude = (magnitude + divisor / 2) / divisor;
    qint64 unit = 1;
    for (int i = 0; i < decimals; ++i)
        unit *= 10;
    QString s = QString::number(magnitude / unit);
    if (decimals > 0)
        s += QLatin1Char(',') +
             QString::number(magnitude % unit).rightJustified(decimals, QLatin1Char('0'));
    if (m_units < 0 && magnitude != 0)
        s.prepend(QLatin1Char('-'));
    return s;
}

QString Money::toText(int minDecimals, int maxDecimals, bool grouped) const
{
    maxDecimals = qBound(0, maxDecimals, 4);
    minDecimals = qBound(0, minDecimals, maxDecimals);
    QString text = toString(maxDecimals);
    const int comma = int(text.indexOf(QLatin1Char(',')));
    if (comma >= 0) {
        int end = int(text.size());
        while (end > comma + 1 + minDecimals && text[end - 1] == QLatin1Char('0'))
            --end;
        text.truncate(end == comma + 1 ? comma : end);
    }
    if (grouped) {
        const int start = text.startsWith(QLatin1Char('-')) ? 1 : 0;
        const int whole = comma >= 0 ? comma : int(text.size());
        for (int i = whole - 3; i > start; i -= 3)
            text.insert(i, QLatin1Char('.'));
    }
    return text;
}

} // namespace db
