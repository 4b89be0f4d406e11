/*
 * Converts between the one alternative a Value holds, QVariant and plain C++ types. Values come in
 * through the constructors or fromVariant, and the readers choose their conversion by the
 * alternative held, without changing it. A kind that a reader has no rule for gives that reader's
 * neutral result, such as 0, an invalid date or a default Money. Text is written the Italian way:
 * decimal comma, day before month, S and N for booleans.
 */
#include "Value.h"

namespace db
{

namespace
{
// Merges several lambdas into one visitor for std::visit. A lambda for the exact type wins over
// the `const auto &` one, which catches only the alternatives not named before it.
template <class... F> struct Overload : F... {
    using F::operator()...;
};
template <class... F> Overload(F...) -> Overload<F...>;
} // namespace

// An invalid date leaves m_data at std::monostate, so it becomes Null and not a Date with nothing
// in it. The QTime and QDateTime constructors keep the same rule.
Value::Value(const QDate &v)
{
    if (v.isValid())
        m_data = v;
}

Value::Value(const QTime &v)
{
    if (v.isValid())
        m_data = v;
}

Value::Value(const QDateTime &v)
{
    if (v.isValid())
        m_data = v;
}

// Integer types widen to qint64 and Float to double. Dates and times pass through the checking
// constructors, so an invalid one comes out Null.
Value Value::fromVariant(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return Value();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
        return Value(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return Value(v.toDouble());
    case QMetaType::QDate:
        return Value(v.toDate());
    case QMetaType::QTime:
        return Value(v.toTime());
    case QMetaType::QDateTime:
        return Value(v.toDateTime());
    case QMetaType::QByteArray:
        return Value(v.toByteArray());
    case QMetaType::Bool:
        return Value(v.toBool());
    default:
        break;
    }
    // Money has no fixed QMetaType case, so it is tested after the switch. The type must match
    // exactly: a variant merely convertible to Money goes on as text.
    if (v.canConvert<db::Money>() && v.metaType() == QMetaType::fromType<db::Money>())
        return Value(v.value<db::Money>());
    return Value(v.toString());
}

qint64 Value::toInt() const
{
    // A double is rounded half away from zero: 2.5 gives 3 and -2.5 gives -3. Money instead loses
    // its fraction, and text that is not a whole number, such as "12,5", gives 0.
    return std::visit(Overload{[](qint64 v) { return v; },
                               [](double v) { return qint64(v < 0 ? v - 0.5 : v + 0.5); },
                               [](db::Money v) { return qint64(v.units() / Money::Scale); },
                               [](const QString &v) { return v.trimmed().toLongLong(); },
                               [](bool v) { return qint64(v); },
                               [](const auto &) { return qint64(0); }},
                      m_data);
}

double Value::toDouble() const
{
    return std::visit(Overload{[](qint64 v) { return double(v); }, [](double v) { return v; },
                               [](db::Money v) { return v.toDouble(); },
                               [](const QString &v) {
                                   QString t = v.trimmed();
                                   // Accepts the decimal comma that toString writes: " 12,5 " is
                                   // trimmed, becomes "12.5" and reads as 12.5.
                                   t.replace(QLatin1Char(','), QLatin1Char('.'));
                                   return t.toDouble();
                               },
                               [](const auto &) { return 0.0; }},
                      m_data);
}

db::Money Value::toMoney() const
{
    return std::visit(Overload{[](qint64 v) { return Money::fromUnits(v * Money::Scale); },
                               [](double v) { return Money::fromDouble(v); },
                               [](db::Money v) { return v; },
                               [](const QString &v) {
                                   Money m;
                                   Money::parse(v, &m);
                                   return m;
                               },
                               [](const auto &) { return Money(); }},
                      m_data);
}

QDate Value::toDate() const
{
    if (auto d = std::get_if<QDate>(&m_data))
        return *d;
    if (auto dt = std::get_if<QDateTime>(&m_data))
        return dt->date();
    // Text is read only in ISO form, as 2024-03-05. The dd/MM/yyyy text that toString makes gives
    // an invalid date here.
    if (auto s = std::get_if<QString>(&m_data))
        return QDate::fromString(*s, Qt::ISODate);
    return QDate();
}

QTime Value::toTime() const
{
    if (auto t = std::get_if<QTime>(&m_data))
        return *t;
    if (auto dt = std::get_if<QDateTime>(&m_data))
        return dt->time();
    return QTime();
}

QDateTime Value::toDateTime() const
{
    if (auto dt = std::get_if<QDateTime>(&m_data))
        return *dt;
    // A date alone counts as the midnight that opens it.
    if (auto d = std::get_if<QDate>(&m_data))
        return QDateTime(*d, QTime(0, 0));
    return QDateTime();
}

QString Value::toString() const
{
    return std::visit(
        Overload{
            [](std::monostate) { return QString(); }, [](qint64 v) { return QString::number(v); },
            [](double v) {
                // Fifteen significant digits hide binary noise: 0.1 + 0.2 gives "0,3" and not a
                // long tail of digits.
                return QString::number(v, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
            },
            [](db::Money v) { return v.toString(); },
            [](const QDate &v) { return v.toString(QStringLiteral("dd/MM/yyyy")); },
            [](const QTime &v) { return v.toString(QStringLiteral("HH:mm:ss")); },
            [](const QDateTime &v) { return v.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")); },
            [](const QString &v) { return v; },
            [](const QByteArray &v) { return QString::fromUtf8(v); },
            [](bool v) { return v ? QStringLiteral("S") : QStringLiteral("N"); }},
        m_data);
}

QByteArray Value::toBytes() const
{
    if (auto b = std::get_if<QByteArray>(&m_data))
        return *b;
    return toString().toUtf8();
}

bool Value::toBool() const
{
    if (auto b = std::get_if<bool>(&m_data))
        return *b;
    if (auto s = std::get_if<QString>(&m_data))
        return *s == QLatin1String("S");
    // The other kinds go through toInt and its rounding, so 0.4 is false, 0.5 is true and Null is
    // false.
    return toInt() != 0;
}

QVariant Value::toVariant() const
{
    return std::visit(Overload{[](std::monostate) { return QVariant(); },
                               [](db::Money v) { return QVariant::fromValue(v); },
                               [](const auto &v) { return QVariant::fromValue(v); }},
                      m_data);
}

} // namespace db
