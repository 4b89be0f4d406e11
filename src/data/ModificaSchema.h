#pragma once

#include <QSet>
#include <QStringList>

namespace db
{
class Attachment;
}

// Changes to the schema of an archive in use: each batch in a transaction of its own, given up
// when the archive refuses it now (a table in use elsewhere) and tried again at another opening.
// Nothing another user holds is waited for: a start goes on at once.
namespace ModificaSchema
{

// Runs the statements together; false, with nothing changed, when the archive refused them. A
// lost connection is thrown.
bool esegui(db::Attachment &archivio, const QStringList &istruzioni);

// Seconds a change waits for what another user holds.
constexpr int Attesa = 0;

// The first column of every row of `sql` (names read from the system tables), trimmed.
QSet<QString> nomi(db::Attachment &archivio, const QString &sql);

// The names of the archive's indexes.
QSet<QString> indici(db::Attachment &archivio);

} // namespace ModificaSchema
