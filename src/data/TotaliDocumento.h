#pragma once

#include <functional>

namespace db
{
class Attachment;
}

// The figures of an order's document, to the cent, kept by the database beside the order's
// totals to the ten-thousandth (IMPONIBILEDOC, IMPOSTADOC, TOTALEDOC of ORDINI, from the lines by
// RIEPILOGO_IVA): what the paper prints is what the window and the orders list show.
namespace TotaliDocumento
{

// Brings an archive of an earlier version up to date: the columns, the routines that keep them,
// then every order's figures with the mark that they are filled (the columns' default). Each
// step commits on its own; one refused now (the orders in use elsewhere) is taken again at the
// next opening. `avanza` hears of each step before it is taken (how many done, how many in all).
void aggiungiMancanti(db::Attachment &archivio,
                      const std::function<void(int fatti, int totale)> &avanza = {});

// The columns are there and filled, and the routines keep them.
bool completi(db::Attachment &archivio);

} // namespace TotaliDocumento
