#pragma once

#include "Layout.h"
#include "PreparedReport.h"

#include <QDateTime>
#include <QMap>
#include <QVariant>

#include <functional>
#include <optional>

namespace report
{

// The rows of one dataset as a report reads them.
struct ReportTable {
    QStringList columns;
    QVector<QVector<QVariant>> rows;
    int column(const QString &name) const;
};

struct ReportData {
    QMap<QString, ReportTable> tables; // by dataset name, upper case
    QMap<QString, QVariant> variables;
    QDateTime now = QDateTime::currentDateTime();

    void setTable(const QString &name, const ReportTable &table)
    {
        tables.insert(name.toUpper(), table);
    }
};

// The rows of a report's master dataset, read only as its pages need them.
struct RowFeed {
    // The rows in all: asked only when the page total is needed, unless the layout uses the
    // total for more than showing it.
    std::function<int()> count;
    // Appends the next rows to `table`: some, as long as any are left.
    std::function<void(ReportTable &table)> readMore;
};

// Width in report units (1/96 inch) of a one-line text as it prints in that font.
double printedWidth(const QString &family, double points, bool bold, const QString &text);

// Lays a layout out on pages: title band on the first page, page header and master header on
// every page, one master data band per row, master footer and summary after the rows, page
// footer at the foot of every page. Two passes, so that the page total is known.
PreparedReport prepare(const Layout &layout, const ReportData &data);

// The same, each page laid out only when it is first asked for (shown, printed, searched,
// saved): a list of thousands of rows shows its first page without waiting for the last, and
// nothing is laid out twice. The layout and the data go with the report until its last page.
PreparedReport prepareOnDemand(Layout layout, ReportData data);

// The same, the master rows read from `feed` only as the pages need them: the first page of a
// long list is laid out from the rows it shows, before the rows are counted (its page total
// shows "…" until they are). The page total comes from the count of rows, so only a layout
// whose bands keep their heights whatever the data (no object growing with it) can be laid out
// so (a text written out may grow): for any other, nothing.
std::optional<PreparedReport> prepareFromFeed(Layout layout, ReportData data, RowFeed feed);

} // namespace report
