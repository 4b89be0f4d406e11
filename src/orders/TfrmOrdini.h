#pragma once

#include "PaginaCatalogo.h"
#include "PaginaRighe.h"
#include "PaginaTestata.h"
#include "TfrmArchivioElenco.h"

class QAction;

namespace controls
{
class DbEdit;
class KeyActions;
} // namespace controls

// "Ordini": the current fiscal year's customer orders, each with its lines and totals. The window
// wires its three pages; their fields are its own by the same names.
class TfrmOrdini : public TfrmArchivioElenco,
                   public CampiTestata,
                   public CampiRighe,
                   public CampiCatalogo
{
    Q_OBJECT
public:
    static const QString RigaAiutoOrdini;
    static const QString DomandaCancellazione;
    static const QString NessunOrdinePronto;
    static const QString MessaggioNumeroObbligatorio;
    static const QString ArticoloNonAggiunto;

    explicit TfrmOrdini(Sessione &sessione, QWidget *parent = nullptr);

    // The next order number of the current year, into the new order.
    void AssegnaNumero();
    // The line's taxable amount, VAT and total from the texts of its working fields.
    void RicalcolaRiga();
    // Prints the current order.
    void mnuStampaOrdineClick();

    // A new line of the current order from the article `codice`, a pending line posted first;
    // false when none was added.
    bool AggiungiRiga(qint64 codice);
    // A code from the reader: a new line from its article, or one more of the line just added.
    void LeggiCodice(const QString &codice, CampoCodiceBarre *campo);

    // A quantity or price typed in the catalogue's line grid: the next post computes the line.
    bool RigaDaRicalcolare = false;

    dataset::Dataset *OrdiniDett = nullptr;
    dataset::Dataset *Clienti = nullptr;
    dataset::Dataset *Articoli = nullptr;
    dataset::Dataset *UnitaMisura = nullptr;
    dataset::Dataset *ValoriDefault = nullptr;
    dataset::Dataset *ArticoliCat = nullptr;
    dataset::Dataset *FornitoriArt = nullptr;
    dataset::Dataset *CategorieArt = nullptr;

    QWidget *tsDettagli = nullptr;
    QWidget *tsCatalogo = nullptr;
    QWidget *tsRighe = nullptr;
    QAction *mnuStampaOrdine = nullptr;
    controls::KeyActions *TastiRighe = nullptr; // the lines' keys, with Shift

    QWidget *Panel6 = nullptr; // totals
    controls::DbEdit *edtImponibile = nullptr;
    controls::DbEdit *edtImposta = nullptr;
    controls::DbEdit *edtTotale = nullptr;
    controls::DbEdit *edtSpese = nullptr;
    controls::DbEdit *edtSconti = nullptr;

protected:
    void statoCambiato(dataset::State stato) override;

private:
    void OrdiniNewRecord();
    void ClientiAfterScroll();
    void ArticoliAfterScroll();
    void DsDettStateChanged(dataset::State stato);
    void OrdiniDettBeforePost();
    void OrdiniDettAfterPost();
    void abilitaRighe();
    void righeInVista();
    void apriCatalogo();
    void GrigliaCatDblClick();
    // An order is current and browsed, its lines not searched: new lines can be added.
    bool ordinePronto() const;
    void GrigliaRigheKeyPress(const QString &colonna);
    void GrigliaRigheKeyUp(const QString &colonna, const QString &testo);
    QWidget *creaDettagli();
    QWidget *creaRighe();
    QWidget *creaCatalogo();
    QWidget *creaTotali();
    // A bar-code field of a page: a code read adds a line, Enter alone saves it.
    void collegaCodiceBarre(CampoCodiceBarre *campo);
    void creaDatiOrdine();
    void creaDatiCatalogo();

    PaginaTestata *m_testata = nullptr;
    PaginaRighe *m_righe = nullptr;
    PaginaCatalogo *m_catalogo = nullptr;
    // the pending line was added from the reader, and from this article
    qint64 m_articoloLetto = -1;
};
