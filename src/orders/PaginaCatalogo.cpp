/*
 * Builds a page with article search and grid on the left, and photo, bar-code field and order
 * lines on the right. The constructor assembles both halves through creaRicerca and creaRighe,
 * which also fill the members the slots use later. The article dataset holds the state everything
 * turns on: unfolding the criteria starts a search on it, folding them or pressing Enter in the
 * description ends it, and its signals lead back to aggiorna and MostraFoto, which refresh the
 * filter notice and the photo. The datasets come from the caller and are not deleted here; the
 * widgets belong to their Qt parents.
 */
#include "PaginaCatalogo.h"

#include "CampoCodiceBarre.h"
#include "Dataset.h"
#include "DbEdit.h"
#include "DbGrid.h"
#include "DbLookupCombo.h"
#include "FoldButton.h"
#include "FotoArticolo.h"
#include "RecordBar.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

using dataset::State;

namespace
{
// Navy handles, painted through the palette: a style sheet would make every control inside the
// splitter go through the slower style-sheet style.
void colora(QSplitter *divisore)
{
    // Handle i lies before widget i, and Qt keeps handle 0 hidden, so the loop starts at 1: with
    // two panels only handle 1 is coloured. The handles come into being with the widgets, so call
    // this after the panels are in the splitter; with fewer than two it does nothing.
    for (int i = 1; i < divisore->count(); ++i) {
        QSplitterHandle *maniglia = divisore->handle(i);
        QPalette colori = maniglia->palette();
        colori.setColor(QPalette::Window, QColor(0, 0, 128));
        maniglia->setPalette(colori);
        // Without this the handle would not fill its background with the Window colour just set.
        maniglia->setAutoFillBackground(true);
    }
}
} // namespace

PaginaCatalogo::PaginaCatalogo(dataset::Dataset *articoli, dataset::Dataset *fornitori,
                               dataset::Dataset *categorie, dataset::Dataset *righe,
                               QWidget *parent)
    : QWidget(parent), m_articoli(articoli)
{
    setObjectName(QStringLiteral("tsCatalogo"));
    auto *riga = new QHBoxLayout(this);
    riga->setContentsMargins(2, 2, 2, 2);
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(8);
    Splitter1->setChildrenCollapsible(false);
    riga->addWidget(Splitter1);

    // Having the splitter as parent already places the panel in it; the addWidget calls further
    // down move the panels and so settle their order.
    auto *pnlArticoli = new QWidget(Splitter1);
    pnlArticoli->setObjectName(QStringLiteral("pnlArticoli"));
    auto *colonnaArticoli = new QVBoxLayout(pnlArticoli);
    colonnaArticoli->setContentsMargins(0, 0, 0, 0);
    colonnaArticoli->addWidget(creaRicerca(pnlArticoli, fornitori, categorie));
    GrigliaCat = new controls::DbGrid(m_articoli, pnlArticoli);
    GrigliaCat->setObjectName(QStringLiteral("GrigliaCat"));
    GrigliaCat->setFonts(QFont(QStringLiteral("Arial"), 9), QFont(QStringLiteral("Arial"), 10));
    GrigliaCat->setColumns({{QStringLiteral("SIGLA"), 47},
                            {QStringLiteral("DESCRIZIONE"), 300},
                            {QStringLiteral("DES_FORNITORE"), 68},
                            {QStringLiteral("PREZZOSCONTATO"), 58},
                            {QStringLiteral("NOTEBREVI"), 53}});
    GrigliaCat->setStretchColumn(QStringLiteral("DESCRIZIONE"));
    GrigliaCat->setFittedColumns({QStringLiteral("SIGLA"), QStringLiteral("PREZZOSCONTATO")});
    // Qt emits doubleClicked only for a valid index, so a double click on the empty area below the
    // rows does not get to articoloScelto.
    connect(GrigliaCat, &QAbstractItemView::doubleClicked, this, &PaginaCatalogo::articoloScelto);
    colonnaArticoli->addWidget(GrigliaCat, 1);

    auto *pnlRighe = creaRighe(Splitter1, righe);
    Splitter1->addWidget(pnlArticoli);
    Splitter1->addWidget(pnlRighe);
    // When the window grows, the articles take the extra width and the right panel keeps its own.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    // The sizes act as proportions when the real width differs: 700 + 313 plus the 8 pixel handle
    // fit exactly in 1021; any other width is shared out by the same weights.
    Splitter1->setSizes({700, 313});
    colora(Splitter1);

    // Connected last because both slots use Foto, and aggiorna also lblDatiFiltratiCat: a signal
    // arriving before creaRicerca and creaRighe had run would find those pointers unset. A scroll
    // can only change the photo, while a state change may also change the criteria.
    connect(m_articoli, &dataset::Dataset::afterScroll, this, &PaginaCatalogo::MostraFoto);
    connect(m_articoli, &dataset::Dataset::stateChanged, this, &PaginaCatalogo::aggiorna);
}

