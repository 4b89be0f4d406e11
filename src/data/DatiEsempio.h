#pragma once

#include <QString>
#include <functional>

namespace db
{
class Attachment;
}

// Plausible Italian sample data for manual checks, screenshots and benchmarks.
namespace DatiEsempio
{

struct Quantita {
    int comuni = 0;
    int categorie = 0;
    int unita = 0;
    int fornitori = 0;
    int clienti = 0;
    int articoli = 0;
    int ordini = 0;
    int righe = 0;
    int carichi = 0;
    int righeCarichi = 0;
};

// Rows made for a size factor: 1 is a small shop; 100 gives 10^5 articles and about 10^6 lines.
Quantita quantitaPer(int fattore);

// Thrown when `interrotto` said so: nothing was written.
class Interruzione
{
};

// Fills an archive that holds no customers, suppliers, articles or orders yet; refuses otherwise.
// The same factor always gives the same data. Everything is written in one transaction: an
// interruption (asked every thousand rows) leaves the archive as it was. Returns what it wrote.
Quantita riempi(db::Attachment &attachment, int fattore,
                const std::function<void(const QString &)> &avanzamento = {},
                const std::function<bool()> &interrotto = {});

} // namespace DatiEsempio
