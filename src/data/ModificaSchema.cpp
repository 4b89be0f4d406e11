#include "ModificaSchema.h"

#include "Attachment.h"
#include "DbError.h"
#include "Transaction.h"

namespace ModificaSchema
{

bool esegui(db::Attachment &archivio, const QStringList &istruzioni)
{
    db::Transaction t(archivio);
    try {
        for (const QString &istruzione : istruzioni)
            archivio.executeImmediate(t, istruzione);
        t.commit();
        return true;
    } catch (const db::DbError &errore) {
        if (errore.isConnectionLost())
            throw;
        try {
            t.rollback();
        } catch (const db::DbError &) {
        }
        return false;
    }
}

} // namespace ModificaSchema
