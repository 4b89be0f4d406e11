#pragma once

#include "Dataset.h"

#include <QWidget>

class QStackedLayout;

namespace controls
{
class DbDateEdit;
class DbEdit;
class DbLookupCombo;
class DbMemo;
} // namespace controls

// The fields of the orders' "Dettagli" page, by the names the window gives them.
struct CampiTestata {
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
};

// The orders' "Dettagli" page: the order's number, date and mark, its customer with the address
// copied from the customer's record, and its notes.
class PaginaTestata : public QWidget, public CampiTestata
{
    Q_OBJECT
public:
    PaginaTestata(dataset::Dataset *ordini, dataset::Dataset *clienti, QWidget *parent);

    // The stored name while browsing, the look-up while editing, in the same place.
    void mostraStato(dataset::State stato);

private:
    QWidget *creaNumero();
    QWidget *creaCliente(dataset::Dataset *clienti);
    QWidget *creaNote();
    controls::DbEdit *campo(QWidget *genitore, const char *colonna, int larghezza);
    controls::DbEdit *soloLettura(QWidget *genitore, const char *colonna, int larghezza);

    dataset::Dataset *m_ordini;
    QStackedLayout *m_cliente = nullptr;
};
