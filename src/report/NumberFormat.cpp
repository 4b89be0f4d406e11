#include "NumberFormat.h"

#include "Money.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace report
{

namespace
{

bool numeric(const QVariant &v, double *number, qint64 *moneyUnits, bool *isMoney)
{
    *isMoney = v.metaType() == QMetaType::fromType<db::Money>();
    if (*isMoney)
        *moneyUnits = v.value<db::Money>().units();
    return numericValue(v, number);
}

QString group(const QString &digits)
{
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char('.');
        out += digits[i];
    }
    return out;
}

// Exact rounding of an amount in ten-thousandths to `decimals` places, half away from zero.
QString formatUnits(qint64 units, int decimals, bool thousands)
{
    qint64 divisor = 1;
    for (int i = decimals; i < 4; ++i)
        divisor *= 10;
    const bool negative = units < 0;
    qint64 magnitude = negative ? -units : units;
    magnitude = (magnitude + divisor / 2) / divisor;
    qint64 scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    QString whole = QString::number(magnitude / scale);
    if (thousands)
        whole = group(whole);
    QString text = whole;
    if (decimals > 0)
        text += QLatin1Char(',') +
                QString::number(magnitude % scale).rightJustified(decimals, QLatin1Char('0'));
    if (negative && magnitude != 0)
        text.prepend(QLatin1Char('-'));
    return text;
}

} // namespace

bool numericValue(const QVariant &v, double *number)
{
    if (v.metaType() == QMetaType::fromType<db::Money>()) {
        *number = v.value<db::Money>().toDouble();
        return true;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        *number = v.toDouble();
        return true;
    default:
        return false;
    }
}

QString formatItalian(double value, int decimals, bool thousands)
{
    if (!std::isfinite(value))
        return QString();
    const double scaled = std::round(std::fabs(value) * std::pow(10.0, 4));
    const qint64 units = qint64(scaled) * (value < 0 ? -1 : 1);
    return formatUnits(units, decimals, thousands);
}

QString NumberFormat::apply(const QVariant &value) const
{
    double number = 0;
    qint64 units = 0;
    bool isMoney = false;
    if (!value.isValid() || value.isNull())
        return QString();
    const bool isNumber = numeric(value, &number, &units, &isMoney);
    if (kind == Kind::Text || !isNumber) {
        if (isMoney)
            return value.value<db::Money>().toString(2);
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
        if (value.typeId() == QMetaType::Double) {
            QLocale italian(QLocale::Italian, QLocale::Italy);
            italian.setNumberOptions(QLocale::OmitGroupSeparator);
            return italian.toString(value.toDouble(), 'g', 15);
        }
        return value.toString();
    }
    if (!isMoney)
        units = qint64(std::round(number * 10000.0));
    switch (kind) {
    case Kind::NoDecimals:
        return formatUnits(units, 0, false);
    case Kind::Thousands2:
        return formatUnits(units, 2, true);
    case Kind::Plain2:
        return formatUnits(units, 2, false);
    case Kind::Mask: {
        const int first = mask.indexOf(QRegularExpression(QStringLiteral("[#0]")));
        const QString prefix = first < 0 ? QString() : mask.left(first);
        const int point = mask.lastIndexOf(QLatin1Char('.'));
        const int decimals = point < 0 ? 0 : int(mask.size() - point - 1);
        return prefix + formatUnits(units, qMin(decimals, 4), mask.contains(QLatin1Char(',')));
    }
    default:
        return value.toString();
    }
}

NumberFormat NumberFormat::fromName(const QString &name)
{
    NumberFormat f;
    if (name.isEmpty() || name == QLatin1String("text"))
        f.kind = Kind::Text;
    else if (name == QLatin1String("0"))
        f.kind = Kind::NoDecimals;
    else if (name == QLatin1String("#,##0.00"))
        f.kind = Kind::Thousands2;
    else if (name == QLatin1String("0.00"))
        f.kind = Kind::Plain2;
    else {
        f.kind = Kind::Mask;
        f.mask = name;
    }
    return f;
}

} // namespace report
