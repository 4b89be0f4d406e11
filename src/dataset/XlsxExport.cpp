#include "XlsxExport.h"

#include "Value.h"
#include "ZipWriter.h"

#include <QDateTime>
#include <QSaveFile>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace dataset
{

namespace
{

// The most a cell holds, and the rows a sheet has.
constexpr int MostCharacters = 32767;
constexpr qint64 MostRows = 1048576;

// The sheet's styles, by their place in styles.xml's cellXfs.
enum Style { Plain = 0, Bold, Money, UnitPrice, Date, Timestamp, Time };

const char *const ContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" "
    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "</Types>";

const char *const PackageRelations =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";

const char *const WorkbookRelations =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/styles\" Target=\"styles.xml\"/></Relationships>";

const char *const Styles =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts count=\"5\">"
    "<numFmt numFmtId=\"164\" formatCode=\"#,##0.00\"/>"
    "<numFmt numFmtId=\"165\" formatCode=\"#,##0.00##\"/>"
    "<numFmt numFmtId=\"166\" formatCode=\"dd/mm/yyyy\"/>"
    "<numFmt numFmtId=\"167\" formatCode=\"dd/mm/yyyy hh:mm:ss\"/>"
    "<numFmt numFmtId=\"168\" formatCode=\"hh:mm:ss\"/></numFmts>"
    "<fonts count=\"2\">"
    "<font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
    "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
    "</cellStyleXfs>"
    "<cellXfs count=\"7\">"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
    "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
    "applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"165\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
    "applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"166\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
    "applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"167\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
    "applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"168\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
    "applyNumberFormat=\"1\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

// XML text: the markup characters as entities; the control characters XML cannot carry, and a
// text that reads as such an escape, as a sheet escapes them (_xHHHH_).
void appendEscaped(QByteArray &out, const QByteArray &utf8)
{
    const char *const hex = "0123456789ABCDEF";
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        switch (c) {
        case '&':
            out.append("&amp;", 5);
            continue;
        case '<':
            out.append("&lt;", 4);
            continue;
        case '>':
            out.append("&gt;", 4);
            continue;
        default:
            break;
        }
        const uchar u = uchar(c);
        // U+FFFE and U+FFFF (EF BF BE/BF) are no characters XML may carry either
        if (u == 0xEF && i + 2 < utf8.size() && uchar(utf8[i + 1]) == 0xBF &&
            (uchar(utf8[i + 2]) == 0xBE || uchar(utf8[i + 2]) == 0xBF)) {
            out.append(uchar(utf8[i + 2]) == 0xBE ? "_xFFFE_" : "_xFFFF_", 7);
            i += 2;
            continue;
        }
        const bool control = u < 0x20 && c != '\t' && c != '\n';
        const bool looksEscaped = c == '_' && i + 6 < utf8.size() && utf8[i + 1] == 'x' &&
                                  utf8[i + 6] == '_' &&
                                  std::all_of(utf8.constData() + i + 2, utf8.constData() + i + 6,
                                              [](char h) { return std::isxdigit(uchar(h)); });
        if (control || looksEscaped) {
            const char escape[] = {'_', 'x', '0', '0', hex[u >> 4], hex[u & 15], '_'};
            out.append(escape, sizeof escape);
        } else {
            out.append(c);
        }
    }
}

void appendNumber(QByteArray &out, qint64 v)
{
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, v);
    out.append(digits, r.ptr - digits);
}

void appendNumber(QByteArray &out, double v)
{
    char digits[32];
    const auto r = std::to_chars(digits, digits + sizeof digits, v);
    out.append(digits, r.ptr - digits);
}

// An amount in ten-thousandths written exactly, without trailing zeros.
void appendMoney(QByteArray &out, qint64 units)
{
    const bool negative = units < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(units) : quint64(units);
    if (negative)
        out.append('-');
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, magnitude / 10000);
    out.append(digits, r.ptr - digits);
    quint64 fraction = magnitude % 10000;
    if (fraction == 0)
        return;
    char decimals[5] = {'.', char('0' + fraction / 1000), char('0' + fraction / 100 % 10),
                        char('0' + fraction / 10 % 10), char('0' + fraction % 10)};
    int length = 5;
    while (decimals[length - 1] == '0')
        --length;
    out.append(decimals, length);
}

