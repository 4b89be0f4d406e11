/*
 * Builds the page on which one order line is written: a record bar, a bar-code field, a panel of
 * fields and a grid, the data controls among them bound to the same lines dataset except the
 * article and unit look-ups. The line is computed from the texts standing in quantity, price and
 * rate, not from the dataset. Keys released in those three fields pass through the event filter
 * and leave as a signal; the owner answers by calling calcolo and writing the figures to the
 * dataset, where the read-only fields pick them up.
 */
#include "PaginaRighe.h"

#include "CampoCodiceBarre.h"
#include "Dataset.h"
#include "DbEdit.h"
#include "DbGrid.h"
#include "DbLookupCombo.h"
#include "RecordBar.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

PaginaRighe::PaginaRighe(dataset::Dataset *righe, dataset::Dataset *articoli,
                         dataset::Dataset *unita, QWidget *parent)
    : QWidget(parent), m_righe(righe)
{
    setObjectName(QStringLiteral("tsRighe"));
    auto *colonna = new QVBoxLayout(this);
    BarraRighe =
        new controls::RecordBar(m_righe,
                                controls::RecordBar::Navigation | controls::RecordBar::Update |
                                    controls::RecordBar::Refresh | controls::RecordBar::Search,
                                this);
    BarraRighe->setObjectName(QStringLiteral("Panel3"));
    auto *barra = new QHBoxLayout;
    barra->addWidget(BarraRighe, 1);
    CodiceRighe = new CampoCodiceBarre(false, this);
    CodiceRighe->setObjectName(QStringLiteral("CodiceRighe"));
    barra->addWidget(CodiceRighe);
    colonna->addLayout(barra);
    // creaCampi fills the IB_Edit pointers, so it has to run before the loop at the end of the
    // constructor installs filters on three of them.
    colonna->addWidget(creaCampi(articoli, unita));

    GrigliaDett = new controls::DbGrid(m_righe, this);
    GrigliaDett->setObjectName(QStringLiteral("GrigliaDett"));
    GrigliaDett->setColumns({{QStringLiteral("SIGLA"), 46},
                             {QStringLiteral("DES_ARTICOLO"), 0},
                             {QStringLiteral("FORNITORE"), 0},
                             {QStringLiteral("QUANTITA"), 40},
                             {QStringLiteral("PREZZOVENDITA"), 64},
                             {QStringLiteral("IMPONIBILE"), 0},
                             {QStringLiteral("NOTERIGHE"), 50}});
    GrigliaDett->setStretchColumn(QStringLiteral("DES_ARTICOLO"));
    // codes, quantities and prices whole: a hidden digit is a wrong figure
    GrigliaDett->setFittedColumns({QStringLiteral("SIGLA"), QStringLiteral("QUANTITA"),
                                   QStringLiteral("PREZZOVENDITA"), QStringLiteral("IMPONIBILE")});
    colonna->addWidget(GrigliaDett, 1);
    // Only the three inputs of the calculation are watched. Typing a note changes no figure, and
    // the result fields cannot be typed into.
    for (QWidget *digitato : {IB_Edit1, IB_Edit20, IB_Edit25})
        digitato->installEventFilter(this);
}

