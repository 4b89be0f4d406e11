#include "Money.h"

#include <iterator>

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
    // Ties go to the even unit: 2.5 becomes 2 and 3.5 becomes 4.
    const double scaled = std::nearbyint(value * double(Scale));
    std::fesetround(previous);
    return Money(qint64(scaled));
}

bool Money::parse(const QString &text, Money *result)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // A comma makes every dot a grouping mark: 1.234,5678 becomes 1234.5678. Without one, a dot is
    // the decimal separator.
    if (t.contains(QLatin1Char(','))) {
        t.remove(QLatin1Char('.'));
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    static const QRegularExpression form(QStringLiteral("^([+-]?)(\\d+)(?:\\.(\\d{0,4}))?$"));
    const QRegularExpressionMatch m = form.match(t);
    // Fourteen whole digits times 10000 stay below 10^18, within qint64; more could overflow.
    if (!m.hasMatch() || m.captured(2).size() > 14)
        return false;
    qint64 units = m.captured(2).toLongLong() * Scale;
    // Padding gives the digits their place value: the 5 of 1234,5 becomes 5000, for 12345000
    // units.
    const QString decimals = m.captured(3).leftJustified(4, QLatin1Char('0'));
    units += decimals.toLongLong();
    if (m.captured(1) == QLatin1String("-"))
        units = -units;
    *result = Money(units);
    return true;
}

QString Money::toString(int decimals) const
{
    // every decimal asked for kept, zeros included, and no points for thousands
    return toText(decimals, decimals, false);
}

QString Money::toText(int minDecimals, int maxDecimals, bool grouped) const
{
    // written from the last digit backwards into one buffer: grids write every amount they show
    maxDecimals = qBound(0, maxDecimals, 4);
    minDecimals = qBound(0, minDecimals, maxDecimals);
    quint64 divisor = 1;
    for (int i = maxDecimals; i < 4; ++i)
        divisor *= 10;
    quint64 unit = 1;
    for (int i = 0; i < maxDecimals; ++i)
        unit *= 10;
    // half away from zero when dropping digits
    const quint64 units = m_units < 0 ? 0 - quint64(m_units) : quint64(m_units);
    const quint64 magnitude = units / divisor + (units % divisor >= divisor / 2 && divisor > 1);
    quint64 whole = magnitude / unit;
    quint64 fraction = magnitude % unit;
    int decimals = maxDecimals; // the zeros at the end beyond the least asked for go
    while (decimals > minDecimals && fraction % 10 == 0) {
        fraction /= 10;
        --decimals;
    }
    char16_t text[48];
    int at = int(std::size(text));
    if (decimals > 0) {
        for (int i = 0; i < decimals; ++i, fraction /= 10)
            text[--at] = char16_t(u'0' + fraction % 10);
        text[--at] = u',';
    }
    int digits = 0;
    do {
        if (grouped && digits > 0 && digits % 3 == 0)
            text[--at] = u'.';
        text[--at] = char16_t(u'0' + whole % 10);
        whole /= 10;
        ++digits;
    } while (whole > 0);
    if (m_units < 0 && magnitude != 0)
        text[--at] = u'-';
    return QString(reinterpret_cast<const QChar *>(text + at), qsizetype(std::size(text)) - at);
}

} // namespace db
