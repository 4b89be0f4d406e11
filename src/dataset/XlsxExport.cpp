#include "XlsxExport.h"

#include "Value.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>
#include <xlsxwriter.h>

namespace dataset
{

namespace
{

// The most a cell holds.
constexpr int MostCharacters = 32767;

lxw_datetime datetimeOf(const QDate &d, const QTime &t = QTime(0, 0))
{
    lxw_datetime dt{};
    dt.year = d.year();
    dt.month = d.month();
    dt.day = d.day();
    dt.hour = t.hour();
    dt.min = t.minute();
    dt.sec = t.second() + t.msec() / 1000.0;
    return dt;
}

class XlsxFormat : public SheetExport::SheetFormat
{
public:
    XlsxFormat(const QString &file, const QString &sheetName)
        : m_file(QFile::encodeName(file)), m_sheetName(sheetName.toUtf8())
    {
    }
    ~XlsxFormat() override
    {
        if (m_workbook)
            workbook_close(m_workbook); // a run given up: the file is removed by the caller
    }

    bool start(const QVector<SheetExport::Column> &columns) override
    {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.use_zip64 = LXW_TRUE; // a very long list must not fail at 4 GB
        m_tmpdir = QFile::encodeName(QDir::tempPath());
        options.tmpdir = m_tmpdir.data();
        m_workbook = workbook_new_opt(m_file.constData(), &options);
        if (!m_workbook)
            return false;
        m_sheet = workbook_add_worksheet(m_workbook, m_sheetName.constData());
        if (!m_sheet)
            return false;
        m_bold = workbook_add_format(m_workbook);
        format_set_bold(m_bold);
        m_money = workbook_add_format(m_workbook);
        format_set_num_format(m_money, "#,##0.00");
        // a unit price shows its further decimals, as the grid does
        m_unitPrice = workbook_add_format(m_workbook);
        format_set_num_format(m_unitPrice, "#,##0.00##");
        m_date = workbook_add_format(m_workbook);
        format_set_num_format(m_date, "dd/mm/yyyy");
        m_timestamp = workbook_add_format(m_workbook);
        format_set_num_format(m_timestamp, "dd/mm/yyyy hh:mm:ss");
        m_time = workbook_add_format(m_workbook);
        format_set_num_format(m_time, "hh:mm:ss");
        for (const SheetExport::Column &c : columns)
            m_unitPrices.append(c.unitPrice);
        for (int c = 0; c < columns.size(); ++c) {
            // a character of the sheet's font is about seven pixels of the grid's
            const double width = columns[c].width > 0 ? qBound(4.0, columns[c].width / 7.0, 80.0)
                                                      : 14.0;
            worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), width, nullptr);
            if (!text(0, c, columns[c].caption, m_bold))
                return false;
        }
        worksheet_freeze_panes(m_sheet, 1, 0);
        return true;
    }

    bool row(const QVector<db::Value> &values) override
    {
        ++m_row;
        if (m_row > LXW_ROW_MAX - 1) {
            m_reason = QStringLiteral("un foglio tiene al più %L1 righe oltre alle intestazioni: "
                                      "restringere l'elenco con una ricerca, o esportare in CSV")
                           .arg(LXW_ROW_MAX - 1);
            return false;
        }
        for (int c = 0; c < values.size(); ++c)
            if (!cell(c, values[c]))
                return false;
        return true;
    }

    QString reason() const override { return m_reason; }

    bool end() override
    {
        lxw_workbook *workbook = m_workbook;
        m_workbook = nullptr;
        return workbook_close(workbook) == LXW_NO_ERROR;
    }

private:
    bool text(lxw_row_t row, int column, const QString &value, lxw_format *format = nullptr)
    {
        const QByteArray utf8 = value.left(MostCharacters).toUtf8();
        return worksheet_write_string(m_sheet, row, lxw_col_t(column), utf8.constData(),
                                      format) == LXW_NO_ERROR;
    }

    bool number(int column, double value, lxw_format *format = nullptr)
    {
        if (!std::isfinite(value))
            return true; // no figure to write
        return worksheet_write_number(m_sheet, m_row, lxw_col_t(column), value, format) ==
               LXW_NO_ERROR;
    }