QWidget *PaginaRighe::creaCampi(dataset::Dataset *articoli, dataset::Dataset *unita)
{
    auto *Panel4 = new QWidget(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    auto *campi = new QGridLayout(Panel4);
    campi->setContentsMargins(0, 0, 0, 0);
    // A width of 0 leaves the field without a maximum, as the notes field needs to fill its row.
    auto campo = [this, Panel4](const char *colonnaDati, int larghezza) {
        auto *e = new controls::DbEdit(m_righe, QString::fromLatin1(colonnaDati), Panel4);
        if (larghezza > 0)
            e->setMaximumWidth(larghezza);
        return e;
    };
    // The results are bound to the dataset like the inputs but never typed: the window computes
    // them and stores them in the line.
    auto risultato = [&](const char *colonnaDati) {
        controls::DbEdit *e = campo(colonnaDati, 130);
        e->setAlwaysReadOnly(true);
        e->setShortAmounts(true);
        e->setAlignment(Qt::AlignRight);
        return e;
    };
    // Labels are read as UTF-8 because some carry accents ("Quantità"), while the column names
    // passed to campo are plain ASCII.
    auto etichetta = [Panel4](const char *testo) {
        return new QLabel(QString::fromUtf8(testo), Panel4);
    };

    LUArticoli = new controls::DbLookupCombo(articoli, QStringLiteral("DESCRIZIONE"), Panel4);
    LUArticoli->setObjectName(QStringLiteral("LUArticoli"));
    LUArticoli->setDropDownColumns({{QStringLiteral("DESCRIZIONE"), 400},
                                    {QStringLiteral("SIGLA"), 80},
                                    {QStringLiteral("DES_FORNITORE"), 300},
                                    {QStringLiteral("PREZZOSCONTATO"), 100}});
    LUUnita = new controls::DbLookupCombo(unita, QStringLiteral("DESCRIZIONE"), Panel4);
    LUUnita->setObjectName(QStringLiteral("LUUnita"));
    LUUnita->setMaximumWidth(160);
    campi->addWidget(etichetta("Articolo"), 0, 0);
    campi->addWidget(LUArticoli, 0, 1, 1, 5);
    campi->addWidget(etichetta("Unità Mis."), 0, 6, Qt::AlignRight);
    campi->addWidget(LUUnita, 0, 7);

    IB_Edit1 = campo("QUANTITA", 110);
    IB_Edit20 = campo("PREZZOVENDITA", 130);
    IB_Edit25 = campo("ALIQUOTAIVA", 70);
    IB_Edit24 = risultato("IMPONIBILE");
    IB_Edit14 = risultato("IMPOSTA");
    IB_Edit19 = risultato("TOTALE");
    campi->addWidget(etichetta("Quantità"), 1, 0);
    campi->addWidget(IB_Edit1, 1, 1);
    campi->addWidget(etichetta("Prz Vendita"), 1, 2, Qt::AlignRight);
    campi->addWidget(IB_Edit20, 1, 3);
    campi->addWidget(etichetta("Imponibile"), 1, 4, Qt::AlignRight);
    campi->addWidget(IB_Edit24, 1, 5);
    campi->addWidget(etichetta("% IVA"), 2, 0);
    campi->addWidget(IB_Edit25, 2, 1);
    campi->addWidget(etichetta("Imposta"), 2, 4, Qt::AlignRight);
    campi->addWidget(IB_Edit14, 2, 5);
    campi->addWidget(etichetta("Totale"), 2, 6, Qt::AlignRight);
    campi->addWidget(IB_Edit19, 2, 7);
    IB_Edit4 = campo("NOTERIGHE", 0);
    IB_Edit4->setObjectName(QStringLiteral("IB_Edit4"));
    campi->addWidget(etichetta("Note"), 3, 0);
    // The note covers columns 1 to 7, the full width beside its label; the stretch below gives
    // spare width to column 5.
    campi->addWidget(IB_Edit4, 3, 1, 1, 7);
    campi->setColumnStretch(5, 1);
    return Panel4;
}

// Quantity "2", price "18,75" and rate "20" give 37,5 taxable, 7,5 VAT and 45 total, with passi at
// 3.
RigaOrdine::Risultato PaginaRighe::calcolo() const
{
    return RigaOrdine::ricalcola(IB_Edit1->text(), IB_Edit20->text(), IB_Edit25->text());
}

QString PaginaRighe::datiMancanti() const
{
    // The same three texts as in calcolo, so the message explains the very input at which the
    // calculation stopped.
    return RigaOrdine::datiMancanti(IB_Edit1->text(), IB_Edit20->text(), IB_Edit25->text());
}

// Setting the edit's text is what makes the value count, since calcolo reads the edits. Columns
// other than price and quantity are ignored.
void PaginaRighe::mostraDigitato(const QString &colonna, const QString &testo)
{
    if (colonna == QStringLiteral("PREZZOVENDITA"))
        IB_Edit20->setText(testo);
    else if (colonna == QStringLiteral("QUANTITA"))
        IB_Edit1->setText(testo);
}

bool PaginaRighe::eventFilter(QObject *watched, QEvent *event)
{
    // On release the edit has already taken the key pressed, so a listener calling calcolo sees
    // the new text; on press it would still see the old one.
    if (event->type() == QEvent::KeyRelease) {
        const int tasto = static_cast<QKeyEvent *>(event)->key();
        // Cursor keys and Shift do raise the signal, which only costs a repeated calculation. Text
        // changed with the mouse alone raises none.
        if (tasto != Qt::Key_Tab && tasto != Qt::Key_Backtab && tasto != Qt::Key_Return &&
            tasto != Qt::Key_Enter)
            emit datiRigaDigitati();
    }
    return QWidget::eventFilter(watched, event);
}
