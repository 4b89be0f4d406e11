/*
 * Describes the units-of-measure table for the shared code-table window, which builds itself from
 * that description, and adds one column's default.
 */
#include "TfrmUnitaMisura.h"

namespace
{
TfrmTabellaCodici::Descrizione descrizione()
{
    TfrmTabellaCodici::Descrizione d;
    d.caption = QStringLiteral("Archivio Unità di Misura");
    d.tabella = QStringLiteral("UNITAMISURA");
    d.generatore = QStringLiteral("GEN_UNITAMISURA");
    d.ordinamenti = {QStringLiteral("CODICE=CODICE;CODICE DESC"),
                     QStringLiteral("DESCRIZIONE=DESCRIZIONE;DESCRIZIONE DESC")};
    d.ordinamentoIniziale = 2;
    d.maiuscole = {QStringLiteral("DESCRIZIONE")};
    // VALORE has neither a field nor a grid column here; its title still reaches the dataset's
    // labels.
    d.titoliGriglia = {{QStringLiteral("DESCRIZIONE"), QStringLiteral("Unità di misura")},
                       {QStringLiteral("VALORE"), QStringLiteral("Valore")}};
    d.colonnaGriglia = QStringLiteral("DESCRIZIONE");
    // The members left out keep their defaults: a fixed width, no memo.
    d.righeCampi = {{{QStringLiteral("Unità di misura"), QStringLiteral("DESCRIZIONE"), 105}}};
    d.dimensioneMinima = QSize(520, 300);
    return d;
}
} // namespace

TfrmUnitaMisura::TfrmUnitaMisura(Sessione &sessione, QWidget *parent)
    : TfrmTabellaCodici(sessione, descrizione(), parent)
{
    setObjectName(QStringLiteral("frmUnitaMisura"));
    // IB_Query1 exists only after the base constructor, so this follows it.
    IB_Query1->setDefaultValue(QStringLiteral("VALORE"), 1.0);
}
