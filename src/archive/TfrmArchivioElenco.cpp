/*
 * Builds a list window from a Descrizione: the main dataset, a bar with print menu and filter
 * label, a grid page and, when supplied, a details page. The constructor leaves the dataset
 * closed; a derived window adds its own controls and then calls completa, which opens the data and
 * starts watching the keys. From then on the state changes of Principale pass through
 * DsStateChanged, which picks the page, the focus and the print button. Printing and importing
 * take their table from the description and their columns from the dataset, and a successful
 * import refreshes the list.
 */
#include "TfrmArchivioElenco.h"

#include "MessageService.h"

#include "LetturaFoglio.h"

#include "CartellaProgramma.h"

#include "DesktopService.h"

#include "TfrmImporta.h"

#include "ColonneRicerca.h"
#include "DbCheckBox.h"
#include "DbGrid.h"
#include "DbLookupCombo.h"
#include "FieldLink.h"
#include "IncrementalSearchBox.h"
#include "RecordBar.h"
#include "Sessione.h"
#include "TfrmFastReport.h"
#include "TfrmStampaAnagrafica.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

// What stands beside the page tabs. When it stretches it asks for the width the tabs leave.
class AngoloSchede : public QWidget
{
public:
    AngoloSchede(QTabWidget *schede, bool estendi)
        : QWidget(schede), m_schede(schede), m_estendi(estendi)
    {
    }

    // With a window of tabs 800 wide and tabs needing 150, the free width is 800 - 150 - 12 = 638
    // and the corner asks for that. At 200 wide it would be 38, so the corner's own hint wins if
    // larger, and the search box keeps a usable size.
    QSize sizeHint() const override
    {
        QSize s = QWidget::sizeHint();
        if (m_estendi) {
            const int libera = m_schede->width() - m_schede->tabBar()->sizeHint().width() - 12;
            s.setWidth(qMax(s.width(), libera));
        }
        return s;
    }

private:
    QTabWidget *m_schede;
    bool m_estendi;
};

} // namespace

