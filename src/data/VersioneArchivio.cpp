#include "VersioneArchivio.h"

#include "Attachment.h"
#include "DbError.h"
#include "ModificaSchema.h"
#include "Statement.h"

namespace VersioneArchivio
{

namespace
{
// A sequence holds the number: read without a table of its own, kept by a backup and a restore.
const QString Sequenza = QStringLiteral("GEN_VERSIONE_ARCHIVIO");
} // namespace

Stato leggi(db::Attachment &archivio, db::Transaction &transaction)
{
    Stato stato;
    try {
        db::Statement domanda(
            archivio, transaction,
            QStringLiteral("SELECT GEN_ID(%1, 0), "
                           "IIF(EXISTS (SELECT 1 FROM ANNI WHERE ANNO = EXTRACT(YEAR FROM "
                           "CURRENT_DATE)), 1, 0), "
                           "IIF(EXISTS (SELECT 1 FROM VALORIDEFAULT), 1, 0) FROM RDB$DATABASE")
                .arg(Sequenza));
        domanda.execute();
        if (domanda.fetch()) {
            stato.versione = int(domanda.value(0).toInt());
            stato.annoCorrente = domanda.value(1).toInt() == 1;
            stato.valoriDefault = domanda.value(2).toInt() == 1;
        }
        domanda.close();
    } catch (const db::DbError &e) {
        if (e.isConnectionLost())
            throw;
        return {}; // an archive of an earlier version: no sequence yet
    }
    return stato;
}

bool segna(db::Attachment &archivio, int versione)
{
    const bool presente = !ModificaSchema::nomi(archivio,
                                                QStringLiteral("SELECT RDB$GENERATOR_NAME FROM "
                                                               "RDB$GENERATORS WHERE "
                                                               "RDB$GENERATOR_NAME = '%1'")
                                                    .arg(Sequenza))
                               .isEmpty();
    if (!presente && !ModificaSchema::esegui(archivio, {QStringLiteral("CREATE SEQUENCE %1")
                                                            .arg(Sequenza)}))
        return false;
    return ModificaSchema::esegui(
        archivio, {QStringLiteral("SET GENERATOR %1 TO %2").arg(Sequenza).arg(versione)});
}

} // namespace VersioneArchivio
