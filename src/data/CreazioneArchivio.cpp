#include "CreazioneArchivio.h"

#include "Attachment.h"
#include "ColonneRicerca.h"
#include "DbError.h"
#include "IndiciOrdinamento.h"
#include "VersioneArchivio.h"
#include "SqlScript.h"
#include "Transaction.h"

#include <QFile>
#include <QRegularExpression>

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

namespace
{
QStringList nomi(const QString &script, const QString &oggetto)
{
    const QRegularExpression creazione(
        QStringLiteral("^\\s*CREATE\\s+(?:OR\\s+ALTER\\s+)?%1\\s+(\\w+)").arg(oggetto),
        QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    QStringList trovati;
    for (auto m = creazione.globalMatch(script); m.hasNext();)
        trovati.append(m.next().captured(1).toUpper());
    return trovati;
}
} // namespace

Oggetti oggetti()
{
    const QString schema = scriptSchema();
    const QString routine = scriptRoutine();
    return {nomi(schema, QStringLiteral("TABLE")),
            nomi(schema, QStringLiteral("PROCEDURE")) + nomi(routine, QStringLiteral("PROCEDURE")),
            nomi(schema, QStringLiteral("TRIGGER")) + nomi(routine, QStringLiteral("TRIGGER"))};
}

void preparaSchema(db::Attachment &attachment)
{
    db::runScript(attachment, scriptSchema());
    db::runScript(attachment, scriptRoutine());
    ColonneRicerca::aggiungiMancanti(attachment);
    db::Transaction indici(attachment);
    for (const IndiciOrdinamento::Indice &i : IndiciOrdinamento::indici())
        attachment.executeImmediate(indici, i.istruzione);
    indici.commit();
    if (!VersioneArchivio::segna(attachment))
        throw db::DbError({}, QStringLiteral("Impossibile segnare la versione dell'archivio."));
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