// A column's letters: A … Z, AA … XFD.
QByteArray columnLetters(int column)
{
    QByteArray letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(char('A' + (c - 1) % 26));
    return letters;
}

// Days and their fraction since the sheet's epoch, which counts a 29 February 1900.
double serialOf(const QDate &d, const QTime &t)
{
    qint64 days = d.isValid() ? QDate(1899, 12, 30).daysTo(d) : 0;
    if (d.isValid() && days < 61)
        --days;
    return double(days) + t.msecsSinceStartOfDay() / 86400000.0;
}

// The width a sheet stores for so many characters: with the cell's margins, in 256ths.
double storedWidth(double characters)
{
    const int pixels = int(characters * 7 + 0.5) + 5;
    return int(pixels / 7.0 * 256) / 256.0;
}

class XlsxFormat : public SheetExport::SheetFormat
{
public:
    XlsxFormat(QFileDevice &file, const QString &sheetName) : m_zip(file), m_sheetName(sheetName) {}

    bool start(const QVector<SheetExport::Column> &columns) override
    {
        for (const SheetExport::Column &c : columns)
            m_unitPrices.append(c.unitPrice);
        QByteArray workbook =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
            "<bookViews><workbookView/></bookViews><sheets><sheet name=\"";
        QByteArray name;
        appendEscaped(name, m_sheetName.toUtf8());
        workbook += name.replace('"', "&quot;");
        workbook += "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
        if (!m_zip.add("[Content_Types].xml", ContentTypes) ||
            !m_zip.add("_rels/.rels", PackageRelations) ||
            !m_zip.add("xl/_rels/workbook.xml.rels", WorkbookRelations) ||
            !m_zip.add("xl/workbook.xml", workbook) || !m_zip.add("xl/styles.xml", Styles) ||
            !m_zip.begin("xl/worksheets/sheet1.xml"))
            return false;
        m_xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\">"
                "<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"
                "<selection pane=\"bottomLeft\"/></sheetView></sheetViews>"
                "<sheetFormatPr defaultRowHeight=\"15\"/>";
        if (!columns.isEmpty())
            m_xml += "<cols>";
        for (int c = 0; c < columns.size(); ++c) {
            // a character of the sheet's font is about seven pixels of the grid's
            const double width =
                columns[c].width > 0 ? qBound(4.0, columns[c].width / 7.0, 80.0) : 14.0;
            m_xml += "<col min=\"";
            appendNumber(m_xml, qint64(c + 1));
            m_xml += "\" max=\"";
            appendNumber(m_xml, qint64(c + 1));
            m_xml += "\" width=\"";
            appendNumber(m_xml, storedWidth(width));
            m_xml += "\" customWidth=\"1\"/>";
        }
        if (!columns.isEmpty())
            m_xml += "</cols>";
        m_xml += "<sheetData><row r=\"1\">";
        for (m_column = 0; m_column < columns.size(); ++m_column)
            text(columns[m_column].caption, Bold);
        m_xml += "</row>";
        return flush(true);
    }

    bool row(const QVector<db::Value> &values) override
    {
        ++m_row;
        if (m_row >= MostRows) {
            m_reason = QStringLiteral("un foglio tiene al più %L1 righe oltre alle intestazioni: "
                                      "restringere l'elenco con una ricerca, o esportare in CSV")
                           .arg(MostRows - 1);
            return false;
        }
        m_xml += "<row r=\"";
        appendNumber(m_xml, m_row + 1);
        m_xml += "\">";
        m_nextColumn = 0;
        for (m_column = 0; m_column < values.size(); ++m_column)
            cell(values[m_column]);
        m_xml += "</row>";
        return flush(false);
    }

    QString reason() const override { return m_reason; }

    bool end() override
    {
        m_xml += "</sheetData></worksheet>";
        return flush(true) && m_zip.end() && m_zip.close();
    }

private:
    // The sheet's XML goes to the archive some rows at a time.
    bool flush(bool now)
    {
        if (!now && m_xml.size() < 64 * 1024)
            return true;
        const bool written = m_zip.write(m_xml.constData(), m_xml.size());
        m_xml.clear();
        return written;
    }