TfrmArchivioElenco::TfrmArchivioElenco(Sessione &sessione, const Descrizione &d, QWidget *parent)
    : TfrmArchivio(sessione, d.caption, parent), m_d(d)
{
    setMinimumSize(d.dimensioneMinima);
    // A statement in the description replaces the default one whole, so it must itself include
    // whatever locking clause the window needs.
    Principale = nuovoDataset(
        !d.sql.isEmpty() ? d.sql : QStringLiteral("SELECT *\nFROM %1\nFOR UPDATE").arg(d.tabella));
    Principale->setKeyLinks(
        !d.chiavi.isEmpty() ? d.chiavi : QStringList{d.tabella + QStringLiteral(".CODICE")});
    // Without a generator name no link is made, and CODICE has to get its value some other way.
    if (!d.generatore.isEmpty())
        Principale->setGeneratorLink(QStringLiteral("CODICE"), d.generatore);
    Principale->setYesNoColumns(d.siNo);
    Principale->setUpperCaseColumns(d.maiuscole);
    Principale->setEmptyIsNullColumns(d.vuotiNulli);
    for (auto it = d.predefiniti.begin(); it != d.predefiniti.end(); ++it)
        Principale->setDefaultValue(it.key(), it.value());
    Principale->setOrderingItems(d.ordinamenti);
    Principale->setOrdering(d.ordinamentoIniziale);
    Principale->setLabels(d.etichette, d.etichetteGriglia);
    // This also installs the error translation and the function keys, so it must run before the
    // dataset is opened.
    impostaPrincipale(Principale, true);
    // The slot uses the label, the print button and the pages created further down. The dataset
    // must therefore not change state before the constructor ends, which holds because it is first
    // opened in completa.
    connect(Principale, &dataset::Dataset::stateChanged, this, &TfrmArchivioElenco::DsStateChanged);
    // criteria also change without a change of state (cleared from code): the label follows the
    // rows read
    connect(Principale, &dataset::Dataset::reset, this,
            [this] { lblFiltro->setVisible(Principale->hasCriteria()); });

    m_colonna = new QVBoxLayout(this);
    m_colonna->setContentsMargins(4, 4, 4, 4);
    pnlMaster = new QWidget(this);
    pnlMaster->setObjectName(QStringLiteral("pnlMaster"));
    auto *barra = new QHBoxLayout(pnlMaster);
    barra->setContentsMargins(0, 0, 0, 0);
    Barra = new controls::RecordBar(Principale,
                                    controls::RecordBar::Navigation | controls::RecordBar::Update |
                                        controls::RecordBar::Refresh | controls::RecordBar::Search,
                                    pnlMaster);
    barra->addWidget(Barra);
    btnStampa = new QToolButton(pnlMaster);
    btnStampa->setObjectName(QStringLiteral("btnStampa"));
    btnStampa->setText(QStringLiteral("Stampa"));
    btnStampa->setToolTip(QStringLiteral("Stampa tutti i record correntemente visualizzati"));
    pupStampa = new QMenu(btnStampa);
    pupStampa->setObjectName(QStringLiteral("pupStampa"));
    // With print lists, a click on the button itself does the same as Tabellare. Without them the
    // button prints nothing by itself and serves to open the menu, where completa still adds the
    // export.
    if (d.elenchiStampa) {
        QAction *tabellare = pupStampa->addAction(QStringLiteral("Tabellare"));
        tabellare->setObjectName(QStringLiteral("mnuStampaTabellare"));
        QAction *dettagli = pupStampa->addAction(QStringLiteral("Dettagli"));
        dettagli->setObjectName(QStringLiteral("mnuStampaDettagli"));
        connect(btnStampa, &QToolButton::clicked, this, [this] { btnStampaClick(false); });
        connect(tabellare, &QAction::triggered, this, [this] { btnStampaClick(false); });
        connect(dettagli, &QAction::triggered, this, [this] { btnStampaClick(true); });
    }
    btnStampa->setMenu(pupStampa);
    btnStampa->setPopupMode(QToolButton::MenuButtonPopup);
    barra->addWidget(btnStampa);
    barra->addStretch();
    lblFiltro = new QLabel(QStringLiteral("DATI FILTRATI"), pnlMaster);
    lblFiltro->setObjectName(QStringLiteral("lblFiltro"));
    lblFiltro->setStyleSheet(QStringLiteral("color: teal; font-weight: bold;"));
    lblFiltro->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblFiltro->hide();
    barra->addWidget(lblFiltro);
    m_colonna->addWidget(pnlMaster);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The corner stretches when there is a search box without a fixed width. A width of 250 in the
    // description gives a box of exactly 250; a width of 0 gives at least 120 and lets it grow
    // into the space beside the tabs.
    auto *angolo = new AngoloSchede(PageControl1, d.ricercaIncrementale && d.larghezzaRicerca == 0);
    m_angolo = new QHBoxLayout(angolo);
    m_angolo->setContentsMargins(0, 0, 0, 0);
    if (d.ricercaIncrementale) {
        IncSearch = new controls::IncrementalSearchBox(Principale, angolo);
        if (d.larghezzaRicerca > 0)
            IncSearch->setFixedWidth(d.larghezzaRicerca);
        else
            IncSearch->setMinimumWidth(120);
        m_angolo->addWidget(IncSearch, 1);
    }
    PageControl1->setCornerWidget(angolo, Qt::TopRightCorner);
    Griglia = new controls::DbGrid(Principale, PageControl1);
    Griglia->setObjectName(QStringLiteral("Griglia"));
    Griglia->setColumns(d.colonneGriglia);
    Griglia->setFittedColumns({QStringLiteral("SIGLA")}); // every list's code column
    // Without a named column the first grid column stretches, so in that case colonneGriglia must
    // hold at least one entry.
    Griglia->setStretchColumn(d.colonnaEstesa.isEmpty() ? d.colonneGriglia.first().name
                                                        : d.colonnaEstesa);
    PageControl1->addTab(Griglia, QStringLiteral("&Elenco"));
    // The details page is looked up at the moment of the double click, because it is unknown until
    // completa; in a window without one the double click changes no page.
    connect(Griglia, &QAbstractItemView::doubleClicked, this, [this] {
        if (m_paginaDettagli)
            PageControl1->setCurrentWidget(m_paginaDettagli);
    });
    m_colonna->addWidget(PageControl1, 1);
    // The renamed columns and the file name are set before completa calls apri, where the saved
    // layout is loaded.
    Griglia->setRenamedColumns(d.colonneRinominate);
    impostaFileGriglia(Griglia, d.fileGriglia);
}

