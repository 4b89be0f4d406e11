#pragma once

#include "Money.h"

#include <QString>

// The arithmetic of an order line, on the texts of its three working fields: quantity, unit price
// and VAT rate. Exact decimal arithmetic: amounts are ten-thousandths, every product is rounded
// to the nearest ten-thousandth with ties going to the even neighbour.
namespace RigaOrdine
{

// The largest amount a line may reach (14 integer digits, as every amount of the program).
constexpr qint64 ImportoMassimo = Q_INT64_C(999999999999999999);

extern const QString MessaggioTroppoGrande;

struct Risultato {
    // Steps completed, in order: 1 taxable amount, 2 VAT, 3 total. The steps stop at the first
    // text that cannot be read, or at an amount out of range; later results are not given.
    int passi = 0;
    db::Money imponibile;
    db::Money imposta;
    db::Money totale;
    // Set when an amount went out of range: the line must not be saved as it stands.
    QString errore;

    QString testoImponibile() const;
    QString testoImposta() const;
    QString testoTotale() const;
};

// Taxable = price x quantity; VAT = taxable x rate / 100; total = taxable + VAT. The texts are
// read as the fields read them: decimal comma, points grouping thousands ("1.234,5"), or a
// lone point as the decimal separator ("1.5").
Risultato ricalcola(const QString &quantita, const QString &prezzo, const QString &aliquota);

// The message for a line whose quantity, price or VAT rate is missing or cannot be read; empty
// when the three can be read. Such a line must not be saved: its amounts would be the old ones.
QString datiMancanti(const QString &quantita, const QString &prezzo, const QString &aliquota);

// An amount in general form: decimal comma, no grouping, no trailing zeros ("37,5", "45").
QString formatoGenerale(db::Money importo);

} // namespace RigaOrdine
