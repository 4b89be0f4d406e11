/*
 * Sets up the municipalities window over the COMUNI table. The constructor passes a locally built
 * description to TfrmTabellaCodici and, once the base is built, replaces the grid's columns.
 */
#include "TfrmComuni.h"

#include "DbGrid.h"

namespace
{
TfrmTabellaCodici::Descrizione descrizione()
{
    TfrmTabellaCodici::Descrizione d;
    d.caption = QStringLiteral("Archivio Comuni");
    d.tabella = QStringLiteral("COMUNI");
    d.generatore = QStringLiteral("GEN_COMUNI");
    d.ordinamenti = {QStringLiteral("CODICE=CODICE;CODICE DESC"),
                     QStringLiteral("DESCRIZIONE=DESCRIZIONE;DESCRIZIONE DESC"),
                     QStringLiteral("SIGLAPROVINCIA=SIGLAPROVINCIA;SIGLAPROVINCIA DESC"),
                     QStringLiteral("CAP=CAP;CAP DESC")};
    d.ordinamentoIniziale = 2;
    d.maiuscole = {QStringLiteral("DESCRIZIONE"), QStringLiteral("SIGLAPROVINCIA"),
                   QStringLiteral("CAP")};
    d.titoliGriglia = {{QStringLiteral("DESCRIZIONE"), QStringLiteral("Comune")},
                       {QStringLiteral("SIGLAPROVINCIA"), QStringLiteral("Provincia")}};
    d.colonnaGriglia = QStringLiteral("DESCRIZIONE");
    // The outer braces hold rows and the inner ones fields: here a single row carries name,
    // province and postal code side by side.
    d.righeCampi = {{{QStringLiteral("Comune"), QStringLiteral("DESCRIZIONE"), 334, true},
                     {QStringLiteral("Provincia"), QStringLiteral("SIGLAPROVINCIA"), 65},
                     {QStringLiteral("CAP"), QStringLiteral("CAP"), 65}}};
    d.dimensioneMinima = QSize(520, 300);
    return d;
}
} // namespace

// The description names only DESCRIZIONE for the grid, so the three columns are set in the body.
// This must come after the base constructor, since Griglia belongs to the base and is used here
// without being created.
TfrmComuni::TfrmComuni(Sessione &sessione, QWidget *parent)
    : TfrmTabellaCodici(sessione, descrizione(), parent)
{
    setObjectName(QStringLiteral("frmComuni"));
    // the grid shows the province and postal code beside the name
    Griglia->setColumns({{QStringLiteral("DESCRIZIONE"), 0},
                         {QStringLiteral("SIGLAPROVINCIA"), 70},
                         {QStringLiteral("CAP"), 70}});
}
