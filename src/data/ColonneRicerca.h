#pragma once

#include <QString>
#include <QVector>
#include <functional>

namespace db
{
class Attachment;
}

// Texts not kept in capitals that a list can be ordered by. Each has a copy in capitals kept by
// the database (ORD_<column>, filled by a trigger of its table): the list is ordered and searched
// by the copy, so that "Rossi" and "rossi" stand together and a search by typing seeks an index
// instead of reading the table.
namespace ColonneRicerca
{

struct Colonna {
    QString tabella;
    QString colonna;
    int lunghezza; // of the column, in bytes
};

QVector<Colonna> colonne();

// The name of a column's copy in capitals.
QString copia(const QString &colonna);

// The ordering item of a list's column ("COLUMN=ascending;descending"): by its copy in capitals
// when it has one.
QString ordinamento(const QString &tabella, const QString &colonna);

// Adds the copies an archive lacks, with the triggers that keep them, fills them and drops the
// ordering indexes of the columns themselves (the copies' take their place). Each step commits
// on its own; one that cannot be taken now (a table in use elsewhere, the program stopped) is
// taken again at the next opening, from where it stopped; meanwhile a list orders that column
// by itself.
// `avanza` hears of each table before it is changed (how many done, how many to change). Gives
// how many copies were added.
int aggiungiMancanti(db::Attachment &archivio,
                     const std::function<void(int fatti, int totale)> &avanza = {});

// Every copy is there, kept and filled, and the indexes on the columns themselves are gone.
bool complete(db::Attachment &archivio);

} // namespace ColonneRicerca