// Call this once, at the end of a derived constructor. Entries put in the print menu earlier stay
// above the separator, and controls created after this call do not get the event filter, so Enter
// would not move the focus from them.
void TfrmArchivioElenco::completa(QWidget *dettagli, const QList<dataset::Dataset *> &altri)
{
    if (dettagli) {
        PageControl1->addTab(dettagli, QStringLiteral("&Dettagli"));
        m_paginaDettagli = dettagli;
    }
    // last in the print menu, after whatever the window put there
    pupStampa->addSeparator();
    QAction *esporta = pupStampa->addAction(VoceEsporta);
    esporta->setObjectName(QStringLiteral("mnuEsportaFoglio"));
    connect(esporta, &QAction::triggered, this, &TfrmArchivio::mnuEsportaClick);
    if (importabile()) {
        QAction *importa = pupStampa->addAction(VoceImporta);
        importa->setObjectName(QStringLiteral("mnuImportaFoglio"));
        connect(importa, &QAction::triggered, this, &TfrmArchivioElenco::mnuImportaClick);
    }
    apri(altri);
    // Called by hand because no state signal comes when the connection failed and nothing was
    // opened; the print button and the label then still match the dataset's state.
    DsStateChanged(Principale->state());
    // the window sees keys before its controls
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}

const QString TfrmArchivioElenco::VoceImporta = QStringLiteral("Importa da foglio di calcolo…");
const QString TfrmArchivioElenco::FiltroImporta = QStringLiteral(
    "Fogli di calcolo (*.xlsx *.csv *.txt);;Cartella di lavoro Excel (*.xlsx);;File CSV (*.csv "
    "*.txt);;Tutti i file (*)");
const QString TfrmArchivioElenco::MessaggioImportaInModifica =
    QStringLiteral("Per importare è necessario completare l'operazione in corso");

// Combines what the window passes in, a name and the unique columns, with the description's table,
// generator and defaults. The columns are copied from the dataset as it stands at the time of the
// call. The table names are compared exactly, so the description must spell the table as
// ColonneRicerca does, or the search copies would not be excluded.
TabellaImportabile TfrmArchivioElenco::tabellaImportabile(const QString &nome,
                                                          const QStringList &univoche) const
{
    TabellaImportabile t;
    t.tabella = m_d.tabella;
    t.generatore = m_d.generatore;
    t.nome = nome;
    t.univoche = univoche;
    t.predefiniti = m_d.predefiniti;
    for (int i = 0; i < Principale->columnCount(); ++i)
        t.colonne.append(Principale->column(i));
    // the copies in capitals the archive keeps for its searches are no column to fill
    for (const ColonneRicerca::Colonna &c : ColonneRicerca::colonne())
        if (c.tabella == t.tabella)
            t.escluse.append(ColonneRicerca::copia(c.colonna));
    return t;
}

// Checks come before questions: an importable table, an open dataset and no pending row, then the
// file. An unreadable file ends here with its reason, so the import dialog receives a sheet that
// was read without error.
void TfrmArchivioElenco::mnuImportaClick()
{
    services::MessageService &messaggi = services::MessageService::current();
    const std::optional<TabellaImportabile> tabella = importabile();
    if (!tabella || !Principale->isOpen())
        return;
    if (inModifica()) {
        messaggi.warning(MessaggioImportaInModifica);
        return;
    }
    const QString percorso = services::DesktopService::current().openFileName(
        this, VoceImporta, CartellaProgramma::percorso(QString()), FiltroImporta);
    if (percorso.isEmpty())
        return;
    const Foglio foglio = LetturaFoglio::leggi(percorso);
    if (!foglio.errore.isEmpty()) {
        messaggi.error(QStringLiteral("Impossibile leggere %1: %2.")
                           .arg(QDir::toNativeSeparators(percorso), foglio.errore));
        return;
    }
    TfrmImporta finestra(m_sessione.Conn(), *tabella, foglio, percorso,
                         services::MessageService::dialogParent());
    // A dialog left without accepting changes nothing in the list, so the rows are read again just
    // after an accepted one.
    if (finestra.exec() == QDialog::Accepted)
        Principale->refresh();
}

