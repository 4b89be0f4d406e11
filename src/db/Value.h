/*
 * Holds one database value as a variant whose position doubles as its Kind, with converting
 * constructors on the way in and to...() readers on the way out.
 */
#pragma once

#include "Money.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>
#include <variant>

namespace db
{

// One typed value travelling to or from the database. Text is UTF-8 on the wire.
class Value
{
public:
    enum class Kind { Null, Integer, Double, Money, Date, Time, Timestamp, Text, Bytes, Boolean };

    Value() = default;
    Value(int v) : m_data(qint64(v)) {}
    Value(qint64 v) : m_data(v) {}
    Value(double v) : m_data(v) {}
    Value(db::Money v) : m_data(v) {}
    Value(const QDate &v);
    Value(const QTime &v);
    Value(const QDateTime &v);
    Value(const QString &v) : m_data(v) {}
    // Without this overload a string literal would turn into a bool, since the built-in pointer
    // conversion beats the one to QString.
    Value(const char *v) : m_data(QString::fromUtf8(v)) {}
    Value(const QByteArray &v) : m_data(v) {}
    Value(bool v) : m_data(v) {}

    static Value fromVariant(const QVariant &v);

    Kind kind() const { return Kind(m_data.index()); }
    bool isNull() const { return kind() == Kind::Null; }

    qint64 toInt() const;
    double toDouble() const;
    db::Money toMoney() const;
    QDate toDate() const;
    QTime toTime() const;
    QDateTime toDateTime() const;
    QString toString() const;
    QByteArray toBytes() const;
    bool toBool() const;
    QVariant toVariant() const;

    // Kind and content must both match: Integer 1 differs from Double 1.0. Two Nulls are equal,
    // unlike in SQL.
    friend bool operator==(const Value &a, const Value &b) { return a.m_data == b.m_data; }
    friend bool operator!=(const Value &a, const Value &b) { return !(a == b); }

private:
    // The order must follow Kind entry by entry, because kind() casts the index: QDate is at index
    // 4, as Kind::Date is. std::monostate stays first so that a default Value is Null.
    std::variant<std::monostate, qint64, double, db::Money, QDate, QTime, QDateTime, QString,
                 QByteArray, bool>
        m_data;
};

} // namespace db

// The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(db::Money)
