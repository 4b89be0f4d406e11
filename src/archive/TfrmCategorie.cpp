/*
 * Sets up the article categories window over the CATEGORIE table. A local function fills a
 * description with orderings, headings and fields, and the constructor hands it to
 * TfrmTabellaCodici and then sets the object name.
 */
#include "TfrmCategorie.h"

namespace
{
// Runs in the constructor's initialiser list, before the base class exists, so it is a free
// function that touches no member of the window.
TfrmTabellaCodici::Descrizione descrizione()
{
    TfrmTabellaCodici::Descrizione d;
    d.caption = QStringLiteral("Archivio Categorie Articoli");
    d.tabella = QStringLiteral("CATEGORIE");
    d.generatore = QStringLiteral("GEN_CATEGORIE");
    d.ordinamenti = {QStringLiteral("CODICE=CODICE;CODICE DESC"),
                     QStringLiteral("DESCRIZIONE=DESCRIZIONE;DESCRIZIONE DESC")};
    d.ordinamentoIniziale = 2;
    d.maiuscole = {QStringLiteral("DESCRIZIONE")};
    d.titoliGriglia = {{QStringLiteral("DESCRIZIONE"), QStringLiteral("Categoria")}};
    d.colonnaGriglia = QStringLiteral("DESCRIZIONE");
    d.righeCampi = {{{QStringLiteral("Categoria"), QStringLiteral("DESCRIZIONE"), 497, true}},
                    {{QStringLiteral("Note"), QStringLiteral("NOTE"), 497, true, 51}}};
    d.dimensioneMinima = QSize(520, 300);
    return d;
}
} // namespace

TfrmCategorie::TfrmCategorie(Sessione &sessione, QWidget *parent)
    : TfrmTabellaCodici(sessione, descrizione(), parent)
{
    setObjectName(QStringLiteral("frmCategorie"));
}