// Does the import without a dialog: abbina pairs the sheet's headings with the table's columns,
// and the result goes back to the caller instead of being shown. The list is read again when the
// outcome says something was written.
ImportaFoglio::Esito TfrmArchivioElenco::ImportaFoglioCalcolo(const QString &percorso,
                                                              bool aggiorna)
{
    const std::optional<TabellaImportabile> tabella = importabile();
    ImportaFoglio::Esito esito;
    if (!tabella) {
        esito.errore = QStringLiteral("questa tabella non si importa");
        return esito;
    }
    const Foglio foglio = LetturaFoglio::leggi(percorso);
    esito = ImportaFoglio::importa(m_sessione.Conn(), *tabella, foglio,
                                   ImportaFoglio::abbina(*tabella, foglio.intestazioni), aggiorna);
    if (esito.scritto)
        Principale->refresh();
    return esito;
}

// The items keep the order of the names given. Since ordinamentoIniziale picks an ordering by
// number, inserting or moving a name here can change the one a window starts with.
QStringList TfrmArchivioElenco::ordinamenti(const QString &tabella,
                                            std::initializer_list<const char *> colonne)
{
    QStringList items;
    for (const char *c : colonne)
        items.append(ColonneRicerca::ordinamento(tabella, QString::fromLatin1(c)));
    return items;
}

// Searching, editing, inserting and deleting bring the details page forward; returning to Browse
// leaves the page where it is. The page changes before the focus does, because a field on a hidden
// page cannot take the focus at once. The window's own statoCambiato runs last and can adjust what
// was set here.
void TfrmArchivioElenco::DsStateChanged(dataset::State stato)
{
    if ((stato == dataset::State::Search || stato == dataset::State::Edit ||
         stato == dataset::State::Insert || stato == dataset::State::DeletePending) &&
        m_paginaDettagli && PageControl1->currentWidget() != m_paginaDettagli)
        PageControl1->setCurrentWidget(m_paginaDettagli);
    if (stato == dataset::State::Insert && m_primoCampo)
        portaFuocoA(m_primoCampo);
    lblFiltro->setVisible(Principale->hasCriteria());
    if (m_d.stampaSoloInConsultazione)
        btnStampa->setEnabled(stato == dataset::State::Browse);
    statoCambiato(stato);
}

controls::DbCheckBox *TfrmArchivioElenco::casellaAttivo(QWidget *pagina)
{
    auto *attivo = new controls::DbCheckBox(QStringLiteral("Attivo?"), Principale,
                                            QStringLiteral("ATTIVO"), pagina);
    QFont grassetto = attivo->font();
    grassetto.setBold(true);
    grassetto.setPixelSize(16);
    attivo->setFont(grassetto);
    attivo->link()->setColourExempt(true);
    return attivo;
}

// Moving the focus makes the old field lose it during the call, and whatever reacts by calling
// postaSeInModifica must find the flag set. Otherwise the row just begun would be posted still
// empty. The flag is cleared straight afterwards so that later moves post as usual.
void TfrmArchivioElenco::portaFuocoA(QWidget *campo)
{
    // the field left was left for the new row, not after filling it in
    m_fuocoPerNuovaRiga = true;
    campo->setFocus();
    m_fuocoPerNuovaRiga = false;
}

// A null argument means the main dataset. Search is left out on purpose of the test, since post is
// also how eventFilter ends that state, and leaving a field must not do so.
void TfrmArchivioElenco::postaSeInModifica(dataset::Dataset *dati)
{
    if (m_fuocoPerNuovaRiga)
        return;
    dataset::Dataset *d = dati ? dati : Principale;
    const dataset::State stato = d->state();
    if (stato == dataset::State::Edit || stato == dataset::State::Insert)
        d->post();
}

// Both tests are needed: isAncestorOf is false for the widget itself, and it covers the inner
// parts of a compound control when the listed widget is the outer one.
bool TfrmArchivioElenco::invioLibero(const QWidget *controllo) const
{
    for (const QWidget *libero : m_invioLiberi)
        if (libero == controllo || libero->isAncestorOf(controllo))
            return true;
    return false;
}

