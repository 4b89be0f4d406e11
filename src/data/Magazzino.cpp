/*
 * Installs the warehouse's tables and routines in an archive, and switches its triggers and
 * indexes off and on around a load of many rows. A load calls sospendi, writes its lines, then
 * scriviMovimenti, then riattiva. The state is kept nowhere but in the system tables: whatever is
 * found inactive there makes the archive incomplete, which is how an interrupted load is noticed
 * and put right by aggiungiMancanti.
 */
#include "Magazzino.h"

#include "Attachment.h"
#include "CreazioneArchivio.h"
#include "ModificaSchema.h"
#include "SqlScript.h"
#include "Transaction.h"

#include <QStringList>

namespace Magazzino
{

namespace
{

// What a load of many rows switches off.
const QStringList TriggerDelleRighe{QStringLiteral("ORDINI_DETTAGLI_MOVIMENTO"),
                                    QStringLiteral("CARICHI_DETTAGLI_MOVIMENTO"),
                                    QStringLiteral("MOVIMENTI_MAGAZZINO_ARTICOLO")};
const QStringList IndiciDeiMovimenti{
    QStringLiteral("XM_MOVIMENTI_ARTICOLO"), QStringLiteral("XM_MOVIMENTI_ARTICOLO_TIPO"),
    QStringLiteral("XM_MOVIMENTI_TIPO_DATA"), QStringLiteral("XM_MOVIMENTI_CARICO"),
    QStringLiteral("XM_MOVIMENTI_ORDINE")};

// Makes the inside of an SQL IN list: A and B give 'A', 'B'. Quotes within a name are not doubled,
// so it is for plain identifiers.
QString elenco(const QStringList &nomi)
{
    return QStringLiteral("'%1'").arg(nomi.join(QStringLiteral("', '")));
}

// Sees only what exists and is inactive; a trigger or index that is not there does not count, so
// completo looks for the triggers separately.
bool qualcosaSpento(db::Attachment &archivio)
{
    return !ModificaSchema::nomi(
                archivio,
                QStringLiteral("SELECT RDB$TRIGGER_NAME FROM RDB$TRIGGERS WHERE "
                               "RDB$TRIGGER_INACTIVE = 1 AND RDB$TRIGGER_NAME IN (%1) UNION ALL "
                               "SELECT RDB$INDEX_NAME FROM RDB$INDICES WHERE RDB$INDEX_INACTIVE = "
                               "1 AND RDB$INDEX_NAME IN (%2)")
                    .arg(elenco(TriggerDelleRighe), elenco(IndiciDeiMovimenti)))
                .isEmpty();
}

// One table answers for all of them, since aggiungiMancanti creates them in a single transaction.
bool tabelle(db::Attachment &archivio)
{
    return !ModificaSchema::nomi(archivio, QStringLiteral("SELECT RDB$RELATION_NAME FROM "
                                                          "RDB$RELATIONS WHERE RDB$RELATION_NAME "
                                                          "= 'MOVIMENTI_MAGAZZINO'"))
                .isEmpty();
}

} // namespace

bool completo(db::Attachment &archivio)
{
    // every trigger of the warehouse's script is there (a later version may add one)
    const QStringList trigger = CreazioneArchivio::aggiuntiDopo().trigger;
    // The names found are a set and are compared by number, so the list of triggers must not hold
    // a name twice: the sizes would never agree.
    return tabelle(archivio) &&
           ModificaSchema::nomi(archivio,
                                QStringLiteral("SELECT RDB$TRIGGER_NAME FROM RDB$TRIGGERS WHERE "
                                               "RDB$TRIGGER_NAME IN (%1)")
                                    .arg(elenco(trigger)))
                   .size() == trigger.size() &&
           !qualcosaSpento(archivio);
}

// Needs the warehouse in place: a trigger or index not there makes its ALTER fail, and the whole
// batch is undone.
bool sospendi(db::Attachment &archivio)
{
    QStringList istruzioni;
    for (const QString &trigger : TriggerDelleRighe)
        istruzioni.append(QStringLiteral("ALTER TRIGGER %1 INACTIVE").arg(trigger));
    for (const QString &indice : IndiciDeiMovimenti)
        istruzioni.append(QStringLiteral("ALTER INDEX %1 INACTIVE").arg(indice));
    return ModificaSchema::esegui(archivio, istruzioni);
}

// Refusals are not reported: what stays off keeps completo false, and aggiungiMancanti calls this
// again. The triggers go together, so they are never left half on.
void riattiva(db::Attachment &archivio)
{
    // each index is built as it is switched on: one at a time
    for (const QString &indice : IndiciDeiMovimenti)
        ModificaSchema::esegui(archivio, {QStringLiteral("ALTER INDEX %1 ACTIVE").arg(indice)});
    QStringList trigger;
    for (const QString &t : TriggerDelleRighe)
        trigger.append(QStringLiteral("ALTER TRIGGER %1 ACTIVE").arg(t));
    ModificaSchema::esegui(archivio, trigger);
}

// To be run once, with the triggers off: the last statement sums the whole movements table and
// adds it to the articles' figures, so movements already counted would count twice. An article at
// 0 with 10 received at 2, then 5 at 3, and 4 sold gets quantity 11, bought 15, sold 4, purchase
// price 3 (the latest receipt, the higher CODICE deciding within a date) and stock value 11 * 3 =
// 33.
void scriviMovimenti(db::Attachment &archivio, db::Transaction &transaction)
{
    // Order lines without an article have no stock to move and are left out; an order without a
    // date counts as of today.
    archivio.executeImmediate(
        transaction,
        QStringLiteral(
            "INSERT INTO MOVIMENTI_MAGAZZINO (CODICE, DATA, TIPO, C_ARTICOLO, QUANTITA, VALORE, "
            "ANNO, NUMERO, C_ORDINE_DETTAGLIO) SELECT GEN_ID(GEN_MOVIMENTI_MAGAZZINO, 1), "
            "COALESCE(O.DATA, CURRENT_DATE), 'S', D.C_ARTICOLO, COALESCE(D.QUANTITA, 0), "
            "D.IMPONIBILE, D.ANNO, D.NUMERO, D.CODICE FROM ORDINI_DETTAGLI D JOIN ORDINI O ON "
            "O.ANNO = D.ANNO AND O.NUMERO = D.NUMERO WHERE D.C_ARTICOLO IS NOT NULL"));
    archivio.executeImmediate(
        transaction,
        QStringLiteral(
            "INSERT INTO MOVIMENTI_MAGAZZINO (CODICE, DATA, TIPO, C_ARTICOLO, QUANTITA, PREZZO, "
            "VALORE, C_CARICO_DETTAGLIO) SELECT GEN_ID(GEN_MOVIMENTI_MAGAZZINO, 1), C.DATA, 'C', "
            "D.C_ARTICOLO, D.QUANTITA, D.PREZZOACQUISTO, D.TOTALE, D.CODICE FROM "
            "CARICHI_DETTAGLI D JOIN CARICHI C ON C.CODICE = D.C_CARICO"));
    // what MUOVI_ARTICOLO does movement by movement, for all of them in one pass
    archivio.executeImmediate(
        transaction,
        QStringLiteral(
            "MERGE INTO ARTICOLI A USING (SELECT C_ARTICOLO, "
            "SUM(IIF(TIPO = 'S', -QUANTITA, QUANTITA)) G, "
            "SUM(IIF(TIPO = 'C', QUANTITA, 0)) QA, SUM(IIF(TIPO = 'C', COALESCE(VALORE, 0), 0)) VA, "
            "SUM(IIF(TIPO = 'S', QUANTITA, 0)) QV, SUM(IIF(TIPO = 'S', COALESCE(VALORE, 0), 0)) VV, "
            "MAX(IIF(TIPO = 'C' AND R = 1, PREZZO, NULL)) UP, MAX(IIF(TIPO = 'C', DATA, NULL)) UA, "
            "MAX(IIF(TIPO = 'S', DATA, NULL)) UV "
            "FROM (SELECT M.C_ARTICOLO, M.TIPO, M.QUANTITA, M.VALORE, M.PREZZO, M.DATA, "
            "ROW_NUMBER() OVER (PARTITION BY M.C_ARTICOLO, M.TIPO ORDER BY M.DATA DESC, M.CODICE "
            "DESC) R FROM MOVIMENTI_MAGAZZINO M) GROUP BY C_ARTICOLO) M ON A.CODICE = M.C_ARTICOLO "
            "WHEN MATCHED THEN UPDATE SET "
            "QUANTITA = COALESCE(A.QUANTITA, 0) + M.G, "
            "QUANTITAACQ = COALESCE(A.QUANTITAACQ, 0) + M.QA, "
            "VALOREACQ = COALESCE(A.VALOREACQ, 0) + M.VA, "
            "QUANTITAVEN = COALESCE(A.QUANTITAVEN, 0) + M.QV, "
            "VALOREVEN = COALESCE(A.VALOREVEN, 0) + M.VV, "
            "PREZZOACQUISTO = COALESCE(M.UP, A.PREZZOACQUISTO), "
            "DATAULTIMOACQUISTO = COALESCE(M.UA, A.DATAULTIMOACQUISTO), "
            "DATAULTIMAVENDITA = COALESCE(M.UV, A.DATAULTIMAVENDITA), "
            "VALOREMAGAZZINO = CAST((COALESCE(A.QUANTITA, 0) + M.G) * COALESCE(M.UP, "
            "A.PREZZOACQUISTO, 0) AS NUMERIC(18,4))"));
}

void aggiungiMancanti(db::Attachment &archivio)
{
    if (completo(archivio))
        return;
    // the tables together or not at all: a half-made warehouse would never be completed
    if (!tabelle(archivio) &&
        !ModificaSchema::esegui(archivio, db::splitScript(CreazioneArchivio::scriptMagazzino())))
        return;
    // Stops at the first refusal, which keeps the script's order. The next call starts again from
    // the first statement, so each one must also be accepted by an archive that already has its
    // routine.
    for (const QString &istruzione : db::splitScript(CreazioneArchivio::scriptRoutineMagazzino()))
        if (!ModificaSchema::esegui(archivio, {istruzione}))
            return;
    // what a load of many rows stopped in the middle left off (the routines above switched on
    // its triggers)
    if (qualcosaSpento(archivio))
        riattiva(archivio);
}

} // namespace Magazzino
