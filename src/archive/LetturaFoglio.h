#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// A spreadsheet file read as texts: its first row gives the headings, the others the rows.
struct Foglio {
    QStringList intestazioni;
    QVector<QStringList> righe;
    QVector<int> linee; // for each row, where the file has it (its line, or its sheet row)
    QString errore;     // why the file could not be read; empty when it was

    int lineaDi(int riga) const { return riga < linee.size() ? linee[riga] : riga + 2; }
};

// Reading the files a shop brings from a spreadsheet or another program.
namespace LetturaFoglio
{

// A CSV file: fields separated by ";", "," or a tab (the one the heading row holds most of,
// outside quotes), quoted as spreadsheets quote them; UTF-8 with or without its mark, UTF-16
// with its mark (a spreadsheet's "Unicode text"), otherwise Windows-1252. Empty lines are skipped. The apostrophe this program writes before a text that
// looks like a formula is taken off again.
Foglio leggiCsv(const QByteArray &dati);

// The file at `percorso`: an Excel workbook (.xlsx, its first sheet) or a CSV file.
Foglio leggi(const QString &percorso);

} // namespace LetturaFoglio