// Returning true stops the key before the control sees it. The order matters: a look-up first
// takes its typed text, then invioRicerca may claim Enter in the search box, and then the general
// rule for Enter applies. Other keys fall through to the base class.
bool TfrmArchivioElenco::eventFilter(QObject *watched, QEvent *event)
{
    // only the key as it reaches the focused control, not again as it travels up to the parents
    // an open drop-down list keeps its own keys
    if (event->type() == QEvent::KeyPress && watched == QApplication::focusWidget() &&
        !QApplication::activePopupWidget()) {
        auto *tasto = static_cast<QKeyEvent *>(event);
        const bool invio = tasto->key() == Qt::Key_Return || tasto->key() == Qt::Key_Enter;
        // a name typed into a look-up is taken before the row is posted or the focus moves on
        if (invio)
            if (auto *lookup = qobject_cast<controls::DbLookupCombo *>(watched))
                lookup->takeTyped();
        if (invio && IncSearch && watched == IncSearch && invioRicerca(IncSearch->text()))
            return true;
        // a grid's cell editor keeps its Enter
        if (invio && qobject_cast<QWidget *>(watched) &&
            !qobject_cast<QAbstractItemView *>(watched->parent()) &&
            !invioLibero(static_cast<QWidget *>(watched))) {
            // Under Sempre, Enter posts while searching and otherwise goes to the next field, or
            // to the previous one with Shift. Under any other setting it moves the focus in Search
            // too, and the incremental search box keeps its own Enter.
            if (m_d.invio == Invio::Sempre) {
                if (Principale->state() == dataset::State::Search)
                    Principale->post();
                else
                    focusNextPrevChild(!(tasto->modifiers() & Qt::ShiftModifier));
                return true;
            }
            if (watched != IncSearch) {
                focusNextPrevChild(!(tasto->modifiers() & Qt::ShiftModifier));
                return true;
            }
        }
    }
    return TfrmArchivio::eventFilter(watched, event);
}

// Turns the list's statement into the print one by text: SELECT * FROM ARTICOLI becomes SELECT
// ARTICOLI.*, then the extra sub-selects, then FROM ARTICOLI and the list's current ordering. The
// first star and the first FROM in the text are the ones changed, so both must belong to the main
// SELECT.
dataset::BoundStatement TfrmArchivioElenco::statementoStampa() const
{
    dataset::BoundStatement b = Principale->boundStatement(false);
    const QRegularExpression stella(QStringLiteral("\\*"));
    b.sql.replace(b.sql.indexOf(stella), 1, m_d.tabella + QStringLiteral(".*"));
    const int from = b.sql.indexOf(QRegularExpression(QStringLiteral("\\bFROM\\b"),
                                                      QRegularExpression::CaseInsensitiveOption));
    // The sub-selects go in directly after the column list, so their text must begin with its own
    // comma. The position of FROM is taken after the star has grown and before they are inserted,
    // so a FROM inside them is not mistaken for the main one.
    b.sql.replace(from, 4, m_d.sottoSelezioniStampa + QStringLiteral(" FROM "));
    b.sql +=
        QStringLiteral(" ORDER BY ") + Principale->orderingExpression() +
        (Principale->orderingDescending() ? QStringLiteral(" DESC ") : QStringLiteral(" ASC "));
    return b;
}

// The rows are counted before the dialog opens, because it is given the count and whether criteria
// are active. A negative count means the counting failed, while 0 still leads to the dialog.
void TfrmArchivioElenco::btnStampaClick(bool dettagli)
{
    TfrmStampaAnagrafica conferma(this);
    const qint64 righe = Principale->countRows();
    if (righe < 0)
        return; // the failure was told
    conferma.ImpostaStampa(Principale, Principale->hasCriteria(), righe);
    if (conferma.exec() != QDialog::Accepted)
        return;
    // prices of one unit print as the window shows them, with the decimals they have
    QStringList prezziUnitari;
    for (int i = 0; i < Principale->columnCount(); ++i)
        if (Principale->column(i).unitPrice)
            prezziUnitari.append(Principale->column(i).name);
    // The one flag picks the letter and the column list together, so a details print does not get
    // the columns of the tabular one.
    m_sessione.frmFastReport().StampaElenco(
        statementoStampa(), dettagli, dettagli ? QStringLiteral("G") : QStringLiteral("T"),
        m_d.titoloStampa, dettagli ? m_d.colonneDettagli : m_d.colonneTabellare, prezziUnitari);
}
