#include "ColonneRicerca.h"

#include "Attachment.h"
#include "ModificaSchema.h"

#include <QSet>
#include <QStringList>

namespace ColonneRicerca
{

QVector<Colonna> colonne()
{
    return {
        {QStringLiteral("CLIENTI"), QStringLiteral("DOCUMENTO"), 100},
        {QStringLiteral("CLIENTI"), QStringLiteral("CAP"), 10},
        {QStringLiteral("FORNITORI"), QStringLiteral("CAP"), 10},
        {QStringLiteral("FORNITORI"), QStringLiteral("RIFERIMENTO"), 120},
        {QStringLiteral("ARTICOLI"), QStringLiteral("CODICEBARRE"), 40},
        {QStringLiteral("ARTICOLI"), QStringLiteral("POSIZIONE"), 40},
        {QStringLiteral("ARTICOLI"), QStringLiteral("RIPIANO"), 40},
        {QStringLiteral("ARTICOLI"), QStringLiteral("NOTEBREVI"), 200},
        {QStringLiteral("ARTICOLI"), QStringLiteral("PERCORSOFOTO"), 1000},
        {QStringLiteral("ORDINI"), QStringLiteral("SIGLA"), 40},
        {QStringLiteral("ORDINI"), QStringLiteral("NOTEBREVI"), 200},
        {QStringLiteral("ORDINI"), QStringLiteral("DES_CAP"), 10},
        {QStringLiteral("ORDINI"), QStringLiteral("ORA"), 8},
    };
}

QString copia(const QString &colonna)
{
    return QStringLiteral("ORD_") + colonna;
}

QString ordinamento(const QString &tabella, const QString &colonna)
{
    for (const Colonna &c : colonne())
        if (c.tabella == tabella && c.colonna == colonna)
            return QStringLiteral("%1=%2;%2 DESC").arg(colonna, copia(colonna));
    return QStringLiteral("%1=%1;%1 DESC").arg(colonna);
}

namespace
{

// The trigger of a table: every copy of it follows its column.
QString trigger(const QString &tabella)
{
    QStringList assegnazioni;
    for (const Colonna &c : colonne())
        if (c.tabella == tabella)
            assegnazioni.append(
                QStringLiteral("NEW.%1 = UPPER(NEW.%2);").arg(copia(c.colonna), c.colonna));
    return QStringLiteral("CREATE OR ALTER TRIGGER %1_ORD FOR %1 ACTIVE BEFORE INSERT OR UPDATE "
                          "POSITION 30 AS BEGIN %2 END")
        .arg(tabella, assegnazioni.join(QLatin1Char(' ')));
}

// The mark a table's trigger carries once its copies have been filled.
const QString Riempite = QStringLiteral("copie riempite");

// Brings a table's copies up to date: the columns it lacks, the trigger that keeps them (so
// that rows written meanwhile by others get theirs), then the filling with the mark that it is
// done. Each step commits on its own; a step refused now is taken again at the next opening,
// from where it stopped. True when the table is done.
bool completaTabella(db::Attachment &archivio, const QString &tabella,
                     const QVector<Colonna> &mancanti)
{
    QStringList aggiunte, assegnazioni;
    for (const Colonna &c : mancanti)
        aggiunte.append(QStringLiteral("ALTER TABLE %1 ADD %2 VARCHAR(%3)")
                            .arg(tabella, copia(c.colonna))
                            .arg(c.lunghezza));
    for (const Colonna &c : colonne())
        if (c.tabella == tabella)
            assegnazioni.append(QStringLiteral("%1 = UPPER(%2)").arg(copia(c.colonna), c.colonna));
    // the new columns can be written only once they are committed, the trigger only acts once
    // it is
    return (aggiunte.isEmpty() || ModificaSchema::esegui(archivio, aggiunte)) &&
           ModificaSchema::esegui(archivio, {trigger(tabella)}) &&
           ModificaSchema::esegui(
               archivio,
               {QStringLiteral("UPDATE %1 SET %2")
                    .arg(tabella, assegnazioni.join(QStringLiteral(", "))),
                QStringLiteral("COMMENT ON TRIGGER %1_ORD IS '%2'").arg(tabella, Riempite)});
}

// The tables whose copies are not all there and filled; `mancanti` gets the copies missing.
QStringList tabelleDaCompletare(db::Attachment &archivio, QVector<Colonna> &mancanti)
{
    const QSet<QString> presenti = ModificaSchema::nomi(
        archivio, QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) || '.' || "
                                 "TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE "
                                 "RDB$FIELD_NAME STARTING WITH 'ORD_'"));
    const QSet<QString> riempite = ModificaSchema::nomi(
        archivio, QStringLiteral("SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE "
                                 "CAST(RDB$DESCRIPTION AS VARCHAR(40)) = '%1'")
                      .arg(Riempite));
    QStringList tabelle;
    for (const Colonna &c : colonne()) {
        const bool presente = presenti.contains(c.tabella + QLatin1Char('.') + copia(c.colonna));
        if (!presente)
            mancanti.append(c);
        if ((!presente || !riempite.contains(c.tabella + QStringLiteral("_ORD"))) &&
            !tabelle.contains(c.tabella))
            tabelle.append(c.tabella);
    }
    return tabelle;
}

// The indexes on a column itself that its copy's take the place of.
QString indiceSuperato(const Colonna &c, const char *verso)
{
    return QStringLiteral("%1_%2_%3").arg(QLatin1String(verso), c.tabella, c.colonna).left(31);
}

} // namespace

bool complete(db::Attachment &archivio)
{
    QVector<Colonna> mancanti;
    if (!tabelleDaCompletare(archivio, mancanti).isEmpty())
        return false;
    const QSet<QString> indici = ModificaSchema::indici(archivio);
    for (const Colonna &c : colonne())
        for (const char *verso : {"XA", "XD"})
            if (indici.contains(indiceSuperato(c, verso)))
                return false;
    return true;
}

int aggiungiMancanti(db::Attachment &archivio, const std::function<void(int, int)> &avanza)
{
    QVector<Colonna> mancanti;
    const QStringList tabelle = tabelleDaCompletare(archivio, mancanti);
    int aggiunte = 0;
    QStringList fatte;
    for (int k = 0; k < tabelle.size(); ++k) {
        const QString &tabella = tabelle[k];
        if (avanza)
            avanza(k, int(tabelle.size()));
        QVector<Colonna> diTabella;
        for (const Colonna &c : mancanti)
            if (c.tabella == tabella)
                diTabella.append(c);
        if (completaTabella(archivio, tabella, diTabella)) {
            aggiunte += int(diTabella.size());
            fatte.append(tabella);
        }
    }
    // the orderings of a table done go by the copies: the indexes on the columns themselves
    // only cost
    const QSet<QString> indici = ModificaSchema::indici(archivio);
    for (const Colonna &c : colonne()) {
        if (tabelle.contains(c.tabella) && !fatte.contains(c.tabella))
            continue;
        for (const char *verso : {"XA", "XD"}) {
            const QString nome = indiceSuperato(c, verso);
            if (indici.contains(nome))
                ModificaSchema::esegui(archivio, {QStringLiteral("DROP INDEX %1").arg(nome)});
        }
    }
    return aggiunte;
}

} // namespace ColonneRicerca
