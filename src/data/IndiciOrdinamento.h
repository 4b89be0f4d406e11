#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace db
{
class Attachment;
}

// The indexes that let the windows read their lists from any row at once: for every ordering a
// window offers, one ascending and one descending index on the column followed by the key (the
// key alone needs only its descending one, the primary key serving the other way).
namespace IndiciOrdinamento
{

struct Tabella {
    QString tabella;
    QString chiave;           // one column, or several separated by ", "
    QStringList colonne;      // the ordering columns, the key excluded
    bool indiceChiave = true; // the descending index on the key alone
};

QVector<Tabella> tabelle();

struct Indice {
    QString nome;
    QString istruzione; // CREATE [DESCENDING] INDEX ...
    QString tabella;
};
QVector<Indice> indici();

// Creates the indexes an archive made by an earlier version lacks, and switches on again those
// left switched off; each one commits on its own, and one that cannot be made now (the table in
// use elsewhere) is left for the next time.
// `avanza` hears of each one before it is made (how many done, how many to make). Gives how many
// were created.
int aggiungiMancanti(db::Attachment &archivio,
                     const std::function<void(int fatti, int totale)> &avanza = {});

// Every ordering index is there and switched on.
bool tuttiPresenti(db::Attachment &archivio);

// Switches off the ordering indexes of `tabelle` for a load of many rows, which then costs no
// index page written again and again: they are built once when switched on again
// (aggiungiMancanti). False, with nothing changed, when the archive refuses now (a table in use
// elsewhere).
bool sospendi(db::Attachment &archivio, const QStringList &tabelle);

} // namespace IndiciOrdinamento
