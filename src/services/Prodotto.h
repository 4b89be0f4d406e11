#pragma once

// The product's name and version, as the title bar and the printed footers give them.
namespace Prodotto
{
constexpr const char *Titolo = "Carnovelta - Gestione Ordini";
constexpr const char *Versione = "v1,03";
} // namespace Prodotto
