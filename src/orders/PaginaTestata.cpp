/*
 * Builds the order's header page once, in the constructor, and afterwards adapts it through
 * mostraStato. The fields are bound by column name to the orders' dataset, so the page keeps no
 * values of its own; the customer look-up alone is bound to the customers' dataset. That look-up
 * and the stored customer name share one place on the page, and mostraStato decides which of the
 * two is seen and can take the focus. The page does not listen to the dataset: its owner has to
 * call mostraStato whenever the order's state changes.
 */
#include "PaginaTestata.h"

#include "DbDateEdit.h"
#include "DbEdit.h"
#include "DbLookupCombo.h"
#include "DbMemo.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

// The inherited field pointers are filled while the creating methods run, so a copy of
// CampiTestata is complete only after this constructor has ended. The extended notes are added
// last with stretch 1 and take the height left over.
PaginaTestata::PaginaTestata(dataset::Dataset *ordini, dataset::Dataset *clienti, QWidget *parent)
    : QWidget(parent), m_ordini(ordini)
{
    setObjectName(QStringLiteral("tsDettagli"));
    auto *colonna = new QVBoxLayout(this);
    colonna->addWidget(creaNumero());
    colonna->addWidget(creaCliente(clienti));

    auto *Panel7 = new QGroupBox(QStringLiteral("Note righe"), this);
    Panel7->setObjectName(QStringLiteral("Panel7"));
    auto *righe = new QVBoxLayout(Panel7);
    IB_Memo2 = new controls::DbMemo(m_ordini, QStringLiteral("NOTERIGHE"), Panel7);
    IB_Memo2->setObjectName(QStringLiteral("IB_Memo2"));
    IB_Memo2->setMaximumHeight(80);
    righe->addWidget(IB_Memo2);
    colonna->addWidget(Panel7);
    colonna->addWidget(creaNote(), 1);
}

controls::DbEdit *PaginaTestata::campo(QWidget *genitore, const char *colonna, int larghezza)
{
    auto *e = new controls::DbEdit(m_ordini, QString::fromLatin1(colonna), genitore);
    // A width of 0 sets no limit, and the field grows with its layout.
    if (larghezza > 0)
        e->setMaximumWidth(larghezza);
    return e;
}

controls::DbEdit *PaginaTestata::soloLettura(QWidget *genitore, const char *colonna, int larghezza)
{
    controls::DbEdit *e = campo(genitore, colonna, larghezza);
    // Stays read-only while the order is being edited too: these columns are filled by code when a
    // customer is chosen, not by typing.
    e->setAlwaysReadOnly(true);
    return e;
}

QWidget *PaginaTestata::creaNumero()
{
    auto *pnlTestata = new QWidget(this);
    pnlTestata->setObjectName(QStringLiteral("pnlTestata"));
    auto *testata = new QHBoxLayout(pnlTestata);
    testata->setContentsMargins(0, 0, 0, 0);
    IB_Edit2 = campo(pnlTestata, "NUMERO", 90);
    edtData = new controls::DbDateEdit(m_ordini, QStringLiteral("DATA"), pnlTestata);
    edtData->setMaximumWidth(120);
    IB_Edit6 = campo(pnlTestata, "SIGLA", 120);
    testata->addWidget(new QLabel(QStringLiteral("N° Doc."), pnlTestata));
    testata->addWidget(IB_Edit2);
    testata->addSpacing(12);
    testata->addWidget(new QLabel(QStringLiteral("Data"), pnlTestata));
    testata->addWidget(edtData);
    testata->addSpacing(12);
    testata->addWidget(new QLabel(QStringLiteral("Sigla"), pnlTestata));
    testata->addWidget(IB_Edit6);
    // Takes the width left over, so that the capped fields stay together on the left.
    testata->addStretch();
    return pnlTestata;
}

