#include "StatisticheIndici.h"

#include "Attachment.h"
#include "Statement.h"
#include "Transaction.h"

#include <QStringList>

namespace StatisticheIndici
{

int aggiorna(db::Attachment &archivio)
{
    QStringList indici;
    {
        db::Transaction lettura(archivio, db::Transaction::Access::ReadOnly);
        db::Statement s(archivio, lettura,
                        QStringLiteral("SELECT RDB$INDEX_NAME FROM RDB$INDICES WHERE "
                                       "COALESCE(RDB$INDEX_INACTIVE, 0) = 0 AND "
                                       "COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
        s.execute();
        while (s.fetch())
            indici.append(s.value(0).toString().trimmed());
        lettura.commit();
    }
    db::Transaction scrittura(archivio);
    for (QString indice : indici)
        archivio.executeImmediate(scrittura, QStringLiteral("SET STATISTICS INDEX \"%1\"")
                                                 .arg(indice.replace('"', QStringLiteral("\"\""))));
    scrittura.commit();
    return int(indici.size());
}

} // namespace StatisticheIndici
