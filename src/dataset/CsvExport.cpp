#include "CsvExport.h"

#include "Attachment.h"
#include "DbError.h"
#include "Statement.h"
#include "Transaction.h"
#include "Value.h"

#include <QSaveFile>

namespace dataset
{

namespace
{

QString text(const QString &value)
{
    QString t = value;
    if (!t.isEmpty()) {
        const QChar first = t.front();
        if (first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-') ||
            first == QLatin1Char('@') || first == QLatin1Char('\t') || first == QLatin1Char('\r'))
            t.prepend(QLatin1Char('\''));
    }
    const bool quote = t.contains(QLatin1Char(';')) || t.contains(QLatin1Char('"')) ||
                       t.contains(QLatin1Char('\n')) || t.contains(QLatin1Char('\r')) ||
                       t.startsWith(QLatin1Char(' ')) || t.endsWith(QLatin1Char(' '));
    if (!quote)
        return t;
    t.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

// The amount exactly, with two decimals at least and the further ones it has.
QString money(const db::Money &m)
{
    QString t = m.toString(4);
    while (t.endsWith(QLatin1Char('0')) && t.indexOf(QLatin1Char(',')) < t.size() - 3)
        t.chop(1);
    return t;
}

QString number(double d)
{
    QString t = QString::number(d, 'g', 15);
    if (t.contains(QLatin1Char('e'))) // spreadsheets read plain digits better than exponents
        t = QString::number(d, 'f', 6);
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    return t;
}

} // namespace

QString CsvExport::field(const db::Value &v)
{
    switch (v.kind()) {
    case db::Value::Kind::Null:
        return QString();
    case db::Value::Kind::Integer:
        return QString::number(v.toInt());
    case db::Value::Kind::Double:
        return number(v.toDouble());
    case db::Value::Kind::Money:
        return money(v.toMoney());
    case db::Value::Kind::Date:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case db::Value::Kind::Time:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case db::Value::Kind::Timestamp:
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    case db::Value::Kind::Boolean:
        return v.toBool() ? QStringLiteral("S") : QStringLiteral("N");
    case db::Value::Kind::Bytes:
        return QString(); // pictures and other binary data have no place in a sheet
    case db::Value::Kind::Text:
        return text(v.toString());
    }
    return QString();
}

QByteArray CsvExport::line(const QStringList &fields)
{
    return (fields.join(QLatin1Char(';')) + QStringLiteral("\r\n")).toUtf8();
}

CsvExport::Result CsvExport::write(db::Attachment &connection, const BoundStatement &statement,
                                   const QVector<Column> &columns, const QString &path,
                                   const Progress &progress)
{
    Result result;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = file.errorString();
        return result;
    }
    try {
        db::Transaction transaction(connection, db::Transaction::Access::ReadOnly);
        db::Statement rows(connection, transaction, statement.sql);
        for (const QString &name : rows.parameterNames())
            rows.setParameter(name, statement.parameters.value(name));
        QVector<int> positions;
        QStringList headings;
        for (const Column &c : columns) {
            const int position = rows.columnIndex(c.name);
            if (position < 0)
                continue;
            positions.append(position);
            headings.append(text(c.caption));
        }
        file.write("\xEF\xBB\xBF");
        file.write(line(headings));
        rows.execute();
        QStringList fields;
        while (rows.fetch()) {
            fields.clear();
            for (int position : positions)
                fields.append(field(rows.value(position)));
            if (file.write(line(fields)) < 0)
                break;
            ++result.rows;
            if (progress && result.rows % ProgressEvery == 0 && !progress(result.rows)) {
                file.cancelWriting();
                result.outcome = Outcome::Cancelled;
                return result;
            }
        }
        rows.close();
        transaction.commit();
    } catch (const db::DbError &error) {
        file.cancelWriting();
        result.error = error.message();
        return result;
    }
    if (file.error() != QFileDevice::NoError || !file.commit()) {
        result.error = file.errorString();
        return result;
    }
    result.outcome = Outcome::Written;
    return result;
}

} // namespace dataset
