#pragma once

#include "SheetExport.h"

namespace dataset
{

// Rows of a statement written as an Excel workbook (.xlsx) that keeps every value what it is:
// texts as text cells (codes, CAP, phones keep their leading zeros and every digit, a text
// beginning with "=" stays a text), amounts as numbers shown with two decimals and holding their
// exact figure, quantities as numbers, dates as date cells (dd/mm/yyyy). The heading row is bold
// and stays in view; columns are as wide as in the grid; the sheet takes the table's name.
// Written row by row in constant memory; the file appears under `path` only when every row is
// written, an earlier file of that name staying as it was otherwise.
class XlsxExport
{
public:
    static SheetExport::Result write(db::Attachment &connection, const BoundStatement &statement,
                                     const QVector<SheetExport::Column> &columns,
                                     const QString &path, const QString &sheetName,
                                     const SheetExport::Progress &progress = {});

    // A name a sheet can take: at most 31 characters, none of []:*?/\, never empty.
    static QString sheetNameFor(const QString &name);
};

} // namespace dataset
