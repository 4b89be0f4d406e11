#include "CreazioneArchivio.h"

#include "Attachment.h"
#include "ColonneRicerca.h"
#include "DbError.h"
#include "IndiciOrdinamento.h"
#include "SqlScript.h"
#include "Transaction.h"
#include "VersioneArchivio.h"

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

QString scriptMagazzino()
{
    return leggiRisorsa(QStringLiteral(":/sql/magazzino.sql"));
}

QString scriptRoutineMagazzino()
{
    return leggiRisorsa(QStringLiteral(":/sql/magazzino_routines.sql"));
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

namespace
{
Oggetti oggettiDi(const QStringList &script)
{
    Oggetti o;
    for (const QString &testo : script) {
        o.tabelle += nomi(testo, QStringLiteral("TABLE"));
        o.procedure += nomi(testo, QStringLiteral("PROCEDURE"));
        o.trigger += nomi(testo, QStringLiteral("TRIGGER"));
    }
    return o;
}
} // namespace

Oggetti oggetti()
{
    return oggettiDi(
        {scriptSchema(), scriptRoutine(), scriptMagazzino(), scriptRoutineMagazzino()});
}

Oggetti aggiuntiDopo()
{
    Oggetti o = oggettiDi({scriptMagazzino(), scriptRoutineMagazzino()});
    // the statistics were there before the warehouse; the document's figures came later
    const QStringList primaDelMagazzino{QStringLiteral("STAT_CATEGORIE_ART"),
                                        QStringLiteral("STAT_MOVIMENTI_ART"),
                                        QStringLiteral("STAT_CLASSIFICA_ART")};
    for (const QString &p : primaDelMagazzino)
        o.procedure.removeAll(p);
    o.procedure.append(QStringLiteral("RIEPILOGO_IVA"));
    return o;
}

Oggetti richiesti()
{
    Oggetti o = oggetti();
    const Oggetti dopo = aggiuntiDopo();
    auto togli = [](QStringList &da, const QStringList &quali) {
        for (const QString &nome : quali)
            da.removeAll(nome);
    };
    togli(o.tabelle, dopo.tabelle);
    togli(o.procedure, dopo.procedure);
    togli(o.trigger, dopo.trigger);
    return o;
}

void preparaSchema(db::Attachment &attachment)
{
    db::runScript(attachment, scriptSchema());
    db::runScript(attachment, scriptRoutine());
    db::runScript(attachment, scriptMagazzino());
    db::runScript(attachment, scriptRoutineMagazzino());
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
