#include "CreazioneArchivio.h"

#include "Attachment.h"
#include "DbError.h"
#include "IndiciOrdinamento.h"
#include "SqlScript.h"
#include "Transaction.h"

#include <QFile>

namespace CreazioneArchivio
{

namespace
{
QString leggiRisorsa(const QString &nome)
{
    QFile file(nome);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}
} // namespace

QString scriptSchema()
{
    return leggiRisorsa(QStringLiteral(":/sql/schema.sql"));
}

QString scriptRoutine()
{
    return leggiRisorsa(QStringLiteral(":/sql/routines.sql"));
}

void preparaSchema(db::Attachment &attachment)
{
    db::runScript(attachment, scriptSchema());
    db::runScript(attachment, scriptRoutine());
    db::Transaction indici(attachment);
    for (const IndiciOrdinamento::Indice &i : IndiciOrdinamento::indici())
        attachment.executeImmediate(indici, i.istruzione);
    indici.commit();
}

void crea(const db::ConnectionParams &params)
{
    if (params.isEmbedded() && QFile::exists(params.path))
        throw db::DbError(
            {}, QStringLiteral("L'archivio %1 esiste già: non viene toccato.").arg(params.path));
    db::Attachment attachment;
    attachment.create(params);
    try {
        preparaSchema(attachment);
        attachment.disconnect();
    } catch (...) {
        try {
            attachment.disconnect();
        } catch (...) {
        }
        if (params.isEmbedded())
            QFile::remove(params.path);
        throw;
    }
}

} // namespace CreazioneArchivio
