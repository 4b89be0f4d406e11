#include "SheetExport.h"

#include "Attachment.h"
#include "DbError.h"
#include "Statement.h"
#include "Transaction.h"
#include "Value.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace dataset
{

namespace SheetExport
{

namespace
{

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

// Hands the batches to the format; false when it could not write.
bool writeBatches(RowPipe &pipe, SheetFormat &format)
{
    while (const std::optional<RowPipe::Batch> batch = pipe.pop())
        for (const QVector<db::Value> &row : *batch)
            if (!format.row(row))
                return false;
    return format.end();
}

// The writing thread, stopped and joined however the reading ends (an error, a cancel, an
// exception from anywhere).
class Writer
{
public:
    Writer(RowPipe &pipe, SheetFormat &format) : m_pipe(pipe)
    {
        m_thread = std::thread([this, &format] {
            try {
                m_written = writeBatches(m_pipe, format);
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

Result run(db::Attachment &connection, const BoundStatement &statement,
           const QVector<Column> &columns, SheetFormat &format, const Progress &progress,
           const QString &failedWriting)
{
    Result result;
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
        QVector<Column> written;
        for (const Column &c : columns) {
            const int position = rows.columnIndex(c.name);
            if (position < 0)
                continue;
            positions.append(position);
            written.append(c);
        }
        // only the columns written are read, in their order: a row arrives as the format wants it
        rows.setColumnsToRead(positions);
        if (!format.start(written)) {
            result.error = failedWriting;
            return result;
        }
        rows.execute();
        RowPipe pipe;
        Writer writer(pipe, format);
        RowPipe::Batch batch;
        batch.reserve(RowPipe::BatchRows);
        bool room = true;
        while (room && rows.fetch()) {
            QVector<db::Value> values;
            values.reserve(positions.size());
            const QVector<db::Value> &all = rows.row();
            for (int p : positions)
                values.append(all[p]);
            batch.append(std::move(values));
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
            writer.stop();
            result.error = format.reason().isEmpty() ? failedWriting : format.reason();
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

} // namespace SheetExport

} // namespace dataset
