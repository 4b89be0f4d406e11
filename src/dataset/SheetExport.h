#pragma once

#include "Dataset.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace db
{
class Attachment;
class Value;
} // namespace db

namespace dataset
{

// Rows of a statement streamed into a spreadsheet file: read from the server in one snapshot by
// one thread, formatted and written by another, a few batches at most waiting in between, so
// that memory does not grow with the rows. The format (CSV, .xlsx) is a SheetFormat.
namespace SheetExport
{

struct Column {
    QString name;    // the statement's column
    QString caption; // the heading written for it
    int width = 0;   // as the grid shows it, in pixels; 0 when not known
    bool unitPrice = false; // an amount shown with the decimals it has beyond two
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
constexpr int ProgressEvery = 500;

// What a file format does with the rows. `start` runs in the caller's thread before the first
// row is read; `row` and `end` in the writing thread. Each gives false when it could not write.
class SheetFormat
{
public:
    virtual ~SheetFormat() = default;
    virtual bool start(const QVector<Column> &columns) = 0;
    // The values of one row, in the order of the columns given to start.
    virtual bool row(const QVector<db::Value> &values) = 0;
    virtual bool end() = 0;
    // Why the last write failed, when the format knows better than "the disk is full".
    virtual QString reason() const { return {}; }
};

// Reads the rows of `statement` (the columns of `columns` it has, in that order) and hands them
// to `format`. `failedWriting` names a refused write in the result's error.
Result run(db::Attachment &connection, const BoundStatement &statement,
           const QVector<Column> &columns, SheetFormat &format, const Progress &progress,
           const QString &failedWriting);

} // namespace SheetExport

} // namespace dataset
