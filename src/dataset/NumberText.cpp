/*
 * Converts between the text a user types and the value a column stores. numberKind sorts the
 * columns, and that kind picks the check made while typing and the rules readNumber applies to the
 * finished text. readTypedText is the wider entry, covering texts and dates as well, and
 * numberEditText goes the other way, from value to editable text.
 */
#include "NumberText.h"

#include <QDate>

#include "Dataset.h"
#include "DateText.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <ibase.h>
#include <limits>

namespace dataset
{

NumberKind numberKind(const Column &column)
{
    if (!column.isNumeric())
        return NumberKind::NotANumber;
    // Scale is tested before type, so a scaled column is an amount whatever type stores it; a
    // scale of -2 means two decimals.
    if (column.scale < 0)
        return NumberKind::Amount;
    if (column.type == SQL_FLOAT || column.type == SQL_DOUBLE || column.type == SQL_D_FLOAT)
        return NumberKind::Decimal;
    return NumberKind::Whole;
}

QString withDecimalComma(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    return t;
}

// A point does not match, so the text has to go through withDecimalComma first. A minus is allowed
// for decimals and amounts but not for whole numbers.
bool isNumberInProgress(NumberKind kind, const QString &text)
{
    static const QRegularExpression whole(QStringLiteral("^\\d*$"));
    static const QRegularExpression decimal(QStringLiteral("^-?\\d*(,\\d*)?$"));
    switch (kind) {
    case NumberKind::Whole:
        return whole.match(text).hasMatch();
    case NumberKind::Decimal:
    case NumberKind::Amount:
        return decimal.match(text).hasMatch();
    default:
        return true;
    }
}

namespace
{

void limits(const Column &column, qint64 *lowest, qint64 *highest)
{
    switch (column.type) {
    case SQL_SHORT:
        *lowest = std::numeric_limits<qint16>::min();
        *highest = std::numeric_limits<qint16>::max();
        break;
    case SQL_LONG:
        *lowest = std::numeric_limits<qint32>::min();
        *highest = std::numeric_limits<qint32>::max();
        break;
    default:
        *lowest = std::numeric_limits<qint64>::min();
        *highest = std::numeric_limits<qint64>::max();
    }
}

// Returns false so that a caller can tell the reason and fail in one statement; the reason may be
// null.
bool refuse(QString *reason, const QString &why)
{
    if (reason)
        *reason = why;
    return false;
}

} // namespace

bool readNumber(const Column &column, const QString &text, db::Value *value, QString *reason)
{
    // The value is written only on success; after a refusal it holds what it held before.
    const QString t = text.trimmed();
    const NumberKind kind = numberKind(column);
    if (kind == NumberKind::Whole) {
        static const QRegularExpression form(QStringLiteral("^[+-]?\\d+$"));
        if (!form.match(t).hasMatch())
            return refuse(reason, QStringLiteral("serve un numero intero"));
        bool ok = false;
        const qint64 n = t.toLongLong(&ok);
        qint64 lowest = 0, highest = 0;
        limits(column, &lowest, &highest);
        // The form has been checked, so a failed conversion here means more digits than 64 bits
        // hold, and it shares the message of the column's own range, such as -32768 to 32767 for
        // SQL_SHORT.
        if (!ok || n < lowest || n > highest)
            return refuse(reason, QStringLiteral("il numero è troppo grande"));
        *value = db::Value(n);
        return true;
    }
    if (kind == NumberKind::Amount) {
        db::Money m;
        if (!db::Money::parse(t, &m))
            return refuse(reason, QStringLiteral("serve un importo con al massimo 14 cifre intere "
                                                 "e 4 decimali"));
        *value = db::Value(m);
        return true;
    }
    if (kind == NumberKind::Decimal) {
        QString plain = t;
        // Only a comma makes points into grouping: "1.234,5" becomes 1234.5, while "1.234" without
        // a comma stays 1.234.
        if (plain.contains(QLatin1Char(','))) {
            plain.remove(QLatin1Char('.'));
            plain.replace(QLatin1Char(','), QLatin1Char('.'));
        }
        static const QRegularExpression form(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
        bool ok = form.match(plain).hasMatch();
        const double d = ok ? plain.toDouble(&ok) : 0.0;
        if (!ok || !std::isfinite(d) || std::fabs(d) > 1e15)
            return refuse(reason, QStringLiteral("serve un numero"));
        *value = db::Value(d);
        return true;
    }
    return refuse(reason, QStringLiteral("la colonna non è numerica"));
}

bool readTypedText(const Column &column, const QString &text, db::Value *value)
{
    const QString t = text.trimmed();
    // A text column keeps the text untrimmed, and an empty one stays an empty text, not null.
    if (!column.isNumeric() && !column.isDate()) {
        *value = db::Value(text);
        return true;
    }
    if (t.isEmpty()) {
        *value = db::Value();
        return true;
    }
    if (column.isDate()) {
        // Unlike an unreadable number, an unreadable date sets the value to null as well as
        // returning false.
        const QDate d = readDate(t);
        *value = d.isValid() ? db::Value(d) : db::Value();
        return d.isValid();
    }
    return readNumber(column, t, value);
}

QString unreadableTextMessage(const QString &text, const QString &caption)
{
    // Both texts go into one arg call, so a "%2" typed by the user is not taken for the caption's
    // place.
    return QStringLiteral("Il valore \"%1\" non è valido per il campo \"%2\".")
        .arg(text.trimmed(), caption);
}

QString numberEditText(const db::Value &value)
{
    QLocale italian(QLocale::Italian, QLocale::Italy);
    italian.setNumberOptions(QLocale::OmitGroupSeparator);
    switch (value.kind()) {
    case db::Value::Kind::Integer:
        return QString::number(value.toInt());
    case db::Value::Kind::Money: {
        // two decimals at least, four when the amount has them: nothing hidden is lost on edit
        QString text = value.toMoney().toString(4);
        // Stops when two characters follow the comma: "12,5000" is cut to "12,50", while "12,3456"
        // stays whole.
        while (text.endsWith(QLatin1Char('0')) && text.indexOf(QLatin1Char(',')) < text.size() - 3)
            text.chop(1);
        return text;
    }
    case db::Value::Kind::Double:
        return italian.toString(value.toDouble(), 'g', 12);
    default:
        return value.toString();
    }
}

} // namespace dataset