QWidget *PaginaTestata::creaCliente(dataset::Dataset *clienti)
{
    auto *Panel2 = new QGroupBox(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto *indirizzo = new QGridLayout(Panel2);
    eCliente = soloLettura(Panel2, "DES_NOMINATIVO", 0);
    eCliente->setObjectName(QStringLiteral("eCliente"));
    // Bound to the customers, not to the order: a choice here moves that dataset, and the window
    // then copies name and address into the order's DES_ columns.
    LUCliente = new controls::DbLookupCombo(clienti, QStringLiteral("NOMINATIVO"), Panel2);
    LUCliente->setObjectName(QStringLiteral("LUCliente"));
    LUCliente->setDropDownColumns({{QStringLiteral("SIGLA"), 100},
                                   {QStringLiteral("NOMINATIVO"), 0},
                                   {QStringLiteral("TELEFONO1"), 0}});
    auto *posto = new QWidget(Panel2);
    // Shows one of its widgets at a time, starting with the first added: the stored name, until
    // mostraStato says otherwise.
    m_cliente = new QStackedLayout(posto);
    m_cliente->addWidget(eCliente);
    m_cliente->addWidget(LUCliente);
    indirizzo->addWidget(new QLabel(QStringLiteral("Cliente"), Panel2), 0, 0);
    // Spans columns 1 to 5, the ones the row of CAP, Comune and Prov fills, so that the right
    // edges line up.
    indirizzo->addWidget(posto, 0, 1, 1, 5);
    edtIndirizzo = soloLettura(Panel2, "DES_INDIRIZZO", 0);
    indirizzo->addWidget(new QLabel(QStringLiteral("Indirizzo"), Panel2), 1, 0);
    indirizzo->addWidget(edtIndirizzo, 1, 1, 1, 5);
    edtCap = soloLettura(Panel2, "DES_CAP", 80);
    edtComune = soloLettura(Panel2, "DES_COMUNE", 0);
    edtProvincia = soloLettura(Panel2, "DES_SIGLAPROVINCIA", 50);
    indirizzo->addWidget(new QLabel(QStringLiteral("CAP"), Panel2), 2, 0);
    indirizzo->addWidget(edtCap, 2, 1);
    indirizzo->addWidget(new QLabel(QStringLiteral("Comune"), Panel2), 2, 2, Qt::AlignRight);
    indirizzo->addWidget(edtComune, 2, 3);
    indirizzo->addWidget(new QLabel(QStringLiteral("Prov"), Panel2), 2, 4, Qt::AlignRight);
    indirizzo->addWidget(edtProvincia, 2, 5);
    // Column 3 holds the town, which takes the spare width, as postcode and province are capped at
    // 80 and 50.
    indirizzo->setColumnStretch(3, 1);
    // copied from the customer, read-only; searching, orders are found by them
    for (controls::DbEdit *copia : {eCliente, edtIndirizzo, edtCap, edtComune, edtProvincia})
        copia->setCriterionAllowed(true);
    return Panel2;
}

QWidget *PaginaTestata::creaNote()
{
    auto *Panel5 = new QWidget(this);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    auto *note = new QGridLayout(Panel5);
    note->setContentsMargins(0, 0, 0, 0);
    IB_Edit3 = campo(Panel5, "NOTEBREVI", 0);
    note->addWidget(new QLabel(QStringLiteral("Note brevi"), Panel5), 0, 0);
    note->addWidget(IB_Edit3, 0, 1);
    note->addWidget(new QLabel(QStringLiteral("Note estese"), Panel5), 1, 0, 1, 2);
    IB_Memo1 = new controls::DbMemo(m_ordini, QStringLiteral("NOTE"), Panel5);
    IB_Memo1->setObjectName(QStringLiteral("IB_Memo1"));
    note->addWidget(IB_Memo1, 2, 0, 1, 2);
    note->setRowStretch(2, 1);
    return Panel5;
}

void PaginaTestata::mostraStato(dataset::State stato)
{
    const bool modifica = stato == dataset::State::Edit || stato == dataset::State::Insert;
    // The cast gives both branches a common type: pointers to two different widget classes do not
    // convert to each other.
    m_cliente->setCurrentWidget(modifica ? static_cast<QWidget *>(LUCliente) : eCliente);
    LUCliente->setFocusPolicy(modifica ? Qt::StrongFocus : Qt::NoFocus);
    // searching, the customer's name is a criterion like any other field
    eCliente->setFocusPolicy(modifica                          ? Qt::NoFocus
                             : stato == dataset::State::Search ? Qt::StrongFocus
                                                               : Qt::TabFocus);
}
