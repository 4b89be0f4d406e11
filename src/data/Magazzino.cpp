#include "Magazzino.h"

#include "CreazioneArchivio.h"
#include "ModificaSchema.h"
#include "SqlScript.h"

namespace Magazzino
{

namespace
{

bool tabelle(db::Attachment &archivio)
{
    return !ModificaSchema::nomi(archivio, QStringLiteral("SELECT RDB$RELATION_NAME FROM "
                                                          "RDB$RELATIONS WHERE RDB$RELATION_NAME "
                                                          "= 'MOVIMENTI_MAGAZZINO'"))
                .isEmpty();
}

} // namespace

bool completo(db::Attachment &archivio)
{
    // the routines are made in the script's order: its last trigger there means all are
    return tabelle(archivio) &&
           !ModificaSchema::nomi(archivio, QStringLiteral("SELECT RDB$TRIGGER_NAME FROM "
                                                          "RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = "
                                                          "'ORDINI_DATA_MOVIMENTI'"))
                .isEmpty();
}

void aggiungiMancanti(db::Attachment &archivio)
{
    if (completo(archivio))
        return;
    // the tables together or not at all: a half-made warehouse would never be completed
    if (!tabelle(archivio) &&
        !ModificaSchema::esegui(archivio, db::splitScript(CreazioneArchivio::scriptMagazzino())))
        return;
    for (const QString &istruzione : db::splitScript(CreazioneArchivio::scriptRoutineMagazzino()))
        if (!ModificaSchema::esegui(archivio, {istruzione}))
            return;
}

} // namespace Magazzino
