#pragma once

#include <QString>
#include <QtGlobal>

namespace db
{

// A currency amount with four decimal places, held exactly as ten-thousandths.
class Money
{
public:
    static constexpr qint64 Scale = 10000;

    constexpr Money() = default;
    static constexpr Money fromUnits(qint64 units) { return Money(units); }
    // Rounds to the nearest ten-thousandth, ties to even.
    static Money fromDouble(double value);
    // Accepts "1234,5", "1.234,5678", "-3", and the dot as decimal separator when no comma is
    // present and the text has a single dot followed by up to four digits.
    static bool parse(const QString &text, Money *result);

    constexpr qint64 units() const { return m_units; }
    double toDouble() const { return double(m_units) / Scale; }
    // Plain form with comma and exactly `decimals` digits (0 to 4), no grouping.
    QString toString(int decimals = 4) const;
    // As printed: rounded half away from zero to `maxDecimals`, with at least `minDecimals`
    // (the digits beyond them only where they are not zero: 35,216 and 35,20 for 2 to 4),
    // thousands grouped by points when `grouped`.
    QString toText(int minDecimals, int maxDecimals, bool grouped) const;

    friend constexpr bool operator==(Money a, Money b) { return a.m_units == b.m_units; }
    friend constexpr bool operator!=(Money a, Money b) { return a.m_units != b.m_units; }
    friend constexpr bool operator<(Money a, Money b) { return a.m_units < b.m_units; }
    friend constexpr Money operator+(Money a, Money b) { return Money(a.m_units + b.m_units); }
    friend constexpr Money operator-(Money a, Money b) { return Money(a.m_units - b.m_units); }

private:
    explicit constexpr Money(qint64 units) : m_units(units) {}
    qint64 m_units = 0;
};

} // namespace db
