#pragma once

#include <QString>
#include <QVariant>

namespace report
{

// How a memo prints numbers. Italian: comma for decimals, dot for thousands.
struct NumberFormat {
    // UpTo4: a quantity, "0,333", "1,5", "24"; Price: a unit price, two decimals and those it
    // has beyond them, "35,216", "1.234,50"
    enum class Kind { Text, NoDecimals, Thousands2, Plain2, UpTo4, Price, Mask };
    Kind kind = Kind::Text;
    QString mask; // for Kind::Mask, e.g. "€ ###,###,##0.00"

    // Numbers in this format; anything else (texts, empty values) as text.
    QString apply(const QVariant &value) const;
    // "text", "0", "#,##0.00", "0.00", "0.####", "#,##0.00##" or a mask
    static NumberFormat fromName(const QString &name);
};

// The number a report value stands for; false for texts, dates and empty values.
bool numericValue(const QVariant &value, double *number);

// A number with `decimals` decimals, rounded half away from zero, optionally grouped by thousands.
QString formatItalian(double value, int decimals, bool thousands);

} // namespace report
