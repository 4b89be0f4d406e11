#pragma once

#include "TfrmArchivioElenco.h"

class QAction;
class QStackedLayout;

namespace controls
{
class DbDateEdit;
class DbEdit;
class DbGrid;
class DbLookupCombo;
class DbMemo;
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

    explicit TfrmOrdini(Sessione &sessione, QWidget *parent = nullptr);

    // The next order number of the current year, into the new order.
    void AssegnaNumero();
    // The line's taxable amount, VAT and total from the texts of its working fields.
    void RicalcolaRiga();
    // Prints the current order.
    void mnuStampaOrdineClick();

    // A quantity or price typed in the catalogue's line grid: the next post computes the line.
    bool RigaDaRicalcolare = false;

    dataset::Dataset *OrdiniDett = nullptr;
    dataset::Dataset *Clienti = nullptr;
    dataset::Dataset *Articoli = nullptr;
    dataset::Dataset *UnitaMisura = nullptr;
    dataset::Dataset *ValoriDefault = nullptr;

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

protected:
    void statoCambiato(dataset::State stato) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void OrdiniNewRecord();
    void ClientiAfterScroll();
    void ArticoliAfterScroll();
    void DsDettStateChanged(dataset::State stato);
    void OrdiniDettBeforePost();
    void OrdiniDettAfterPost();
    void abilitaRighe();
    QWidget *creaDettagli();
    QWidget *creaRighe();
    QWidget *creaTotali();

    QStackedLayout *m_cliente = nullptr;
};
