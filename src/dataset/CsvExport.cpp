#include "CsvExport.h"

#include "Attachment.h"
#include "DbError.h"
#include "Statement.h"
#include "Transaction.h"
#include "Value.h"

#include <QDateTime>
#include <QIODevice>
#include <QLocale>
#include <QSaveFile>
#include <cmath>

namespace dataset
{

namespace
{

bool needsQuotes(const QString &t)
{
    for (const QChar c : t)
        if (c == QLatin1Char(';') || c == QLatin1Char('"') || c == QLatin1Char('\n') ||
            c == QLatin1Char('\r'))
            return true;
    return !t.isEmpty() && (t.front() == QLatin1Char(' ') || t.back() == QLatin1Char(' '));
}

void appendText(QByteArray &out, const QString &value)
{
    const bool formula = CsvExport::looksLikeFormula(value);
    if (!needsQuotes(value)) {
        if (formula)
            out += '\'';
        out += value.toUtf8();
        return;
    }
    out += '"';
    if (formula)
        out += '\'';
    out += value.toUtf8().replace('"', "\"\"");
    out += '"';
}

void appendDigits(QByteArray &out, qint64 value, int width)
{
    char digits[24];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0 || n < width);
    while (n > 0)
        out += digits[--n];
}

// The amount exactly, with two decimals at least and the further ones it has.
void appendMoney(QByteArray &out, qint64 units)
{
    if (units < 0)
        out += '-';
    const quint64 magnitude = units < 0 ? quint64(-(units + 1)) + 1 : quint64(units);
    appendDigits(out, qint64(magnitude / 10000), 1);
    out += ',';
    qint64 fraction = qint64(magnitude % 10000);
    int decimals = 4;
    while (decimals > 2 && fraction % 10 == 0) {
        fraction /= 10;
        --decimals;
    }
    appendDigits(out, fraction, decimals);
}

// The shortest digits that give the number back, written without an exponent (spreadsheets read
// plain digits better): 1e-07 is 0,0000001 and 1.5e+20 is 150000000000000000000.
void appendNumber(QByteArray &out, double d)
{
    if (!std::isfinite(d))
        return;
    const QByteArray shortest = QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
    const int e = int(shortest.indexOf('e'));
    if (e < 0) {
        out += QByteArray(shortest).replace('.', ',');
        return;
    }
    QByteArray mantissa = shortest.left(e);
    const int exponent = shortest.mid(e + 1).toInt();
    if (mantissa.startsWith('-')) {
        out += '-';
        mantissa.remove(0, 1);
    }
    const int point = mantissa.contains('.') ? int(mantissa.indexOf('.')) : int(mantissa.size());
    const QByteArray digits = QByteArray(mantissa).remove(point, 1);
    const int at = point + exponent; // where the decimal comma falls among the digits
    if (at <= 0)
        out += "0," + QByteArray(-at, '0') + digits;
    else if (at >= digits.size())
        out += digits + QByteArray(at - digits.size(), '0');
    else
        out += digits.left(at) + ',' + digits.mid(at);
}

void appendDate(QByteArray &out, const QDate &d)
{
    appendDigits(out, d.day(), 2);
    out += '/';
    appendDigits(out, d.month(), 2);
    out += '/';
    appendDigits(out, d.year(), 4);
}

void appendTime(QByteArray &out, const QTime &t)
{
    appendDigits(out, t.hour(), 2);
    out += ':';
    appendDigits(out, t.minute(), 2);
    out += ':';
    appendDigits(out, t.second(), 2);
}

void appendField(QByteArray &out, const db::Value &v)
{
    switch (v.kind()) {
    case db::Value::Kind::Null:
    case db::Value::Kind::Bytes: // pictures and other binary data have no place in a sheet
        return;
    case db::Value::Kind::Integer:
        out += QByteArray::number(v.toInt());
        return;
    case db::Value::Kind::Double:
        appendNumber(out, v.toDouble());
        return;
    case db::Value::Kind::Money:
        appendMoney(out, v.toMoney().units());
        return;
    case db::Value::Kind::Date:
        appendDate(out, v.toDate());
        return;
    case db::Value::Kind::Time:
        appendTime(out, v.toTime());
        return;
    case db::Value::Kind::Timestamp: {
        const QDateTime dt = v.toDateTime();
        appendDate(out, dt.date());
        out += ' ';
        appendTime(out, dt.time());
        return;
    }
    case db::Value::Kind::Boolean:
        out += v.toBool() ? 'S' : 'N';
        return;
    case db::Value::Kind::Text:
        appendText(out, v.toString());
        return;
    }
}

constexpr int WriteChunk = 1 << 16;

QByteArray headingLine(const QStringList &captions)
{
    QByteArray out;
    for (int i = 0; i < captions.size(); ++i) {
        if (i > 0)
            out += ';';
        appendText(out, captions[i]);
    }
    return out + "\r\n";
}

// The rows as CSV onto a device, in chunks.
class CsvFormat : public SheetExport::SheetFormat
{
public:
    explicit CsvFormat(QIODevice &out) : m_out(out) { m_buffer.reserve(2 * WriteChunk); }

    bool start(const QVector<SheetExport::Column> &columns) override
    {
        QStringList headings;
        for (const SheetExport::Column &c : columns)
            headings.append(c.caption);
        const QByteArray start = "\xEF\xBB\xBF" + headingLine(headings);
        return m_out.write(start) == start.size();
    }

    bool row(const QVector<db::Value> &values) override
    {
        for (int i = 0; i < values.size(); ++i) {
            if (i > 0)
                m_buffer += ';';
            appendField(m_buffer, values[i]);
        }
        m_buffer += "\r\n";
        if (m_buffer.size() < WriteChunk)
            return true;
        const bool written = m_out.write(m_buffer) == m_buffer.size();
        m_buffer.clear();
        return written;
    }

    bool end() override { return m_out.write(m_buffer) == m_buffer.size(); }

private:
    QIODevice &m_out;
    QByteArray m_buffer;
};

} // namespace

bool CsvExport::looksLikeFormula(const QString &t)
{
    if (t.isEmpty())
        return false;
    const QChar first = t.front();
    return first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-') ||
           first == QLatin1Char('@') || first == QLatin1Char('\t') || first == QLatin1Char('\r');
}

CsvExport::Result CsvExport::write(db::Attachment &connection, const BoundStatement &statement,
                                   const QVector<Column> &columns, QIODevice &out,
                                   const Progress &progress)
{
    CsvFormat csv(out);
    return SheetExport::run(connection, statement, columns, csv, progress,
                            QStringLiteral("scrittura del file non riuscita (disco pieno?)"));
}

CsvExport::Result CsvExport::write(db::Attachment &connection, const BoundStatement &statement,
                                   const QVector<Column> &columns, const QString &path,
                                   const Progress &progress)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        Result failed;
        failed.error = file.errorString();
        return failed;
    }
    Result result = write(connection, statement, columns, file, progress);
    if (result.outcome != Outcome::Written) {
        file.cancelWriting();
        return result;
    }
    if (!file.commit()) {
        result.outcome = Outcome::Failed;
        result.error = file.errorString();
    }
    return result;
}

} // namespace dataset
