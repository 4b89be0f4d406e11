#pragma once

#include <QStringList>

namespace ArchivioPrecedente
{

// What makes a new archive one as the version before the document's figures left it, holding
// order 2024/1 of three lines of 0,3333 at 22 % (0,9999 taxable, 1,2199 in all; 0,99 + 0,22 on
// paper) and order 2024/2 with no lines.
inline QStringList istruzioni()
{
    QStringList earlier{
        "INSERT INTO ANNI (ANNO) VALUES (2024)",
        "CREATE OR ALTER PROCEDURE RICALCOLA_TOTALI_ORDINE (ANNO INTEGER, NUMERO INTEGER) AS "
        "BEGIN UPDATE ORDINI SET IMPONIBILE = (SELECT COALESCE(SUM(IMPONIBILE), 0) FROM "
        "ORDINI_DETTAGLI D WHERE D.ANNO = ORDINI.ANNO AND D.NUMERO = ORDINI.NUMERO) WHERE "
        "ANNO = :ANNO AND NUMERO = :NUMERO; END",
        "CREATE OR ALTER PROCEDURE STAMPA_FR_ORDINI (ANNO INTEGER, NUMERO INTEGER) RETURNS "
        "(NUMERODOC INTEGER) AS BEGIN END",
        "DROP PROCEDURE RIEPILOGO_IVA",
        "DROP INDEX XA_ORDINI_TOTALEDOC",
        "DROP INDEX XD_ORDINI_TOTALEDOC"};
    for (const char *colonna : {"IMPONIBILEDOC", "IMPOSTADOC", "TOTALEDOC"})
        earlier << QStringLiteral("ALTER TABLE ORDINI DROP %1").arg(colonna);
    return earlier << "DROP SEQUENCE GEN_VERSIONE_ARCHIVIO"
                   << "INSERT INTO ORDINI (ANNO, NUMERO) VALUES (2024, 1)"
                   << "INSERT INTO ORDINI (ANNO, NUMERO, TOTALE) VALUES (2024, 2, 5)"
                   << "INSERT INTO ORDINI_DETTAGLI (ANNO, NUMERO, CODICE, IMPONIBILE, "
                      "ALIQUOTAIVA) SELECT 2024, 1, R, 0.3333, 22 FROM (SELECT 1 R FROM "
                      "RDB$DATABASE UNION ALL SELECT 2 FROM RDB$DATABASE UNION ALL SELECT 3 "
                      "FROM RDB$DATABASE)";
}

} // namespace ArchivioPrecedente
