#pragma once

#include "Dataset.h"
#include "SheetExport.h"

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
    using Column = SheetExport::Column;
    using Outcome = SheetExport::Outcome;
    using Result = SheetExport::Result;
    using Progress = SheetExport::Progress;
    static constexpr int ProgressEvery = SheetExport::ProgressEvery;

    // A text a spreadsheet would take for a formula: it is written after an apostrophe.
    static bool looksLikeFormula(const QString &text);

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
