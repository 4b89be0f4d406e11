#include "ModificaSchema.h"

#include "Attachment.h"
#include "DbError.h"
#include "Statement.h"
#include "Transaction.h"

namespace ModificaSchema
{

bool esegui(db::Attachment &archivio, const QStringList &istruzioni)
{
    db::Transaction t(archivio);
    t.setLockTimeout(Attesa);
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

QSet<QString> nomi(db::Attachment &archivio, const QString &sql)
{
    QSet<QString> trovati;
    db::Transaction lettura(archivio, db::Transaction::Access::ReadOnly);
    db::Statement s(archivio, lettura, sql);
    s.execute();
    while (s.fetch())
        trovati.insert(s.value(0).toString().trimmed());
    s.close();
    lettura.commit();
    return trovati;
}

QSet<QString> indici(db::Attachment &archivio)
{
    return nomi(archivio, QStringLiteral("SELECT RDB$INDEX_NAME FROM RDB$INDICES"));
}

} // namespace ModificaSchema
