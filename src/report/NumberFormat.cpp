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

// Exact rounding of an amount in ten-thousandths, half away from zero.
QString formatUnits(qint64 units, int decimals, bool thousands, int upTo = -1)
{
    return db::Money::fromUnits(units).toText(decimals, upTo < 0 ? decimals : upTo, thousands);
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
            return value.value<db::Money>().toText(2, 2, true);
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
        if (value.typeId() == QMetaType::Double) {
            const double number = value.toDouble();
            if (std::isfinite(number) && std::fabs(number) < 1e14)
                return db::Money::fromDouble(number).toText(0, 4, false);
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
    case Kind::UpTo4:
        return formatUnits(units, 0, false, 4);
    case Kind::Price:
        return formatUnits(units, 2, true, 4);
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
    else if (name == QLatin1String("0.####"))
        f.kind = Kind::UpTo4;
    else if (name == QLatin1String("#,##0.00##"))
        f.kind = Kind::Price;
    else {
        f.kind = Kind::Mask;
        f.mask = name;
    }
    return f;
}

} // namespace report