    // A cell's opening: its place only after a cell left empty, its style when it has one.
    void open(Style style, const char *type = nullptr)
    {
        m_xml += "<c";
        if (m_column != m_nextColumn) {
            m_xml += " r=\"";
            m_xml += columnLetters(m_column);
            appendNumber(m_xml, m_row + 1);
            m_xml += '"';
        }
        m_nextColumn = m_column + 1;
        if (style != Plain) {
            m_xml += " s=\"";
            m_xml += char('0' + style);
            m_xml += '"';
        }
        if (type) {
            m_xml += " t=\"";
            m_xml += type;
            m_xml += '"';
        }
        m_xml += '>';
    }

    void text(const QString &value, Style style = Plain)
    {
        if (value.isEmpty())
            return; // an empty text is an empty cell
        const QString kept = value.left(MostCharacters);
        open(style, "inlineStr");
        const bool blankAtEnds =
            !kept.isEmpty() && (kept.front().isSpace() || kept.back().isSpace());
        m_xml += blankAtEnds ? "<is><t xml:space=\"preserve\">" : "<is><t>";
        appendEscaped(m_xml, kept.toUtf8());
        m_xml += "</t></is></c>";
    }

    void number(double value, Style style = Plain)
    {
        if (!std::isfinite(value))
            return; // no figure to write
        open(style);
        m_xml += "<v>";
        appendNumber(m_xml, value);
        m_xml += "</v></c>";
    }

    void date(const QDate &d, const QTime &t, Style style)
    {
        // a sheet's dates start in 1900; an earlier one is written as it reads
        if (d.isValid() && (d.year() < 1900 || d.year() > 9999)) {
            text(d.toString(QStringLiteral("dd/MM/yyyy")) +
                 (style == Timestamp ? t.toString(QStringLiteral(" hh:mm:ss")) : QString()));
            return;
        }
        number(serialOf(d, t), style);
    }

    void cell(const db::Value &v)
    {
        switch (v.kind()) {
        case db::Value::Kind::Null:
        case db::Value::Kind::Bytes: // pictures and other binary data have no place in a sheet
            return;
        case db::Value::Kind::Integer:
            open(Plain);
            m_xml += "<v>";
            appendNumber(m_xml, v.toInt());
            m_xml += "</v></c>";
            return;
        case db::Value::Kind::Double:
            number(v.toDouble());
            return;
        case db::Value::Kind::Money:
            open(m_unitPrices.value(m_column) ? UnitPrice : Money);
            m_xml += "<v>";
            appendMoney(m_xml, v.toMoney().units());
            m_xml += "</v></c>";
            return;
        case db::Value::Kind::Date:
            date(v.toDate(), QTime(0, 0), Date);
            return;
        case db::Value::Kind::Timestamp:
            date(v.toDateTime().date(), v.toDateTime().time(), Timestamp);
            return;
        case db::Value::Kind::Time:
            date(QDate(), v.toTime(), Time); // a time of day alone
            return;
        case db::Value::Kind::Boolean:
            text(v.toBool() ? QStringLiteral("S") : QStringLiteral("N"));
            return;
        case db::Value::Kind::Text:
            text(v.toString());
            return;
        }
    }

    ZipWriter m_zip;
    QString m_sheetName;
    QVector<bool> m_unitPrices;
    QByteArray m_xml;
    qint64 m_row = 0;     // rows written after the heading
    int m_column = 0;     // the cell being written
    int m_nextColumn = 0; // where a cell without its place would fall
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
    // written beside its place and put there only when whole, as the CSV export
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        SheetExport::Result failed;
        failed.error = file.errorString();
        return failed;
    }
    XlsxFormat xlsx(file, sheetNameFor(sheetName));
    SheetExport::Result result =
        SheetExport::run(connection, statement, columns, xlsx, progress,
                         QStringLiteral("scrittura del file non riuscita (disco pieno?)"));
    if (result.outcome != SheetExport::Outcome::Written) {
        file.cancelWriting();
        return result;
    }
    if (!file.commit()) {
        result.outcome = SheetExport::Outcome::Failed;
        result.error = file.errorString();
    }
    return result;
}

} // namespace dataset
