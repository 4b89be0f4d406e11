#pragma once

#include "Dataset.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class QIODevice;

namespace db
{
class Attachment;
class Value;
} // namespace db

namespace dataset
{

// Rows of a statement written as a CSV file that Italian spreadsheets open as they stand: UTF-8
// with a byte-order mark, ";" between fields, decimal comma, dates as dd/mm/yyyy, quotes doubled.
// A text that a spreadsheet would take for a formula (beginning with =, +, -, @, a tab or a
// carriage return) is written after an apostrophe, so that it stays text. Rows are streamed from
// the server to the file: memory does not grow with the rows.
class CsvExport
{
public:
    struct Column {
        QString name;    // the statement's column
        QString caption; // the heading written for it
    };

    enum class Outcome { Written, Cancelled, Failed };

    struct Result {
        Outcome outcome = Outcome::Failed;
        qint64 rows = 0;
        QString error; // why it failed
        // The connection was found lost, and dropped: the next command attaches again.
        bool connectionLost = false;
        // It could not be attached again, and the attachment's reconnect handler said so.
        bool alreadyTold = false;
    };

    // Called every so many rows with the rows written so far; false stops the export.
    using Progress = std::function<bool(qint64 rows)>;
    static constexpr int ProgressEvery = 500;

    // Writes the file under `path` only when every row is written: a cancelled or failed export
    // leaves no file, and an earlier file of that name as it was.
    static Result write(db::Attachment &connection, const BoundStatement &statement,
                        const QVector<Column> &columns, const QString &path,
                        const Progress &progress = {});
    // The same onto an open device, which keeps whatever was written before a failure.
    static Result write(db::Attachment &connection, const BoundStatement &statement,
                        const QVector<Column> &columns, QIODevice &out,
                        const Progress &progress = {});
};

} // namespace dataset