QWidget *PaginaCatalogo::creaRicerca(QWidget *genitore, dataset::Dataset *fornitori,
                                     dataset::Dataset *categorie)
{
    auto *pnlRicerca = new QFrame(genitore);
    pnlRicerca->setObjectName(QStringLiteral("pnlRicerca"));
    pnlRicerca->setFrameShape(QFrame::StyledPanel);
    auto *colonna = new QVBoxLayout(pnlRicerca);
    colonna->setContentsMargins(2, 1, 2, 1);
    colonna->setSpacing(2);

    auto *criteri = new QWidget(pnlRicerca);
    criteri->setObjectName(QStringLiteral("pnlCriteri"));
    auto *testa = new QHBoxLayout;
    XFoldButton1 = new controls::FoldButton(criteri, pnlRicerca);
    XFoldButton1->setObjectName(QStringLiteral("XFoldButton1"));
    XFoldButton1->setToolTip(QStringLiteral("Apri / chiudi maschera ricerca"));
    // unfolded, the search is typed; folded again, it runs
    connect(XFoldButton1, &controls::FoldButton::unfolded, m_articoli, &dataset::Dataset::search);
    // The search may already be over when the button folds, so the state is tested first: in any
    // other state folding posts nothing and leaves the dataset alone.
    connect(XFoldButton1, &controls::FoldButton::folded, this, [this] {
        if (m_articoli->state() == State::Search)
            m_articoli->post();
    });
    auto *titolo = new QLabel(QStringLiteral("Ricerca"), pnlRicerca);
    titolo->setFont(QFont(QStringLiteral("Courier New"), 8));
    lblDatiFiltratiCat = new QLabel(pnlRicerca);
    lblDatiFiltratiCat->setObjectName(QStringLiteral("lblDatiFiltratiCat"));
    QFont grassetto = lblDatiFiltratiCat->font();
    grassetto.setBold(true);
    lblDatiFiltratiCat->setFont(grassetto);
    lblDatiFiltratiCat->setAlignment(Qt::AlignCenter);
    testa->addWidget(XFoldButton1);
    testa->addWidget(titolo);
    testa->addStretch(1);
    testa->addWidget(lblDatiFiltratiCat, 1);
    colonna->addLayout(testa);

    // The layout goes on criteri, not on the whole frame, so the fields stay together in the
    // widget handed to the fold button, apart from the head row that holds the button.
    auto *campi = new QGridLayout(criteri);
    campi->setContentsMargins(0, 0, 0, 0);
    LUFornitoreCat =
        new controls::DbLookupCombo(fornitori, QStringLiteral("RAGIONESOCIALE"), criteri);
    LUFornitoreCat->setObjectName(QStringLiteral("LUFornitoreCat"));
    LUCategoriaCat = new controls::DbLookupCombo(categorie, QStringLiteral("DESCRIZIONE"), criteri);
    LUCategoriaCat->setObjectName(QStringLiteral("LUCategoriaCat"));
    for (controls::DbLookupCombo *filtro : {LUFornitoreCat, LUCategoriaCat})
        filtro->setFollowsSource(false);
    IB_Edit10 = new controls::DbEdit(m_articoli, QStringLiteral("DESCRIZIONE"), criteri);
    IB_Edit10->setObjectName(QStringLiteral("IB_Edit10"));
    // The page sees the keys before the edit does, which lets eventFilter keep Enter for the
    // search.
    IB_Edit10->installEventFilter(this);
    campi->addWidget(new QLabel(QStringLiteral("Fornitore"), criteri), 0, 0);
    campi->addWidget(LUFornitoreCat, 0, 1);
    campi->addWidget(new QLabel(QStringLiteral("Categoria"), criteri), 1, 0);
    campi->addWidget(LUCategoriaCat, 1, 1);
    campi->addWidget(new QLabel(QStringLiteral("Descrizione"), criteri), 2, 0);
    campi->addWidget(IB_Edit10, 2, 1);
    campi->setColumnStretch(1, 1);
    colonna->addWidget(criteri);
    return pnlRicerca;
}

