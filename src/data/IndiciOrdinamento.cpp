/*
 * Declares the columns each list can be ordered by and turns them into index statements, run only
 * where the archive needs them. Data goes one way: the declared tables, their columns swapped for
 * the copies in capitals, a name and a statement per index, then a comparison with the system
 * tables that keeps what is missing or switched off. Creating, checking and suspending all start
 * from the same generated list, so a name must come out the same on every call. Suspended indexes
 * stay off until aggiungiMancanti runs.
 */
#include "IndiciOrdinamento.h"

#include "Attachment.h"
#include "ColonneRicerca.h"
#include "ModificaSchema.h"

#include <QSet>

namespace IndiciOrdinamento
{

namespace
{

// A column with a copy in capitals is ordered by the copy: the index goes there.
QStringList perCopie(const QString &tabella, QStringList colonne)
{
    // The swap keeps the column's place in the list and comes before any name is built, so the
    // index is named after the copy too. The key does not pass through here.
    for (const ColonneRicerca::Colonna &c : ColonneRicerca::colonne())
        if (c.tabella == tabella)
            for (QString &colonna : colonne)
                if (colonna == c.colonna)
                    colonna = ColonneRicerca::copia(colonna);
    return colonne;
}

QVector<Tabella> tabelleDichiarate()
{
    // Shared by CLIENTI and FORNITORI: a column added here has to exist in both tables and costs
    // four more indexes, an ascending and a descending one in each.
    const QStringList recapito{
        QStringLiteral("ATTIVO"),    QStringLiteral("SIGLA"),       QStringLiteral("INDIRIZZO"),
        QStringLiteral("C_COMUNE"),  QStringLiteral("CAP"),         QStringLiteral("TELEFONO1"),
        QStringLiteral("TELEFONO2"), QStringLiteral("TELEFONO3"),   QStringLiteral("FAX"),
        QStringLiteral("EMAIL"),     QStringLiteral("CODFISCPIVA"), QStringLiteral("NOTEBREVI")};
    // Where ORDINI has no TOTALEDOC yet, TotaliDocumento::aggiungiMancanti adds it: until then the
    // two indexes on it are refused and stay among the missing.
    return {
        {QStringLiteral("ANNI"),
         QStringLiteral("ANNO"),
         {QStringLiteral("INCREMENTALEORDINI"), QStringLiteral("NOTEBREVI")}},
        {QStringLiteral("COMUNI"),
         QStringLiteral("CODICE"),
         {QStringLiteral("DESCRIZIONE"), QStringLiteral("SIGLAPROVINCIA"), QStringLiteral("CAP")}},
        {QStringLiteral("CATEGORIE"), QStringLiteral("CODICE"), {QStringLiteral("DESCRIZIONE")}},
        {QStringLiteral("UNITAMISURA"), QStringLiteral("CODICE"), {QStringLiteral("DESCRIZIONE")}},
        {QStringLiteral("CLIENTI"), QStringLiteral("CODICE"),
         recapito + QStringList{QStringLiteral("NOMINATIVO"), QStringLiteral("DOCUMENTO"),
                                QStringLiteral("SALDO")}},
        {QStringLiteral("FORNITORI"), QStringLiteral("CODICE"),
         recapito + QStringList{QStringLiteral("RAGIONESOCIALE"), QStringLiteral("RIFERIMENTO"),
                                QStringLiteral("SALDOARTICOLI")}},
        // every ordering of the articles windows: an insert pays for each of them (see
        // bench_inserimento), a list of many articles would otherwise be sorted whole
        {QStringLiteral("ARTICOLI"),
         QStringLiteral("CODICE"),
         {QStringLiteral("ATTIVO"),
          QStringLiteral("SIGLA"),
          QStringLiteral("DESCRIZIONE"),
          QStringLiteral("CODICEBARRE"),
          QStringLiteral("C_CATEGORIA"),
          QStringLiteral("POSIZIONE"),
          QStringLiteral("RIPIANO"),
          QStringLiteral("PREZZOACQUISTO"),
          QStringLiteral("RICARICO"),
          QStringLiteral("PREZZOVENDITA"),
          QStringLiteral("PERC_IVA"),
          QStringLiteral("PREZZOPUBBLICO"),
          QStringLiteral("PREZZOSCONTATO"),
          QStringLiteral("DATAULTIMOACQUISTO"),
          QStringLiteral("DATAULTIMAVENDITA"),
          QStringLiteral("SCORTAMINIMA"),
          QStringLiteral("QUANTITA"),
          QStringLiteral("NOTEBREVI"),
          QStringLiteral("QUANTITAACQ"),
          QStringLiteral("QUANTITAVEN"),
          QStringLiteral("VALOREACQ"),
          QStringLiteral("VALOREVEN"),
          QStringLiteral("VALOREMAGAZZINO"),
          QStringLiteral("C_MAGAZZINO"),
          QStringLiteral("C_SCAFFALE"),
          QStringLiteral("C_FORNITORE"),
          QStringLiteral("DES_FORNITORE"),
          QStringLiteral("PERCORSOFOTO"),
          QStringLiteral("SCONTO1"),
          QStringLiteral("SCONTO2"),
          QStringLiteral("SCONTO3"),
          QStringLiteral("SPESETRASPORTO"),
          QStringLiteral("SCONTOVENDITA"),
          QStringLiteral("PREZZOACQUISTONETTO"),
          QStringLiteral("AGGIORNAMENTOPREZZI"),
          QStringLiteral("PREZZOCATALOGO"),
          QStringLiteral("DATAULTIMAMODIFICA"),
          QStringLiteral("C_UNITAMISURA"),
          QStringLiteral("PEZZICONFEZIONE"),
          QStringLiteral("PREZZONASCOSTO")}},
        // every ordering of the orders list; an order's key is its year and number, the list
        // holds one year
        {QStringLiteral("ORDINI"),
         QStringLiteral("ANNO, NUMERO"),
         {QStringLiteral("DATA"),          QStringLiteral("SIGLA"),
          QStringLiteral("C_CLIENTE"),     QStringLiteral("C_NOTA"),
          QStringLiteral("NOTEBREVI"),     QStringLiteral("DES_NOMINATIVO"),
          QStringLiteral("DES_INDIRIZZO"), QStringLiteral("DES_COMUNE"),
          QStringLiteral("DES_CAP"),       QStringLiteral("DES_SIGLAPROVINCIA"),
          QStringLiteral("DATATRASPORTO"), QStringLiteral("ORA"),
          QStringLiteral("NUMEROCOLLI"),   QStringLiteral("PESOCOLLI"),
          QStringLiteral("C_VETTORE"),     QStringLiteral("TIPOTRASPORTO"),
          QStringLiteral("IMPONIBILE"),    QStringLiteral("IMPOSTA"),
          QStringLiteral("SPESE"),         QStringLiteral("SCONTI"),
          QStringLiteral("SPESEIVATE"),    QStringLiteral("SCONTIIVATI"),
          QStringLiteral("TOTALE"),        QStringLiteral("C_CAUSALE"),
          QStringLiteral("C_PORTO"),       QStringLiteral("C_CONDPAGAMENTO"),
          QStringLiteral("TOTALEDOC")}},
        {QStringLiteral("ORDINI"), QStringLiteral("ANNO"), {QStringLiteral("NUMERO")}, false},
        {QStringLiteral("CARICHI"),
         QStringLiteral("CODICE"),
         {QStringLiteral("DATA"), QStringLiteral("C_FORNITORE"), QStringLiteral("RIFERIMENTO"),
          QStringLiteral("NOTEBREVI"), QStringLiteral("TOTALE")}},
    };
}

} // namespace

QVector<Tabella> tabelle()
{
    QVector<Tabella> risultato = tabelleDichiarate();
    for (Tabella &t : risultato)
        t.colonne = perCopie(t.tabella, t.colonne);
    return risultato;
}

namespace
{

// The name is the only link between a declared index and the one in the archive: with another form
// here, the existing indexes would look missing and be built a second time. The cut also limits
// the columns: XA_ARTICOLI_ takes 12 characters, so two columns of ARTICOLI must differ within
// their first 19.
QString nome(const QString &verso, const QString &tabella, const QString &colonna)
{
    // names hold at most 31 characters
    QString parte = colonna;
    // A key of several columns becomes one identifier: XD, ORDINI and "ANNO, NUMERO" give
    // XD_ORDINI_ANNO_NUMERO.
    parte.replace(QStringLiteral(", "), QStringLiteral("_"));
    return QStringLiteral("%1_%2_%3").arg(verso, tabella, parte).left(31);
}

} // namespace

QVector<Indice> indici()
{
    QVector<Indice> risultato;
    for (const Tabella &t : tabelle()) {
        for (const QString &c : t.colonne) {
            // For TOTALEDOC of ORDINI this gives XA_ORDINI_TOTALEDOC on (TOTALEDOC, ANNO, NUMERO):
            // the key at the end puts rows with equal values in a fixed order.
            risultato.append(
                {nome(QStringLiteral("XA"), t.tabella, c),
                 QStringLiteral("CREATE INDEX %1 ON %2 (%3, %4)")
                     .arg(nome(QStringLiteral("XA"), t.tabella, c), t.tabella, c, t.chiave),
                 t.tabella});
            // The engine walks an index in one direction only, so the opposite ordering needs an
            // index of its own.
            risultato.append(
                {nome(QStringLiteral("XD"), t.tabella, c),
                 QStringLiteral("CREATE DESCENDING INDEX %1 ON %2 (%3, %4)")
                     .arg(nome(QStringLiteral("XD"), t.tabella, c), t.tabella, c, t.chiave),
                 t.tabella});
        }
        // False for the second ORDINI entry, keyed by ANNO alone: the descending index on ANNO,
        // NUMERO from the first entry already begins with the year.
        if (!t.indiceChiave)
            continue;
        // Named in the same way as the descending column indexes, so a key listed among its own
        // table's ordering columns would give one name twice.
        risultato.append(
            {nome(QStringLiteral("XD"), t.tabella, t.chiave),
             QStringLiteral("CREATE DESCENDING INDEX %1 ON %2 (%3)")
                 .arg(nome(QStringLiteral("XD"), t.tabella, t.chiave), t.tabella, t.chiave),
             t.tabella});
    }
    return risultato;
}

namespace
{

// The ordering indexes not there, or there but switched off.
QVector<Indice> daFare(db::Attachment &archivio)
{
    const QSet<QString> presenti = ModificaSchema::indici(archivio);
    const QSet<QString> spenti = ModificaSchema::nomi(
        archivio,
        QStringLiteral("SELECT RDB$INDEX_NAME FROM RDB$INDICES WHERE RDB$INDEX_INACTIVE = 1"));
    QVector<Indice> risultato;
    // Only names are compared: an index whose columns change while its name stays counts as
    // present and is not rebuilt.
    for (Indice i : indici()) {
        // Looked at before the present ones, because a switched-off index is still listed in
        // RDB$INDICES: the other way round it would be skipped and stay off.
        if (spenti.contains(i.nome))
            i.istruzione = QStringLiteral("ALTER INDEX %1 ACTIVE").arg(i.nome);
        else if (presenti.contains(i.nome))
            continue;
        risultato.append(i);
    }
    return risultato;
}

} // namespace

bool tuttiPresenti(db::Attachment &archivio)
{
    return daFare(archivio).isEmpty();
}

int aggiungiMancanti(db::Attachment &archivio, const std::function<void(int, int)> &avanza)
{
    const QVector<Indice> mancanti = daFare(archivio);
    int creati = 0;
    for (int k = 0; k < mancanti.size(); ++k) {
        const Indice &i = mancanti[k];
        // With 3 to make it hears (0, 3), (1, 3) and (2, 3); no call tells of the end.
        if (avanza)
            avanza(k, int(mancanti.size()));
        // One statement per call, so a refusal costs that index alone and the loop goes on. The
        // count takes in the indexes switched on again as well as the new ones; a lost connection
        // leaves the loop as an exception.
        if (ModificaSchema::esegui(archivio, {i.istruzione}))
            ++creati;
    }
    return creati;
}

// Goes through the whole declared list, not what the archive holds: one index not there makes its
// ALTER fail, and the batch is undone for all the tables. Table names are matched exactly, in
// capitals.
bool sospendi(db::Attachment &archivio, const QStringList &tabelle)
{
    QStringList istruzioni;
    for (const Indice &i : indici())
        if (tabelle.contains(i.tabella))
            istruzioni.append(QStringLiteral("ALTER INDEX %1 INACTIVE").arg(i.nome));
    return ModificaSchema::esegui(archivio, istruzioni);
}

} // namespace IndiciOrdinamento
