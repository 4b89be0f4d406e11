#include "IndiciOrdinamento.h"

#include "Attachment.h"
#include "ColonneRicerca.h"
#include "DbError.h"
#include "Statement.h"
#include "Transaction.h"

#include <QSet>

namespace IndiciOrdinamento
{

namespace
{

// A column with a copy in capitals is ordered by the copy: the index goes there.
QStringList perCopie(const QString &tabella, QStringList colonne)
{
    for (const ColonneRicerca::Colonna &c : ColonneRicerca::colonne())
        if (c.tabella == tabella)
            for (QString &colonna : colonne)
                if (colonna == c.colonna)
                    colonna = ColonneRicerca::copia(colonna);
    return colonne;
}

QVector<Tabella> tabelleDichiarate()
{
    const QStringList recapito{
        QStringLiteral("ATTIVO"),    QStringLiteral("SIGLA"),       QStringLiteral("INDIRIZZO"),
        QStringLiteral("C_COMUNE"),  QStringLiteral("CAP"),         QStringLiteral("TELEFONO1"),
        QStringLiteral("TELEFONO2"), QStringLiteral("TELEFONO3"),   QStringLiteral("FAX"),
        QStringLiteral("EMAIL"),     QStringLiteral("CODFISCPIVA"), QStringLiteral("NOTEBREVI")};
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
        // the columns the articles windows show or write; the other orderings sort unindexed
        {QStringLiteral("ARTICOLI"),
         QStringLiteral("CODICE"),
         {QStringLiteral("ATTIVO"), QStringLiteral("SIGLA"), QStringLiteral("DESCRIZIONE"),
          QStringLiteral("CODICEBARRE"), QStringLiteral("C_CATEGORIA"),
          QStringLiteral("PREZZOSCONTATO"), QStringLiteral("NOTEBREVI"),
          QStringLiteral("C_FORNITORE"), QStringLiteral("DES_FORNITORE"),
          QStringLiteral("DATAULTIMAMODIFICA"), QStringLiteral("C_UNITAMISURA")}},
        // an order's key is its year and number; the list holds one year
        {QStringLiteral("ORDINI"),
         QStringLiteral("ANNO, NUMERO"),
         {QStringLiteral("DATA"), QStringLiteral("SIGLA"), QStringLiteral("C_CLIENTE"),
          QStringLiteral("DES_NOMINATIVO"), QStringLiteral("TOTALE"), QStringLiteral("NOTEBREVI")}},
        {QStringLiteral("ORDINI"), QStringLiteral("ANNO"), {QStringLiteral("NUMERO")}, false},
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

QString nome(const QString &verso, const QString &tabella, const QString &colonna)
{
    // names hold at most 31 characters
    QString parte = colonna;
    parte.replace(QStringLiteral(", "), QStringLiteral("_"));
    return QStringLiteral("%1_%2_%3").arg(verso, tabella, parte).left(31);
}

} // namespace

QVector<Indice> indici()
{
    QVector<Indice> risultato;
    for (const Tabella &t : tabelle()) {
        for (const QString &c : t.colonne) {
            risultato.append(
                {nome(QStringLiteral("XA"), t.tabella, c),
                 QStringLiteral("CREATE INDEX %1 ON %2 (%3, %4)")
                     .arg(nome(QStringLiteral("XA"), t.tabella, c), t.tabella, c, t.chiave)});
            risultato.append(
                {nome(QStringLiteral("XD"), t.tabella, c),
                 QStringLiteral("CREATE DESCENDING INDEX %1 ON %2 (%3, %4)")
                     .arg(nome(QStringLiteral("XD"), t.tabella, c), t.tabella, c, t.chiave)});
        }
        if (!t.indiceChiave)
            continue;
        risultato.append(
            {nome(QStringLiteral("XD"), t.tabella, t.chiave),
             QStringLiteral("CREATE DESCENDING INDEX %1 ON %2 (%3)")
                 .arg(nome(QStringLiteral("XD"), t.tabella, t.chiave), t.tabella, t.chiave)});
    }
    return risultato;
}

int aggiungiMancanti(db::Attachment &archivio)
{
    QSet<QString> presenti;
    {
        db::Transaction lettura(archivio, db::Transaction::Access::ReadOnly);
        db::Statement s(archivio, lettura,
                        QStringLiteral("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES"));
        s.execute();
        while (s.fetch())
            presenti.insert(s.value(0).toString());
        s.close();
        lettura.commit();
    }
    int creati = 0;
    for (const Indice &i : indici()) {
        if (presenti.contains(i.nome))
            continue;
        db::Transaction t(archivio);
        try {
            archivio.executeImmediate(t, i.istruzione);
            t.commit();
            ++creati;
        } catch (const db::DbError &errore) {
            if (errore.isConnectionLost())
                throw;
            try {
                t.rollback();
            } catch (const db::DbError &) {
            }
        }
    }
    return creati;
}

} // namespace IndiciOrdinamento