    bool date(int column, const QDate &d, const QTime &t, lxw_format *format)
    {
        // a sheet's dates start in 1900; an earlier one is written as it reads
        if (d.year() < 1900 || d.year() > 9999)
            return text(m_row, column,
                        d.toString(QStringLiteral("dd/MM/yyyy")) +
                            (format == m_timestamp ? t.toString(QStringLiteral(" hh:mm:ss"))
                                                   : QString()));
        lxw_datetime dt = datetimeOf(d, t);
        return worksheet_write_datetime(m_sheet, m_row, lxw_col_t(column), &dt, format) ==
               LXW_NO_ERROR;
    }

    bool cell(int column, const db::Value &v)
    {
        switch (v.kind()) {
        case db::Value::Kind::Null:
        case db::Value::Kind::Bytes: // pictures and other binary data have no place in a sheet
            return true;
        case db::Value::Kind::Integer:
            return number(column, double(v.toInt()));
        case db::Value::Kind::Double:
            return number(column, v.toDouble());
        case db::Value::Kind::Money:
            return number(column, double(v.toMoney().units()) / 10000.0,
                          m_unitPrices.value(column) ? m_unitPrice : m_money);
        case db::Value::Kind::Date:
            return date(column, v.toDate(), QTime(0, 0), m_date);
        case db::Value::Kind::Timestamp:
            return date(column, v.toDateTime().date(), v.toDateTime().time(), m_timestamp);
        case db::Value::Kind::Time: {
            // no date: a time of day alone
            lxw_datetime dt = datetimeOf(QDate(), v.toTime());
            return worksheet_write_datetime(m_sheet, m_row, lxw_col_t(column), &dt, m_time) ==
                   LXW_NO_ERROR;
        }
        case db::Value::Kind::Boolean:
            return text(m_row, column, v.toBool() ? QStringLiteral("S") : QStringLiteral("N"));
        case db::Value::Kind::Text:
            return text(m_row, column, v.toString());
        }
        return true;
    }

    QByteArray m_file;
    QByteArray m_sheetName;
    QByteArray m_tmpdir;
    lxw_workbook *m_workbook = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    lxw_format *m_bold = nullptr;
    lxw_format *m_money = nullptr;
    lxw_format *m_unitPrice = nullptr;
    QVector<bool> m_unitPrices;
    lxw_format *m_date = nullptr;
    lxw_format *m_timestamp = nullptr;
    lxw_format *m_time = nullptr;
    lxw_row_t m_row = 0;
    QString m_reason;
};

} // namespace

QString XlsxExport::sheetNameFor(const QString &name)
{
    QString sheet;
    for (const QChar c : name)
        if (!QStringLiteral("[]:*?/\\").contains(c))
            sheet.append(c);
    sheet = sheet.trimmed().left(31);
    return sheet.isEmpty() ? QStringLiteral("Foglio1") : sheet;
}

SheetExport::Result XlsxExport::write(db::Attachment &connection, const BoundStatement &statement,
                                      const QVector<SheetExport::Column> &columns,
                                      const QString &path, const QString &sheetName,
                                      const SheetExport::Progress &progress)
{
    // written beside its place under a name of its own, then put in its place in one step
    const QFileInfo target(path);
    QTemporaryFile scratch(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX")
                                                             .arg(target.fileName())));
    if (!scratch.open()) {
        SheetExport::Result failed;
        failed.error = scratch.errorString();
        return failed;
    }
    scratch.close();
    SheetExport::Result result;
    {
        XlsxFormat xlsx(scratch.fileName(), sheetNameFor(sheetName));
        result = SheetExport::run(connection, statement, columns, xlsx, progress,
                                  QStringLiteral("scrittura del file non riuscita (disco pieno?)"));
    }
    if (result.outcome != SheetExport::Outcome::Written)
        return result; // the scratch file goes with its object
    // the permissions of the file it replaces, or those of a new file of the user: not the
    // scratch file's private ones
    if (target.exists()) {
        QFile::setPermissions(scratch.fileName(), target.permissions());
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(QFile::encodeName(scratch.fileName()).constData(), 0666 & ~mask);
    }
    if (std::rename(QFile::encodeName(scratch.fileName()).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        result.outcome = SheetExport::Outcome::Failed;
        result.error = QStringLiteral("impossibile mettere il file al suo posto");
        return result;
    }
    scratch.setAutoRemove(false); // it is the file now
    return result;
}

} // namespace dataset
