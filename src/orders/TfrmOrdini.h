#pragma once

#include "TfrmArchivioElenco.h"

class CampoCodiceBarre;
class FotoArticolo;
class PaginaCatalogo;
class PaginaRighe;
class PaginaTestata;
class QAction;
class QCheckBox;
class QLabel;
class QSplitter;

namespace controls
{
class DbDateEdit;
class DbEdit;
class DbGrid;
class DbLookupCombo;
class DbMemo;
class FoldButton;
class KeyActions;
class RecordBar;
} // namespace controls

// "Ordini": the current fiscal year's customer orders, each with its lines and totals.
class TfrmOrdini : public TfrmArchivioElenco
{
    Q_OBJECT
public:
    static const QString RigaAiutoOrdini;
    static const QString DomandaCancellazione;
    static const QString NessunOrdinePronto;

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

    controls::DbEdit *IB_Edit2 = nullptr; // N° Doc.
    controls::DbDateEdit *edtData = nullptr;
    controls::DbEdit *IB_Edit6 = nullptr; // Sigla
    controls::DbEdit *eCliente = nullptr;
    controls::DbLookupCombo *LUCliente = nullptr;
    controls::DbEdit *edtIndirizzo = nullptr;
    controls::DbEdit *edtCap = nullptr;
    controls::DbEdit *edtComune = nullptr;
    controls::DbEdit *edtProvincia = nullptr;
    controls::DbMemo *IB_Memo2 = nullptr; // Note righe
    controls::DbEdit *IB_Edit3 = nullptr; // Note brevi
    controls::DbMemo *IB_Memo1 = nullptr; // Note estese

    QWidget *Panel6 = nullptr; // totals
    controls::DbEdit *edtImponibile = nullptr;
    controls::DbEdit *edtImposta = nullptr;
    controls::DbEdit *edtTotale = nullptr;
    controls::DbEdit *edtSpese = nullptr;
    controls::DbEdit *edtSconti = nullptr;

    controls::RecordBar *BarraRighe = nullptr;
    controls::KeyActions *TastiRighe = nullptr;
    controls::DbLookupCombo *LUArticoli = nullptr;
    controls::DbLookupCombo *LUUnita = nullptr;
    controls::DbEdit *IB_Edit1 = nullptr;  // Quantità
    controls::DbEdit *IB_Edit20 = nullptr; // Prz Vendita
    controls::DbEdit *IB_Edit25 = nullptr; // % IVA
    controls::DbEdit *IB_Edit4 = nullptr;  // Note
    controls::DbEdit *IB_Edit24 = nullptr; // Imponibile
    controls::DbEdit *IB_Edit14 = nullptr; // Imposta
    controls::DbEdit *IB_Edit19 = nullptr; // Totale
    controls::DbGrid *GrigliaDett = nullptr;
    CampoCodiceBarre *CodiceRighe = nullptr;

    // the catalogue page's, for the window's callers
    QSplitter *Splitter1 = nullptr;
    QSplitter *Splitter2 = nullptr;
    controls::FoldButton *XFoldButton1 = nullptr;
    QLabel *lblDatiFiltratiCat = nullptr;
    controls::DbLookupCombo *LUFornitoreCat = nullptr;
    controls::DbLookupCombo *LUCategoriaCat = nullptr;
    controls::DbEdit *IB_Edit10 = nullptr; // Descrizione
    controls::DbGrid *GrigliaCat = nullptr;
    QCheckBox *cbRidimensione = nullptr;
    FotoArticolo *Foto = nullptr;
    controls::RecordBar *BarraRigheCat = nullptr;
    controls::DbGrid *GrigliaRighe = nullptr;
    CampoCodiceBarre *CodiceCatalogo = nullptr;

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
