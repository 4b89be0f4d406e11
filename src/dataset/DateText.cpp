/*
 * Reads dates typed by hand and writes them back as dd/MM/yyyy. readDate tries three patterns in
 * turn and returns an invalid QDate when none fits; readDatePeriod first tries a lone year, then a
 * month with its year, and leaves the rest to readDate.
 */
#include "DateText.h"

#include <QRegularExpression>

namespace dataset
{

namespace
{

int fullYear(const QString &digits, const QDate &today)
{
    if (digits.isEmpty())
        return today.year();
    const int year = digits.toInt();
    if (digits.size() != 2)
        return year;
    // With today in 2026 the limit is 2046: "46" gives 2046 and "47" gives 1947.
    return 2000 + year <= today.year() + 20 ? 2000 + year : 1900 + year;
}

QDate dayMonthYear(const QString &day, const QString &month, const QString &year,
                   const QDate &today)
{
    // The separated pattern accepts a year of any length, so "1/1/202" is turned down here.
    if (!year.isEmpty() && year.size() != 2 && year.size() != 4)
        return QDate();
    const int y = fullYear(year, today);
    if (y < 1900)
        return QDate(); // "01/01/0026" is a slip of the finger, not a date of this archive
    // QDate checks the month's length and leap years; an impossible date stays invalid
    return QDate(y, month.toInt(), day.toInt());
}

} // namespace

QDate readDate(const QString &text, const QDate &today)
{
    const QString t = text.trimmed();

    static const QRegularExpression separated(
        QStringLiteral("^(\\d{1,2})\\s*[/.\\- ]\\s*(\\d{1,2})(?:\\s*[/.\\- ]\\s*(\\d+))?$"));
    QRegularExpressionMatch m = separated.match(t);
    if (m.hasMatch())
        return dayMonthYear(m.captured(1), m.captured(2), m.captured(3), today);

    // For eight digits the two-digit year fails at the end anchor and the four-digit one is taken.
    static const QRegularExpression together(QStringLiteral("^(\\d{2})(\\d{2})(\\d{2}|\\d{4})?$"));
    m = together.match(t);
    if (m.hasMatch())
        return dayMonthYear(m.captured(1), m.captured(2), m.captured(3), today);

    static const QRegularExpression yearFirst(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    m = yearFirst.match(t);
    if (m.hasMatch() && m.captured(1).toInt() >= 1900)
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());

    return QDate();
}

DatePeriod readDatePeriod(const QString &text, const QDate &today)
{
    const QString t = text.trimmed();
    // four digits are a year before they are a day and a month run together
    static const QRegularExpression year(QStringLiteral("^(\\d{4})$"));
    const QRegularExpressionMatch y = year.match(t);
    // "2012" is the whole year, not 20 December; "0101" is below 1900 and reaches readDate as 1
    // January.
    if (y.hasMatch() && y.captured(1).toInt() >= 1900) {
        const QDate first(y.captured(1).toInt(), 1, 1);
        return {first, first.addYears(1)};
    }
    static const QRegularExpression month(
        QStringLiteral("^(\\d{1,2})\\s*[/.\\- ]\\s*(\\d{4})$"));
    const QRegularExpressionMatch m = month.match(t);
    if (m.hasMatch() && m.captured(2).toInt() >= 1900) {
        // A month such as 13 gives an invalid date, and addMonths keeps it invalid, so the whole
        // period is.
        const QDate first(m.captured(2).toInt(), m.captured(1).toInt(), 1);
        return {first, first.addMonths(1)};
    }
    const QDate day = readDate(t, today);
    return {day, day.addDays(1)};
}

QString dateText(const QDate &date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace dataset
