#include "CsvExport.h"

#include "Attachment.h"
#include "DbError.h"
#include "Statement.h"
#include "Transaction.h"
#include "Value.h"

#include <QDateTime>
#include <QLocale>
#include <QSaveFile>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace dataset
{

namespace
{

bool looksLikeFormula(const QString &t)
{
    if (t.isEmpty())
        return false;
    const QChar first = t.front();
    return first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-') ||
           first == QLatin1Char('@') || first == QLatin1Char('\t') || first == QLatin1Char('\r');
}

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
    const bool formula = looksLikeFormula(value);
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

// Rows travel from the thread reading the server to the thread writing the file in batches; a
// few batches at most wait, so memory stays bounded while both threads work at once.
class RowPipe
{
public:
    using Batch = QVector<QVector<db::Value>>;
    static constexpr int BatchRows = 1000;
    static constexpr size_t MostWaiting = 4;

    // False when the writer has stopped (the file could not be written).
    bool push(Batch batch)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_room.wait(lock, [this] { return m_waiting.size() < MostWaiting || m_stopped; });
        if (m_stopped)
            return false;
        m_waiting.push_back(std::move(batch));
        m_ready.notify_one();
        return true;
    }

    // Empty at the end.
    std::optional<Batch> pop()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_ready.wait(lock, [this] { return !m_waiting.empty() || m_finished || m_stopped; });
        if (m_stopped || m_waiting.empty())
            return std::nullopt;
        Batch batch = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_room.notify_one();
        return batch;
    }

    void finish()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_finished = true;
        m_ready.notify_one();
    }

    void stop()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
        m_ready.notify_all();
        m_room.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready, m_room;
    std::deque<Batch> m_waiting;
    bool m_finished = false;
    bool m_stopped = false;
};

// Formats the batches and writes them; false when the device refused the bytes.
bool writeBatches(RowPipe &pipe, QIODevice &out, const QVector<int> &positions)
{
    QByteArray buffer;
    buffer.reserve(2 * WriteChunk);
    while (const std::optional<RowPipe::Batch> batch = pipe.pop()) {
        for (const QVector<db::Value> &row : *batch) {
            for (int i = 0; i < positions.size(); ++i) {
                if (i > 0)
                    buffer += ';';
                appendField(buffer, row[positions[i]]);
            }
            buffer += "\r\n";
            if (buffer.size() >= WriteChunk) {
                if (out.write(buffer) != buffer.size())
                    return false;
                buffer.clear();
            }
        }
    }
    return out.write(buffer) == buffer.size();
}

// The writing thread, stopped and joined however the reading ends (an error, a cancel, an
// exception from anywhere).
class Writer
{
public:
    Writer(RowPipe &pipe, QIODevice &out, const QVector<int> &positions) : m_pipe(pipe)
    {
        m_thread = std::thread([this, &out, positions] {
            try {
                m_written = writeBatches(m_pipe, out, positions);
            } catch (...) {
                m_written = false;
            }
            if (!m_written)
                m_pipe.stop(); // the reader must not wait for room that never comes
        });
    }
    ~Writer() { stop(); }
    // True when every row given was written.
    bool finish()
    {
        m_pipe.finish();
        m_thread.join();
        return m_written;
    }
    void stop()
    {
        m_pipe.stop();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    RowPipe &m_pipe;
    std::thread m_thread;
    bool m_written = false;
};

} // namespace

CsvExport::Result CsvExport::write(db::Attachment &connection, const BoundStatement &statement,
                                   const QVector<Column> &columns, QIODevice &out,
                                   const Progress &progress)
{
    Result result;
    const QString writeFailed = QStringLiteral("scrittura del file non riuscita (disco pieno?)");
    // a connection lost earlier is attached again first, as for any other command
    try {
        if (!connection.ensureConnected()) {
            result.alreadyTold = true;
            return result;
        }
    } catch (const db::DbError &error) {
        result.error = error.message();
        return result;
    }
    try {
        db::Transaction transaction(connection, db::Transaction::Access::ReadOnlySnapshot);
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
            headings.append(c.caption);
        }
        rows.setColumnsToRead(positions);
        const QByteArray start = "\xEF\xBB\xBF" + headingLine(headings);
        if (out.write(start) != start.size()) {
            result.error = writeFailed;
            return result;
        }
        rows.execute();
        RowPipe pipe;
        Writer writer(pipe, out, positions);
        RowPipe::Batch batch;
        batch.reserve(RowPipe::BatchRows);
        bool room = true;
        while (room && rows.fetch()) {
            batch.append(rows.row());
            ++result.rows;
            if (batch.size() == RowPipe::BatchRows) {
                room = pipe.push(std::move(batch));
                batch = RowPipe::Batch();
                batch.reserve(RowPipe::BatchRows);
            }
            if (progress && result.rows % ProgressEvery == 0 && !progress(result.rows)) {
                result.outcome = Outcome::Cancelled;
                return result;
            }
        }
        if (!room || !pipe.push(std::move(batch)) || !writer.finish()) {
            result.error = writeFailed;
            return result;
        }
        rows.close();
        transaction.commit();
    } catch (const db::DbError &error) {
        result.error = error.message();
        if (error.isConnectionLost()) {
            connection.markLost();
            result.connectionLost = true;
        }
        return result;
    }
    result.outcome = Outcome::Written;
    return result;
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
