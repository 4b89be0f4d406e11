/*
 * Moves an archive from a plain to a unique index on the articles' bar codes, and tells which
 * articles share a code. rendiUnici clears the blanks, asks doppioni whether a double is left,
 * creates the unique index and only then drops the plain one. It starts from the indexes it finds,
 * so it can be called again after a refusal.
 */
#include "CodiciABarre.h"

#include "Attachment.h"
#include "DbError.h"
#include "ModificaSchema.h"
#include "Statement.h"
#include "Transaction.h"

namespace CodiciABarre
{

const QString IndiceUnico = QStringLiteral("UX_ARTICOLI_CODICEBARRE");

namespace
{

const QString IndiceSemplice = QStringLiteral("IX_ARTICOLI_CODICEBARRE");

} // namespace

bool sonoUnici(db::Attachment &archivio)
{
    return ModificaSchema::indici(archivio).contains(IndiceUnico);
}

bool rendiUnici(db::Attachment &archivio)
{
    if (!sonoUnici(archivio)) {
        // A Firebird unique index accepts many nulls but not two equal blank texts, so the blanks
        // must become null before the index is made.
        ModificaSchema::esegui(
            archivio, {QStringLiteral("UPDATE ARTICOLI SET CODICEBARRE = NULL WHERE "
                                      "CODICEBARRE IS NOT NULL AND TRIM(CODICEBARRE) = ''")});
        // One double is enough to refuse, so the search stops at the first.
        if (!doppioni(archivio, 1).isEmpty())
            return false;
        if (!ModificaSchema::esegui(
                archivio, {QStringLiteral("CREATE UNIQUE INDEX %1 ON ARTICOLI (CODICEBARRE)")
                               .arg(IndiceUnico)}))
            return false;
    }
    // the unique index serves the look-ups the plain one served; one in use now goes next time,
    // and until then the work is not done
    if (ModificaSchema::indici(archivio).contains(IndiceSemplice))
        return ModificaSchema::esegui(archivio,
                                      {QStringLiteral("DROP INDEX %1").arg(IndiceSemplice)});
    return true;
}

QVector<Doppione> doppioni(db::Attachment &archivio, int quanti)
{
    QVector<Doppione> risultato;
    db::Transaction lettura(archivio, db::Transaction::Access::ReadOnly);
    db::Statement codici(
        archivio, lettura,
        QStringLiteral("SELECT FIRST %1 CODICEBARRE FROM ARTICOLI WHERE CODICEBARRE IS NOT NULL "
                       "GROUP BY CODICEBARRE HAVING COUNT(*) > 1 ORDER BY CODICEBARRE")
            .arg(quanti));
    codici.execute();
    while (codici.fetch())
        risultato.append({codici.value(0).toString(), {}});
    codici.close();
    for (Doppione &d : risultato) {
        // An article with a blank SIGLA is named by its code instead: CODICE 42 gives "#42".
        db::Statement sigle(
            archivio, lettura,
            QStringLiteral(
                "SELECT COALESCE(NULLIF(TRIM(SIGLA), ''), '#' || CODICE) FROM ARTICOLI WHERE "
                "CODICEBARRE = :C ORDER BY CODICE"));
        sigle.setParameter(QStringLiteral("C"), d.codice);
        sigle.execute();
        while (sigle.fetch())
            d.articoli.append(sigle.value(0).toString().trimmed());
        sigle.close();
    }
    lettura.commit();
    return risultato;
}

QString altroArticolo(db::Attachment &archivio, const QString &codice, qint64 escluso)
{
    db::Transaction lettura(archivio, db::Transaction::Access::ReadOnly);
    // The inner query reads the stored row of `escluso`, so this must be asked before the change
    // is saved: once that article holds the code, the answer is empty. When several other articles
    // carry the code, the one with the lowest CODICE is named.
    db::Statement s(archivio, lettura,
                    QStringLiteral("SELECT FIRST 1 SIGLA, DESCRIZIONE FROM ARTICOLI WHERE "
                                   "CODICEBARRE = :C AND CODICE <> :K AND NOT EXISTS (SELECT 1 "
                                   "FROM ARTICOLI A WHERE A.CODICE = :K AND A.CODICEBARRE = :C) "
                                   "ORDER BY CODICE"));
    s.setParameter(QStringLiteral("C"), codice);
    s.setParameter(QStringLiteral("K"), escluso);
    s.execute();
    QString articolo;
    if (s.fetch()) {
        const QString sigla = s.value(0).toString().trimmed();
        const QString descrizione = s.value(1).toString().trimmed();
        articolo = sigla.isEmpty() ? descrizione : sigla + QStringLiteral(" - ") + descrizione;
    }
    s.close();
    lettura.commit();
    return articolo;
}

} // namespace CodiciABarre
