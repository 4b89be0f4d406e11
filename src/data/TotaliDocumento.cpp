#include "TotaliDocumento.h"

#include "Attachment.h"
#include "CreazioneArchivio.h"
#include "ModificaSchema.h"
#include "SqlScript.h"

#include <QSet>
#include <QStringList>

namespace TotaliDocumento
{

namespace
{

const QStringList Colonne{QStringLiteral("IMPONIBILEDOC"), QStringLiteral("IMPOSTADOC"),
                          QStringLiteral("TOTALEDOC")};

// The columns of ORDINI among Colonne; `conPredefinito` those that carry their default, which
// is set once they are filled.
QSet<QString> presenti(db::Attachment &archivio, bool conPredefinito)
{
    return ModificaSchema::nomi(
        archivio, QStringLiteral("SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS WHERE "
                                 "RDB$RELATION_NAME = 'ORDINI' AND RDB$FIELD_NAME IN ('%1')%2")
                      .arg(Colonne.join(QStringLiteral("', '")),
                           conPredefinito ? QStringLiteral(" AND RDB$DEFAULT_SOURCE IS NOT NULL")
                                          : QString()));
}

// Fills the orders without figures, skipping those another transaction holds; true when none is
// left.
bool riempi(db::Attachment &archivio)
{
    // an order another transaction holds is refused at once (no schema change waits) and left
    ModificaSchema::esegui(
        archivio,
        {QStringLiteral(
            "EXECUTE BLOCK AS DECLARE A INTEGER; DECLARE N INTEGER; DECLARE I NUMERIC(18,4); "
            "DECLARE V NUMERIC(18,4); BEGIN "
            "FOR SELECT ANNO, NUMERO FROM ORDINI WHERE IMPONIBILEDOC IS NULL OR IMPOSTADOC IS NULL "
            "OR TOTALEDOC IS NULL INTO :A, :N DO BEGIN "
            "SELECT COALESCE(SUM(IMPONIBILE), 0), COALESCE(SUM(IMPOSTA), 0) FROM "
            "RIEPILOGO_IVA(:A, :N) INTO :I, :V; "
            "UPDATE ORDINI SET IMPONIBILEDOC = :I, IMPOSTADOC = :V, TOTALEDOC = :I + :V "
            "WHERE ANNO = :A AND NUMERO = :N; "
            "WHEN ANY DO BEGIN END END END")});
    return ModificaSchema::nomi(archivio, QStringLiteral("SELECT FIRST 1 'x' FROM ORDINI WHERE "
                                                         "IMPONIBILEDOC IS NULL OR IMPOSTADOC IS "
                                                         "NULL OR TOTALEDOC IS NULL"))
        .isEmpty();
}

bool routineRiepilogo(db::Attachment &archivio)
{
    return !ModificaSchema::nomi(archivio,
                                 QStringLiteral("SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES "
                                                "WHERE RDB$PROCEDURE_NAME = 'RIEPILOGO_IVA'"))
                .isEmpty();
}

} // namespace

bool completi(db::Attachment &archivio)
{
    return presenti(archivio, true).size() == Colonne.size() && routineRiepilogo(archivio);
}

void aggiungiMancanti(db::Attachment &archivio, const std::function<void(int, int)> &avanza)
{
    if (completi(archivio))
        return;
    auto passo = [&](int fatti) {
        if (avanza)
            avanza(fatti, 3);
    };
    passo(0);
    const QSet<QString> esistenti = presenti(archivio, false);
    QStringList aggiunte;
    for (const QString &colonna : Colonne)
        if (!esistenti.contains(colonna))
            aggiunte.append(QStringLiteral("ALTER TABLE ORDINI ADD %1 D_MONEY").arg(colonna));
    // a column can be written only once it is committed
    if (!aggiunte.isEmpty() && !ModificaSchema::esegui(archivio, aggiunte))
        return;
    passo(1);
    // the routines of this version: the trigger of the lines keeps the new columns from now on,
    // for every program that writes them
    for (const QString &istruzione : db::splitScript(CreazioneArchivio::scriptRoutine()))
        if (!ModificaSchema::esegui(archivio, {istruzione}))
            return;
    passo(2);
    // the figures of every order still without them, and nothing else of the order: its totals
    // to the ten-thousandth stay as they stand. An order another user holds is left for the next
    // opening rather than waited for; the columns' default marks that none is left.
    if (!riempi(archivio))
        return;
    QStringList marca;
    for (const QString &colonna : Colonne)
        marca.append(QStringLiteral("ALTER TABLE ORDINI ALTER %1 SET DEFAULT 0").arg(colonna));
    ModificaSchema::esegui(archivio, marca);
}

} // namespace TotaliDocumento
