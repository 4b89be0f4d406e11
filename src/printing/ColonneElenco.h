#pragma once

#include "Layout.h"

#include <QString>
#include <QStringList>

// The column specs of a printed list ("Nominativo|NOMINATIVO|L|160") and how they place the
// objects of the two list layouts.
namespace ColonneElenco
{

struct Spec {
    QString etichetta;
    QString colonna;
    QString allineamento; // "L", "C", "R" or anything else (layout's own)
    int larghezza = 0;    // as written in the column list
};

// False when the width is not a decimal integer: the print stops.
bool analizza(const QString &testo, Spec *spec);

// Printed width of a value: the integer part of width x 1.2.
int larghezzaStampata(int larghezza);
// Width of a label in layout "G": the integer part of 8 x characters x 1.2.
int larghezzaEtichetta(const QString &etichetta);

// Fills layout "T" (8 slots) or "G" (15 slots): texts, positions, widths, alignment, spare slots
// hidden; "G" also sets the data band's height. Returns the number of rows of a "G" record.
int applicaTabellare(report::Layout &layout, const QVector<Spec> &specs);
int applicaGiustificato(report::Layout &layout, const QVector<Spec> &specs);

} // namespace ColonneElenco