QWidget *PaginaCatalogo::creaRighe(QWidget *genitore, dataset::Dataset *righeOrdine)
{
    auto *pnlRighe = new QWidget(genitore);
    pnlRighe->setObjectName(QStringLiteral("pnlRighe"));
    // As the splitter does not let its children collapse, dragging the handle stops at this width;
    // the photo's minimum height of 60 works the same way in Splitter2.
    pnlRighe->setMinimumWidth(200);
    auto *colonna = new QVBoxLayout(pnlRighe);
    colonna->setContentsMargins(0, 0, 0, 0);

    auto *didascalia = new QHBoxLayout;
    auto *fotografia = new QLabel(QStringLiteral("Fotografia"), pnlRighe);
    QFont grassetto = fotografia->font();
    grassetto.setBold(true);
    fotografia->setFont(grassetto);
    cbRidimensione = new QCheckBox(QStringLiteral("Ridimensiona"), pnlRighe);
    cbRidimensione->setObjectName(QStringLiteral("cbRidimensione"));
    cbRidimensione->setFont(QFont(QStringLiteral("Arial"), 8));
    // A click on the box leaves the keyboard focus where it was, for instance in the bar-code
    // field waiting for the next scan.
    cbRidimensione->setFocusPolicy(Qt::NoFocus);
    // Foto is created further down; the lambda reads the member only at the click, so connecting
    // here is fine. clicked comes from the user's action, not from setChecked, so a change made in
    // code would not get to the photo.
    connect(cbRidimensione, &QCheckBox::clicked, this,
            [this] { Foto->setRiempi(cbRidimensione->isChecked()); });
    didascalia->addWidget(fotografia);
    didascalia->addStretch(1);
    didascalia->addWidget(cbRidimensione);
    colonna->addLayout(didascalia);

    Splitter2 = new QSplitter(Qt::Vertical, pnlRighe);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter2->setHandleWidth(8);
    Splitter2->setChildrenCollapsible(false);
    auto *pnlFoto = new QFrame(Splitter2);
    pnlFoto->setObjectName(QStringLiteral("pnlFoto"));
    pnlFoto->setFrameShape(QFrame::Box);
    pnlFoto->setMinimumHeight(60);
    auto *foto = new QVBoxLayout(pnlFoto);
    foto->setContentsMargins(1, 1, 1, 1);
    Foto = new FotoArticolo(pnlFoto);
    // stretched to the panel until the box is first clicked
    Foto->setRiempi(true);
    foto->addWidget(Foto);

    auto *sotto = new QWidget(Splitter2);
    auto *righe = new QVBoxLayout(sotto);
    righe->setContentsMargins(0, 0, 0, 0);
    // The label goes above the field, as the panel is narrow.
    CodiceCatalogo = new CampoCodiceBarre(true, sotto);
    CodiceCatalogo->setObjectName(QStringLiteral("CodiceCatalogo"));
    righe->addWidget(CodiceCatalogo);
    BarraRigheCat = new controls::RecordBar(
        righeOrdine, controls::RecordBar::Update | controls::RecordBar::Refresh, sotto);
    BarraRigheCat->setObjectName(QStringLiteral("BarraRigheCat"));
    BarraRigheCat->insert->setVisible(false); // lines come from the catalogue
    BarraRigheCat->setCompact(true);          // the panel is 313 pixels wide
    righe->addWidget(BarraRigheCat);
    GrigliaRighe = new controls::DbGrid(righeOrdine, sotto);
    GrigliaRighe->setObjectName(QStringLiteral("GrigliaRighe"));
    GrigliaRighe->setFonts(QFont(QStringLiteral("Arial"), 8), QFont(QStringLiteral("Arial"), 8));
    // The four columns with a width add up to 163, about half of the 313 given to this panel;
    // DES_ARTICOLO, with 0, is the one named as stretch column.
    GrigliaRighe->setColumns({{QStringLiteral("DES_ARTICOLO"), 0},
                              {QStringLiteral("FORNITORE"), 50},
                              {QStringLiteral("PREZZOVENDITA"), 51},
                              {QStringLiteral("QUANTITA"), 36},
                              {QStringLiteral("NOTERIGHE"), 26}});
    GrigliaRighe->setStretchColumn(QStringLiteral("DES_ARTICOLO"));
    GrigliaRighe->setEditable(true);
    righe->addWidget(GrigliaRighe, 1);

    Splitter2->addWidget(pnlFoto);
    Splitter2->addWidget(sotto);
    // Extra height goes to the lines, and the photo keeps its own until the handle is dragged.
    Splitter2->setStretchFactor(0, 0);
    Splitter2->setStretchFactor(1, 1);
    Splitter2->setSizes({232, 400});
    colora(Splitter2);
    colonna->addWidget(Splitter2, 1);
    return pnlRighe;
}

// Runs at each state change of the articles. The photo is refreshed too, because entering or
// leaving a search changes whether one is shown even if the current row stays the same.
void PaginaCatalogo::aggiorna()
{
    lblDatiFiltratiCat->setText(m_articoli->hasCriteria() ? QStringLiteral("DATI FILTRATI")
                                                          : QString());
    MostraFoto();
}

// Three cases: a closed dataset leaves the photo as it is; a search, or no current row (a negative
// index), clears it; otherwise the current article's path is passed on. The path is not tested
// here, so mostra also gets an empty one.
void PaginaCatalogo::MostraFoto()
{
    if (!m_articoli->isOpen())
        return;
    if (m_articoli->state() == State::Search || m_articoli->currentRow() < 0) {
        Foto->pulisci();
        return;
    }
    Foto->mostra(m_articoli->value(QStringLiteral("PERCORSOFOTO")).toString());
}

bool PaginaCatalogo::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the description runs the search, as folding does
    if (watched == IB_Edit10 && event->type() == QEvent::KeyPress) {
        // The cast holds only because the event type was tested just above. Key_Return is the main
        // key, Key_Enter the one on the keypad.
        const int tasto = static_cast<QKeyEvent *>(event)->key();
        if ((tasto == Qt::Key_Return || tasto == Qt::Key_Enter) &&
            m_articoli->state() == State::Search) {
            // There is no post() here: the search is left to the handler creaRicerca connects to
            // folded, so both ways of ending it share one path. Returning true keeps the key from
            // the edit; outside a search Enter goes on to it as usual.
            XFoldButton1->setFolded(true);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
