#pragma once

#include <QString>
#include <QVariant>

namespace report
{

// How a memo prints numbers. Italian: comma for decimals, dot for thousands.
struct NumberFormat {
    enum class Kind { Text, NoDecimals, Thousands2, Plain2, Mask };
    Kind kind = Kind::Text;
    QString mask; // for Kind::Mask, e.g. "€ ###,###,##0.00"

    // Numbers in this format; anything else (texts, empty values) as text.
    QString apply(const QVariant &value) const;
    static NumberFormat fromName(const QString &name); // "text", "0", "#,##0.00", "0.00" or a mask
};

// The number a report value stands for; false for texts, dates and empty values.
bool numericValue(const QVariant &value, double *number);

// A number with `decimals` decimals, rounded half away from zero, optionally grouped by thousands.
QString formatItalian(double value, int decimals, bool thousands);

} // namespace report
