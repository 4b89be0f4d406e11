/*
 * Builds lists of SQL strings that turn a newly created archive into an earlier layout, and runs
 * none of them itself. The longer list starts with the shorter one, so the warehouse is taken out
 * before the order tables are changed and filled. The caller has to run the statements one by one
 * in list order, since each drop counts on the earlier ones having removed what still used the
 * object.
 */
#pragma once

#include <QStringList>

namespace ArchivioPrecedente
{

// What takes the warehouse out of a new archive, as the versions before it had none; the
// statistics stay, reading no movements.
inline QStringList senzaMagazzino()
{
    QStringList earlier;
    // Triggers go first: Firebird refuses to drop a procedure or table that a trigger elsewhere
    // still uses.
    for (const char *trigger :
         {"ORDINI_DATA_MOVIMENTI", "ANNI_VENDITE_RESTANO", "ORDINI_DETTAGLI_MOVIMENTO", "CARICHI_DATA",
          "CARICHI_DETTAGLI_MOVIMENTO", "CARICHI_DETTAGLI_TOTALE_CARICO", "CARICHI_DETTAGLI_TOTALE",
          "MOVIMENTI_MAGAZZINO_ARTICOLO",
          "MOVIMENTI_MAGAZZINO_CODICE"})
        earlier << QStringLiteral("DROP TRIGGER %1").arg(trigger);
    // The three statistics keep their names and parameters, but their empty bodies read no table.
    // That frees the tables, which can only be dropped after this.
    earlier << "DROP PROCEDURE MUOVI_ARTICOLO"
            << "DROP PROCEDURE RICALCOLA_GIACENZE"
            << "CREATE OR ALTER PROCEDURE STAT_CATEGORIE_ART (ANNO INTEGER, OPERAZIONE CHAR(1), "
               "DAL DATE, AL DATE) RETURNS (CATEGORIA_OUT VARCHAR(120), NUMEROARTICOLI INTEGER) "
               "AS BEGIN END"
            << "CREATE OR ALTER PROCEDURE STAT_MOVIMENTI_ART (ANNO INTEGER, OPERAZIONE CHAR(1), "
               "DAL DATE, AL DATE) RETURNS (MESE_OUT INTEGER, NUMEROMOVIMENTI INTEGER) AS BEGIN "
               "END"
            << "CREATE OR ALTER PROCEDURE STAT_CLASSIFICA_ART (ANNO INTEGER, OPERAZIONE CHAR(1), "
               "DAL DATE, AL DATE) RETURNS (SIGLA_OUT VARCHAR(40), DESCRIZIONE_OUT VARCHAR(200), "
               "QUANTITA_OUT DOUBLE PRECISION, VALORE_OUT NUMERIC(18,4)) AS BEGIN END"
            << "DROP INDEX XM_ARTICOLI_SOTTO_SCORTA"
            << "DROP TABLE MOVIMENTI_MAGAZZINO"
            << "DROP TABLE CARICHI_DETTAGLI"
            << "DROP TABLE CARICHI";
    // Dropping a table leaves its sequences behind, so each needs a statement of its own.
    for (const char *sequenza : {"GEN_CARICHI", "GEN_CARICHI_DETTAGLI", "GEN_MOVIMENTI_MAGAZZINO"})
        earlier << QStringLiteral("DROP SEQUENCE %1").arg(sequenza);
    return earlier;
}

// What makes a new archive one as the version before the document's figures left it, holding
// order 2024/1 of three lines of 0,3333 at 22 % (0,9999 taxable, 1,2199 in all; 0,99 + 0,22 on
// paper) and order 2024/2 with no lines.
inline QStringList istruzioni()
{
    // With the warehouse triggers already gone, the order rows inserted at the end set off none of
    // them.
    QStringList earlier = senzaMagazzino();
    // The rewritten procedures and the dropped indexes no longer name the three document columns.
    // The year 2024 has to exist before its orders.
    earlier << QStringList{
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
    // This must come after the list above: Firebird does not drop a column that a procedure or an
    // index still uses.
    for (const char *colonna : {"IMPONIBILEDOC", "IMPOSTADOC", "TOTALEDOC"})
        earlier << QStringLiteral("ALTER TABLE ORDINI DROP %1").arg(colonna);
    // RDB$DATABASE holds one row, so the union yields R = 1, 2 and 3, the codes of the three
    // lines. Order 2 gets a total of 5 with no lines behind it.
    return earlier << "DROP SEQUENCE GEN_VERSIONE_ARCHIVIO"
                   << "INSERT INTO ORDINI (ANNO, NUMERO) VALUES (2024, 1)"
                   << "INSERT INTO ORDINI (ANNO, NUMERO, TOTALE) VALUES (2024, 2, 5)"
                   << "INSERT INTO ORDINI_DETTAGLI (ANNO, NUMERO, CODICE, IMPONIBILE, "
                      "ALIQUOTAIVA) SELECT 2024, 1, R, 0.3333, 22 FROM (SELECT 1 R FROM "
                      "RDB$DATABASE UNION ALL SELECT 2 FROM RDB$DATABASE UNION ALL SELECT 3 "
                      "FROM RDB$DATABASE)";
}

} // namespace ArchivioPrecedente
