#pragma once

#include <QDate>
#include <QString>

namespace dataset
{

// The date a text typed by the user stands for. Day, month and year in this order, separated by
// '/', '.', '-' or spaces ("1/1/26", "01.01.2026") or run together ("0101", "010126",
// "01012026"); a year of two digits is the nearest one up to twenty years after `today`'s
// ("26" 2026, "99" 1999), a missing year the one of `today`. A
// date written year first with dashes ("2026-01-31") is read as well. Invalid for anything
// else and for a date that does not exist ("31/02/2026").
QDate readDate(const QString &text, const QDate &today = QDate::currentDate());

// The days a date typed whole or in part names, from `first` up to `end` (not included): one
// day, a month ("03/2026") or a year ("2026"). Invalid when the text names none of them.
struct DatePeriod {
    QDate first;
    QDate end;
    bool isValid() const { return first.isValid(); }
};
DatePeriod readDatePeriod(const QString &text, const QDate &today = QDate::currentDate());

// How the program writes a date: 31/01/2026.
QString dateText(const QDate &date);

} // namespace dataset
