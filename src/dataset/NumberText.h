#pragma once

#include "Value.h"

#include <QString>

namespace dataset
{

struct Column;

// How numbers are typed in the program: whole numbers (codes, years, counters) as digits only;
// amounts and rates as digits with one decimal comma, a point standing for the comma.
enum class NumberKind { NotANumber, Whole, Decimal, Amount };

NumberKind numberKind(const Column &column);

// Turns every point into the decimal comma; the text typed by the user otherwise stays.
QString withDecimalComma(const QString &text);

// Whether `text` can still become a number of that kind as the user goes on typing (an empty
// text, a lone sign or a trailing comma included).
bool isNumberInProgress(NumberKind kind, const QString &text);

// The value a complete text stands for in the column: a whole number that fits the column's
// type, an amount of at most 14 integer digits and 4 decimals, a finite rate. For decimals and
// amounts a text with a comma may group thousands with points ("1.234,5"). False when the text
// cannot be read, with the reason in Italian.
bool readNumber(const Column &column, const QString &text, db::Value *value,
                QString *reason = nullptr);

// The value a text typed into a field or a cell of the column stands for: the text itself for a
// text column; for numbers and dates (as `readDate` reads them) an empty text is null. False
// when it cannot be read.
bool readTypedText(const Column &column, const QString &text, db::Value *value);
// What a text that cannot be read in the field `caption` is told with.
QString unreadableTextMessage(const QString &text, const QString &caption);

// The text a field shows for a number while it can be edited: no grouping, decimal comma.
QString numberEditText(const db::Value &value);

} // namespace dataset
