#pragma once

#include <QString>

namespace dataset
{

struct Column {
    QString name;        // the name the result gives it
    QString tableColumn; // its name in the update table; empty when it is not the table's own
    short type = 0;      // SQL_* type of the client library
    short scale = 0;
    bool upperCase = false;
    bool emptyIsNull = false;
    bool readOnly = false;
    bool yesNo = false;    // "S" / "N"
    bool required = false; // a row is not written while it is empty
    bool unitPrice = false; // an amount shown with the decimals it has beyond two
    int maxBytes = 0;   // text columns: the most the table column holds (UTF-8 bytes)
    QString displayLabel;
    QString gridLabel;

    bool isOwn() const { return !tableColumn.isEmpty(); }
    bool isText() const;
    bool isNumeric() const;
    bool isDate() const;
};

// Upper-cases the ASCII letters only, as the archive's comparisons do.
QString asciiUpper(const QString &text);

} // namespace dataset
