/*
 * Runs the orders window: a list of the year's orders with pages for details, catalogue and lines,
 * all held together by the states of two datasets, the orders and the lines of the current one. A
 * line can be added only to an order already saved, and while a line is open the order cannot be
 * changed or left. Double clicks and bar codes both end in AggiungiRiga, which moves the article
 * look-up; that move fills the line and computes it. Saving a line computes it once more and then
 * reads the order's totals back from the database.
 */
#include "TfrmOrdini.h"

#include "CampoCodiceBarre.h"
#include "CancelTimer.h"
#include "CercaArticolo.h"
#include "CommandGuard.h"
#include "DbEdit.h"
#include "DbGrid.h"
#include "DbLookupCombo.h"
#include "DbMemo.h"
#include "KeyActions.h"
#include "MessageService.h"
#include "PaginaCatalogo.h"
#include "PaginaRighe.h"
#include "PaginaTestata.h"
#include "RigaOrdine.h"
#include "Sessione.h"
#include "Statement.h"
#include "TfrmArticoli.h"
#include "TfrmFastReport.h"
#include "Transaction.h"

#include <QAction>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTime>
#include <QToolButton>

// written out whole: a constant of another file may not be made yet when this one is
const QString TfrmOrdini::RigaAiutoOrdini = QStringLiteral(
    "F2 : Modifica -- F3 : Aggiungi -- F4 : Cancella -- F5 : Conferma -- F6 : Annulla -- F7 : "
    "Aggiorna -- F8 : Ricerca -- Usare Maiuscolo per le registrazioni in basso");
const QString TfrmOrdini::NessunOrdinePronto =
    QStringLiteral("Codice non usato: nessun ordine pronto per nuove righe");
const QString TfrmOrdini::ArticoloNonAggiunto =
    QStringLiteral("Articolo non aggiunto: nessun ordine pronto per nuove righe");
const QString TfrmOrdini::MessaggioNumeroObbligatorio =
    QStringLiteral("Il numero del documento è obbligatorio");
const QString TfrmOrdini::DomandaCancellazione =
    QStringLiteral("Sei sicuro di voler cancellare la registrazione corrente?");

namespace
{

using dataset::State;

// A deletion awaiting its answer does not count as editing; callers that must include it test
// DeletePending as well.
bool modificabile(State stato)
{
    return stato == State::Edit || stato == State::Insert;
}

// The system's separator between hours and minutes.
QChar separatoreOre()
{
    // Looks for the first character after the hours: "HH:mm" gives a colon and "H.mm" a point.
    // When the minutes follow the hours directly, as in "Hmm", a colon is used.
    const QString formato = QLocale::system().timeFormat(QLocale::ShortFormat);
    const int ore = formato.indexOf(QRegularExpression(QStringLiteral("[hH]")));
    // The test on ore keeps the loop from starting at index -1 when the format has no hour letter;
    // the colon below then serves.
    for (int i = ore; ore >= 0 && i < formato.size(); ++i)
        if (formato[i] != QLatin1Char('h') && formato[i] != QLatin1Char('H'))
            return formato[i] == QLatin1Char('m') ? QLatin1Char(':') : formato[i];
    return QLatin1Char(':');
}

// A free function because its result goes to the base class constructor, before any member of
// TfrmOrdini exists.
TfrmArchivioElenco::Descrizione descrizione()
{
    TfrmArchivioElenco::Descrizione d;
    d.caption = QStringLiteral("Ordini");
    d.tabella = QStringLiteral("ORDINI");
    d.sql = QStringLiteral("SELECT *\nFROM ORDINI\nWHERE ANNO = :ANNO\nFOR UPDATE");
    // Year and number together identify an order; the lines' link and the printing of the document
    // rely on the same pair.
    d.chiavi = {QStringLiteral("ORDINI.ANNO"), QStringLiteral("ORDINI.NUMERO")};
    d.dimensioneMinima = QSize(640, 530);
    d.siNo.clear();
    // copies of the customer's data, which is kept in capitals, and the kind of transport, a
    // capital letter
    d.maiuscole = {QStringLiteral("DES_NOMINATIVO"), QStringLiteral("DES_INDIRIZZO"),
                   QStringLiteral("DES_COMUNE"), QStringLiteral("DES_SIGLAPROVINCIA"),
                   QStringLiteral("TIPOTRASPORTO")};
    d.vuotiNulli = {QStringLiteral("NUMERO")};
    // Amounts start from zero rather than null, so a new order shows figures before it has a line.
    d.predefiniti = {{QStringLiteral("IMPONIBILE"), db::Value(db::Money())},
                     {QStringLiteral("IMPOSTA"), db::Value(db::Money())},
                     {QStringLiteral("TOTALE"), db::Value(db::Money())},
                     {QStringLiteral("IMPONIBILEDOC"), db::Value(db::Money())},
                     {QStringLiteral("IMPOSTADOC"), db::Value(db::Money())},
                     {QStringLiteral("TOTALEDOC"), db::Value(db::Money())},
                     {QStringLiteral("TIPOTRASPORTO"), db::Value("M")},
                     {QStringLiteral("SPESE"), db::Value(db::Money())},
                     {QStringLiteral("SCONTI"), db::Value(db::Money())},
                     {QStringLiteral("SPESEIVATE"), db::Value(db::Money())},
                     {QStringLiteral("SCONTIIVATI"), db::Value(db::Money())}};
    d.ordinamenti = TfrmArchivioElenco::ordinamenti(
        QStringLiteral("ORDINI"),
        {"ANNO",          "NUMERO",        "DATA",        "SIGLA",
         "C_CLIENTE",     "C_NOTA",        "NOTEBREVI",   "DES_NOMINATIVO",
         "DES_INDIRIZZO", "DES_COMUNE",    "DES_CAP",     "DES_SIGLAPROVINCIA",
         "DATATRASPORTO", "ORA",           "NUMEROCOLLI", "PESOCOLLI",
         "C_VETTORE",     "TIPOTRASPORTO", "IMPONIBILE",  "IMPOSTA",
         "SPESE",         "SCONTI",        "SPESEIVATE",  "SCONTIIVATI",
         "TOTALE",        "C_CAUSALE",     "C_PORTO",     "C_CONDPAGAMENTO",
         // the list's "Totale"; the document's other figures are shown, not ordered by (each
         // ordering's indexes cost every line posted)
         "TOTALEDOC"});
    d.ordinamentoIniziale = 1;
    d.etichette = {{QStringLiteral("C_CLIENTE"), QStringLiteral("Cliente")}};
    d.etichetteGriglia = {{QStringLiteral("ANNO"), QStringLiteral("Anno")},
                          {QStringLiteral("DES_NOMINATIVO"), QStringLiteral("Cliente")},
                          {QStringLiteral("NOTEBREVI"), QStringLiteral("Note")},
                          {QStringLiteral("NUMERO"), QStringLiteral("Numero")},
                          {QStringLiteral("DATA"), QStringLiteral("Data")},
                          {QStringLiteral("SIGLA"), QStringLiteral("Sigla")},
                          {QStringLiteral("TOTALE"), QStringLiteral("Totale righe")},
                          {QStringLiteral("IMPONIBILEDOC"), QStringLiteral("Imponibile IVA")},
                          {QStringLiteral("IMPOSTADOC"), QStringLiteral("Importo IVA")},
                          {QStringLiteral("TOTALEDOC"), QStringLiteral("Totale")}};
    // the totals the order's document prints, to the cent
    d.colonneGriglia = {{QStringLiteral("NUMERO"), 0}, {QStringLiteral("DATA"), 86},
                        {QStringLiteral("SIGLA"), 56}, {QStringLiteral("DES_NOMINATIVO"), 0},
                        {QStringLiteral("TOTALEDOC"), 0}, {QStringLiteral("NOTEBREVI"), 73}};
    d.colonnaEstesa = QStringLiteral("DES_NOMINATIVO");
    d.fileGriglia = QStringLiteral("Ordini.grd");
    // the list's "Totale" of earlier versions was the lines' sum to the ten-thousandth
    d.colonneRinominate = {{QStringLiteral("TOTALE"), QStringLiteral("TOTALEDOC")}};
    d.invio = TfrmArchivioElenco::Invio::Sempre;
    d.ricercaIncrementale = true; // on the column of the ordering: "Cliente" finds orders by name
    d.elenchiStampa = false;
    d.stampaSoloInConsultazione = false;
    return d;
}

} // namespace

namespace
{

// The order's lines: the article's figures, numbered by their own generator.
void descriviRighe(dataset::Dataset &righe, dataset::Dataset *ordini)
{
    // CODICE tells apart the lines of one order; its values come from the generator named below,
    // so the user never types it.
    righe.setKeyLinks({QStringLiteral("ORDINI_DETTAGLI.ANNO"),
                       QStringLiteral("ORDINI_DETTAGLI.NUMERO"),
                       QStringLiteral("ORDINI_DETTAGLI.CODICE")});
    righe.setGeneratorLink(QStringLiteral("CODICE"), QStringLiteral("GEN_ORDINI_DETTAGLI"));
    // The lines shown are those whose year and number equal the current order's, the two columns
    // of its key.
    righe.setMasterLink(ordini, {{QStringLiteral("ANNO"), QStringLiteral("ANNO")},
                                 {QStringLiteral("NUMERO"), QStringLiteral("NUMERO")}});
    righe.setMasterSearch(true);
    // One piece is the starting quantity, so a single scan already makes a complete line;
    // LeggiCodice adds 1 for each repeat of the same code.
    righe.setDefaultValue(QStringLiteral("QUANTITA"), 1.0);
    righe.setDefaultValue(QStringLiteral("PREZZO"), db::Money());
    righe.setDefaultValue(QStringLiteral("IMPONIBILE"), db::Money());
    // This rate lasts only until an article is chosen: ArticoliAfterScroll replaces it with the
    // article's own rate, or with 0 when the article has none.
    righe.setDefaultValue(QStringLiteral("ALIQUOTAIVA"), 20.0);
    righe.setDefaultValue(QStringLiteral("SCONTO"), db::Money());
    righe.setDefaultValue(QStringLiteral("PERC_SCONTO"), 0.0);
    righe.setDefaultValue(QStringLiteral("PREZZONETTO"), db::Money());
    righe.setDefaultValue(QStringLiteral("CALOPESO"), 0.0);
    righe.setDefaultValue(QStringLiteral("QUANTITARIMASTA"), 1.0);
    righe.setDefaultValue(QStringLiteral("PREZZOVENDITA"), db::Money());
    righe.setEmptyIsNullColumns({QStringLiteral("QUANTITA"), QStringLiteral("PREZZO"),
                                 QStringLiteral("IMPONIBILE"), QStringLiteral("ALIQUOTAIVA"),
                                 QStringLiteral("IMPOSTA"), QStringLiteral("TOTALE")});
    // The description is not for typing; ArticoliAfterScroll copies it from the article chosen.
    righe.setReadOnlyColumns({QStringLiteral("DES_ARTICOLO")});
    righe.setUnitPriceColumns({QStringLiteral("PREZZOVENDITA"), QStringLiteral("PREZZONETTO")});
    righe.setLabels({{QStringLiteral("C_ARTICOLO"), QStringLiteral("Articolo")}},
                    {{QStringLiteral("DES_ARTICOLO"), QStringLiteral("Articolo")},
                     {QStringLiteral("QUANTITA"), QStringLiteral("Qtà")},
                     {QStringLiteral("PREZZOVENDITA"), QStringLiteral("Prz Un.")},
                     {QStringLiteral("ALIQUOTAIVA"), QStringLiteral("% IVA")},
                     {QStringLiteral("IMPONIBILE"), QStringLiteral("Imponibile")},
                     {QStringLiteral("IMPOSTA"), QStringLiteral("IVA")},
                     {QStringLiteral("TOTALE"), QStringLiteral("Totale")},
                     {QStringLiteral("FORNITORE"), QStringLiteral("Fornitore")},
                     {QStringLiteral("NOTERIGHE"), QStringLiteral("Note")},
                     {QStringLiteral("SIGLA"), QStringLiteral("Sigla")}});
    // the lines of one order: a few rows, sorted as they are read, so without indexes of their own
    righe.setOrderingItems(TfrmArchivioElenco::ordinamenti(
        QStringLiteral("ORDINI_DETTAGLI"),
        {"ANNO",          "NUMERO",        "CODICE",   "SIGLA",       "C_ARTICOLO",
         "DES_ARTICOLO",  "C_UNITAMISURA", "QUANTITA", "CALOPESO",    "QUANTITARIMASTA",
         "PREZZOVENDITA", "PERC_SCONTO",   "SCONTO",   "PREZZONETTO", "ALIQUOTAIVA",
         "IMPONIBILE",    "IMPOSTA",       "TOTALE",   "CODICEBARRE", "NOTERIGHE"}));
    righe.setOrdering(5);
    righe.setDeletePrompt(TfrmOrdini::DomandaCancellazione);
}

// The catalogue: every article, read only, by description.
void descriviCatalogo(dataset::Dataset &articoli)
{
    articoli.setKeyLinks({QStringLiteral("ARTICOLI.CODICE")});
    articoli.setReadOnly(true);
    articoli.setUpperCaseColumns({QStringLiteral("DESCRIZIONE")});
    // Price columns and orderings come from TfrmArticoli, as for the look-up in creaDatiOrdine, so
    // that both views of the articles agree.
    articoli.setUnitPriceColumns(TfrmArticoli::prezziUnitari());
    articoli.setOrderingItems(TfrmArticoli::ordinamentiArticoli());
    articoli.setOrdering(4);
    articoli.setLabels({}, {{QStringLiteral("DESCRIZIONE"), QStringLiteral("Descrizione")},
                            {QStringLiteral("DES_FORNITORE"), QStringLiteral("Fornitore")},
                            {QStringLiteral("PREZZOSCONTATO"), QStringLiteral("Prezzo")},
                            {QStringLiteral("NOTEBREVI"), QStringLiteral("Note")},
                            {QStringLiteral("SIGLA"), QStringLiteral("Sigla")}});
}

} // namespace

TfrmOrdini::TfrmOrdini(Sessione &sessione, QWidget *parent)
    : TfrmArchivioElenco(sessione, descrizione(), parent)
{
    setObjectName(QStringLiteral("frmOrdini"));
    impostaRigaAiuto(RigaAiutoOrdini);
    avvisaPerOgniDataset(true);
    Principale->setDeletePrompt(DomandaCancellazione);
    impostaMessaggioObbligatorio(QStringLiteral("NUMERO"), MessaggioNumeroObbligatorio);
    // The year comes from the session's Anni dataset. AssegnaNumero asks for its number with the
    // year of the same dataset, so number and order belong together.
    Principale->setMasterLink(&sessione.Anni(), {{QStringLiteral("ANNO"), QStringLiteral("ANNO")}});
    connect(Principale, &dataset::Dataset::newRecord, this, &TfrmOrdini::OrdiniNewRecord);
    // The datasets must exist before the pages, which receive their pointers on construction.
    creaDatiOrdine();
    creaDatiCatalogo();

    mnuStampaOrdine = pupStampa->addAction(QStringLiteral("Stampa"));
    mnuStampaOrdine->setObjectName(QStringLiteral("mnuStampaOrdine"));
    connect(mnuStampaOrdine, &QAction::triggered, this, &TfrmOrdini::mnuStampaOrdineClick);
    // The button prints at once, without opening the menu; both ways lead to the same method.
    connect(btnStampa, &QToolButton::clicked, this, &TfrmOrdini::mnuStampaOrdineClick);

    tsDettagli = creaDettagli();
    tsCatalogo = creaCatalogo();
    tsRighe = creaRighe();
    PageControl1->addTab(tsDettagli, QStringLiteral("&Dettagli"));
    PageControl1->addTab(tsCatalogo, QStringLiteral("&Catalogo"));
    PageControl1->addTab(tsRighe, QStringLiteral("&Righe"));
    impostaPaginaDettagli(tsDettagli);
    // IB_Edit2 is null until creaDettagli has copied the page's fields, so this has to come after
    // it.
    impostaPrimoCampo(IB_Edit2);
    colonnaPrincipale()->addWidget(creaTotali());

    // the lines are read only while a page shows them: the list scrolls without them
    connect(PageControl1, &QTabWidget::currentChanged, this, &TfrmOrdini::righeInVista);
    // currentChanged speaks only of later changes; this call settles the lines' dataset for the
    // page that is in front now.
    righeInVista();
    completa(nullptr, {OrdiniDett, Clienti, Articoli, UnitaMisura, ValoriDefault});
    // the catalogue is read when its page is first shown, and stays open from then on: a window
    // opened for another order's lines does not wait for it
    connect(PageControl1, &QTabWidget::currentChanged, this, &TfrmOrdini::apriCatalogo);
    // The catalogue is normally still closed here; the call brings the page's search and
    // photograph into line with that.
    m_catalogo->aggiorna();
    // The signal reports changes only, so the first state is applied by hand. It needs the pages
    // and their grids already made.
    DsDettStateChanged(OrdiniDett->state());
    // Moving to another order, or reading the list again, can change whether there is a current
    // order without any change of state, so the lines' page and keys are judged again here too.
    connect(Principale, &dataset::Dataset::afterScroll, this, &TfrmOrdini::abilitaRighe);
    connect(Principale, &dataset::Dataset::reset, this, &TfrmOrdini::abilitaRighe);
}

void TfrmOrdini::creaDatiOrdine()
{
    // FORNITORE is looked up from the article at each reading and is not a column of the line's
    // table. ArticoliAfterScroll still writes it, so that the grid shows the supplier of a line
    // not yet saved.
    OrdiniDett = nuovoDataset(QStringLiteral(
        "SELECT ORDINI_DETTAGLI.*,\n(SELECT DES_FORNITORE FROM ARTICOLI WHERE ARTICOLI.CODICE = "
        "ORDINI_DETTAGLI.C_ARTICOLO) FORNITORE\nFROM ORDINI_DETTAGLI\nFOR UPDATE"));
    descriviRighe(*OrdiniDett, Principale);
    sorvegliaAnche(OrdiniDett);
    // The lines take their keys with Shift, because the plain function keys already work on the
    // orders in the same window.
    TastiRighe = new controls::KeyActions(this, OrdiniDett, false, Qt::ShiftModifier);
    connect(OrdiniDett, &dataset::Dataset::stateChanged, this, &TfrmOrdini::DsDettStateChanged);
    // Before posting is the last moment at which the amounts can be put right; after it the
    // order's totals can be read back.
    connect(OrdiniDett, &dataset::Dataset::beforePost, this, &TfrmOrdini::OrdiniDettBeforePost);
    connect(OrdiniDett, &dataset::Dataset::afterPost, this, &TfrmOrdini::OrdiniDettAfterPost);

    // The town and the province are not held in CLIENTI but fetched from COMUNI, under the names
    // that ClientiAfterScroll copies from.
    Clienti = nuovaConsultazione(
        QStringLiteral("CLIENTI"), Principale, QStringLiteral("ORDINI.C_CLIENTE"),
        TfrmArchivioElenco::ordinamenti(QStringLiteral("CLIENTI"),
                                        {"CODICE", "ATTIVO", "SIGLA", "NOMINATIVO", "INDIRIZZO",
                                         "DOCUMENTO", "C_COMUNE", "CAP", "TELEFONO1", "TELEFONO2",
                                         "TELEFONO3", "FAX", "EMAIL", "CODFISCPIVA", "NOTEBREVI",
                                         "SALDO", "SALDOARTICOLI"}),
        4,
        QStringLiteral("SELECT CLIENTI.*, \n(SELECT DESCRIZIONE FROM COMUNI WHERE COMUNI.CODICE = "
                       "CLIENTI.C_COMUNE) AS COMUNE,\n(SELECT SIGLAPROVINCIA FROM COMUNI WHERE "
                       "COMUNI.CODICE = CLIENTI.C_COMUNE) AS SIGLAPROVINCIA\nFROM CLIENTI"));
    Clienti->setUpperCaseColumns({QStringLiteral("NOMINATIVO")});
    Clienti->setAutoFetchFirst(false);
    connect(Clienti, &dataset::Dataset::afterScroll, this, &TfrmOrdini::ClientiAfterScroll);

    // This look-up follows the article of the current line. When it moves for any other reason
    // while a line is open, the move is taken as a choice and fills the line.
    Articoli = nuovaConsultazione(QStringLiteral("ARTICOLI"), OrdiniDett,
                                  QStringLiteral("ORDINI_DETTAGLI.C_ARTICOLO"),
                                  TfrmArticoli::ordinamentiArticoli(), 4);
    Articoli->setUpperCaseColumns({QStringLiteral("DESCRIZIONE")});
    Articoli->setUnitPriceColumns(TfrmArticoli::prezziUnitari());
    connect(Articoli, &dataset::Dataset::afterScroll, this, &TfrmOrdini::ArticoliAfterScroll);

    UnitaMisura = nuovaConsultazione(QStringLiteral("UNITAMISURA"), OrdiniDett,
                                     QStringLiteral("ORDINI_DETTAGLI.C_UNITAMISURA"),
                                     TfrmArchivioElenco::ordinamenti(QStringLiteral("UNITAMISURA"), {"CODICE", "DESCRIZIONE"}), 2);
    UnitaMisura->setAutoFetchFirst(false);

    ValoriDefault = nuovoDataset(QStringLiteral("SELECT *\nFROM VALORIDEFAULT"));
    ValoriDefault->setReadOnly(true);
}

void TfrmOrdini::creaDatiCatalogo()
{
    // A second reading of ARTICOLI, apart from the look-up Articoli: browsing here must not move
    // the look-up, or the open line would be overwritten with each article passed.
    ArticoliCat = nuovoDataset(QStringLiteral("SELECT *\nFROM ARTICOLI"));
    descriviCatalogo(*ArticoliCat);
    // the catalogue's filters: they give criteria, they do not follow the articles browsed
    FornitoriArt = nuovaConsultazione(
        QStringLiteral("FORNITORI"), ArticoliCat, QStringLiteral("ARTICOLI.C_FORNITORE"),
        TfrmArchivioElenco::ordinamenti(QStringLiteral("FORNITORI"),
                                        {"CODICE", "ATTIVO", "SIGLA", "RAGIONESOCIALE", "INDIRIZZO",
                                         "C_COMUNE", "CAP", "TELEFONO1", "TELEFONO2", "TELEFONO3",
                                         "FAX", "EMAIL", "CODFISCPIVA", "NOTEBREVI", "RIFERIMENTO",
                                         "SALDOARTICOLI"}),
        4);
    CategorieArt = nuovaConsultazione(
        QStringLiteral("CATEGORIE"), ArticoliCat, QStringLiteral("ARTICOLI.C_CATEGORIA"),
        TfrmArchivioElenco::ordinamenti(QStringLiteral("CATEGORIE"), {"CODICE", "DESCRIZIONE"}), 2);
    for (dataset::Dataset *filtro : {FornitoriArt, CategorieArt}) {
        filtro->setReadOnly(true);
        filtro->setKeySeeking(false);
    }
}

QWidget *TfrmOrdini::creaCatalogo()
{
    m_catalogo =
        new PaginaCatalogo(ArticoliCat, FornitoriArt, CategorieArt, OrdiniDett, PageControl1);
    // Copies the page's field pointers into this window's own base, so that both use the same
    // names. The page must be complete by now: a pointer it set later would not be seen here. Only
    // pointers are copied; the widgets keep their parents.
    static_cast<CampiCatalogo &>(*this) = *m_catalogo;
    // Enter in the description runs the search; in the line grid it saves the line
    impostaInvioLibero(IB_Edit10);
    impostaInvioLibero(GrigliaRighe);
    collegaCodiceBarre(CodiceCatalogo);
    connect(m_catalogo, &PaginaCatalogo::articoloScelto, this, &TfrmOrdini::GrigliaCatDblClick);
    // The grid reports Enter with its column, and the slot saves only from the quantity.
    connect(GrigliaRighe, &controls::DbGrid::enterPressed, this, &TfrmOrdini::GrigliaRigheKeyPress);
    connect(GrigliaRighe, &controls::DbGrid::cellTyped, this, &TfrmOrdini::GrigliaRigheKeyUp);
    return m_catalogo;
}

QWidget *TfrmOrdini::creaDettagli()
{
    m_testata = new PaginaTestata(Principale, Clienti, PageControl1);
    // The same copy of pointers as for the catalogue; IB_Edit2 and the memos are usable in this
    // class from here on.
    static_cast<CampiTestata &>(*this) = *m_testata;
    postaUscendo(IB_Memo2);
    postaUscendo(IB_Memo1);
    return m_testata;
}

QWidget *TfrmOrdini::creaTotali()
{
    Panel6 = new QWidget(this);
    Panel6->setObjectName(QStringLiteral("Panel6"));
    auto *riga = new QHBoxLayout(Panel6);
    riga->setContentsMargins(0, 2, 0, 0);
    // Makes one label and read-only field on the current order. Each shown pair goes to the end of
    // the row, so the order of the calls is the order on screen.
    auto totale = [this](const char *etichetta, const char *colonna, bool visibile) {
        auto *e = new controls::DbEdit(Principale, QString::fromLatin1(colonna), Panel6);
        e->setAlwaysReadOnly(true);
        e->setListFormat(true);
        e->setAlignment(Qt::AlignRight);
        e->setMaximumWidth(140);
        auto *l = new QLabel(QString::fromUtf8(etichetta), Panel6);
        if (visibile) {
            Panel6->layout()->addWidget(l);
            Panel6->layout()->addWidget(e);
        } else {
            // A widget left out of the layout would sit in the panel's top left corner, over the
            // others, so it is hidden. The field still exists and its pointer stays valid.
            l->hide();
            e->hide();
        }
        return e;
    };
    // The stretch has to be added before the fields, so that it pushes them to the right edge.
    riga->addStretch();
    edtSpese = totale("Spese", "SPESE", false);
    edtSconti = totale("Sconti", "SCONTI", false);
    // the figures of the order's document, to the cent
    edtImponibile = totale("Imponibile IVA", "IMPONIBILEDOC", true);
    edtImposta = totale("Imposta", "IMPOSTADOC", true);
    edtTotale = totale("Totale", "TOTALEDOC", true);
    QFont grassetto = edtTotale->font();
    grassetto.setBold(true);
    edtTotale->setFont(grassetto);
    return Panel6;
}

QWidget *TfrmOrdini::creaRighe()
{
    // Articoli and UnitaMisura are passed as look-ups, so creaDatiOrdine must have run.
    m_righe = new PaginaRighe(OrdiniDett, Articoli, UnitaMisura, PageControl1);
    static_cast<CampiRighe &>(*this) = *m_righe;
    // The note belongs to the line, so the lines' dataset is named; the memos of the details page
    // are given without one.
    postaUscendo(IB_Edit4, OrdiniDett);
    collegaCodiceBarre(CodiceRighe);
    // Each key typed in quantity, price or rate computes the line afresh, so its amounts follow
    // the typing.
    connect(m_righe, &PaginaRighe::datiRigaDigitati, this, &TfrmOrdini::RicalcolaRiga);
    return m_righe;
}

// Serves the code fields of both pages. The field is captured so that the answer to a scan appears
// where the scan was made.
void TfrmOrdini::collegaCodiceBarre(CampoCodiceBarre *campo)
{
    impostaInvioLibero(campo);
    connect(campo, &CampoCodiceBarre::letto, this,
            [this, campo](const QString &codice) { LeggiCodice(codice, campo); });
    // Enter alone closes the sale of the line read last: saved, the totals up to date
    connect(campo, &CampoCodiceBarre::confermato, this, [this] {
        // With no line open, Enter on an empty field has nothing to save and does nothing.
        if (modificabile(OrdiniDett->state()))
            OrdiniDett->post();
    });
}

void TfrmOrdini::AssegnaNumero()
{
    // The number is taken in a transaction of its own, committed as soon as it is read. The year's
    // row is therefore not held from other users while the order is being filled in.
    db::Attachment &conn = m_sessione.Conn();
    db::Transaction lettura(conn);
    db::Statement qryLeggiGeneratori(conn, lettura,
                                     QStringLiteral("SELECT * FROM LEGGI_GEN_ORDINI (:ANNO)"));
    qryLeggiGeneratori.setParameter(QStringLiteral("ANNO"),
                                    m_sessione.Anni().value(QStringLiteral("ANNO")).toInt());
    try {
        // the routine tries the year's row again while another user holds it: not for ever
        const db::CancelTimer limite(conn, db::Transaction::DefaultLockTimeout);
        qryLeggiGeneratori.execute();
        // If the routine returns no row, the number is left as it was.
        if (qryLeggiGeneratori.fetch())
            Principale->setValue(QStringLiteral("NUMERO"),
                                 qryLeggiGeneratori.value(QStringLiteral("VALORE")).toInt());
    } catch (const db::DbError &errore) {
        // The limit shows itself as a cancelled statement. It is rethrown as a lock timeout, since
        // what really happened is a wait on another user's lock; other errors pass unchanged.
        if (errore.hasCode(db::isc::Cancelled))
            throw db::DbError({db::isc::LockTimeout}, errore.message());
        throw;
    }
    // Reached only when the call succeeded: both branches of the handler throw.
    lettura.commit();
}

void TfrmOrdini::OrdiniNewRecord()
{
    // Read once, so that the two dates agree even when the order is begun at midnight.
    const QDate oggi = QDate::currentDate();
    Principale->setValue(QStringLiteral("DATA"), oggi);
    Principale->setValue(QStringLiteral("DATATRASPORTO"), oggi);
    AssegnaNumero();
    // The separator is put into the pattern first: with a point, five past two in the afternoon
    // becomes "14.05".
    Principale->setValue(QStringLiteral("ORA"), QTime::currentTime().toString(
                                                    QStringLiteral("hh%1mm").arg(separatoreOre())));
}

void TfrmOrdini::ClientiAfterScroll()
{
    // a choice of the user, not the look-up catching up with the order
    if (!modificabile(Principale->state()) || Clienti->isFollowingSource() ||
        Clienti->currentRow() < 0)
        return;
    // Each pair is the order's column, then the customer's. The order keeps its own copy, so it is
    // not rewritten by this method when the customer's record changes later.
    const QList<QPair<const char *, const char *>> copie{{"DES_NOMINATIVO", "NOMINATIVO"},
                                                         {"DES_INDIRIZZO", "INDIRIZZO"},
                                                         {"DES_CAP", "CAP"},
                                                         {"DES_COMUNE", "COMUNE"},
                                                         {"DES_SIGLAPROVINCIA", "SIGLAPROVINCIA"}};
    for (const auto &c : copie)
        Principale->setValue(QString::fromLatin1(c.first),
                             Clienti->value(QString::fromLatin1(c.second)).toString());
}

void TfrmOrdini::statoCambiato(State stato)
{
    m_testata->mostraStato(stato);
    // Whether lines may be shown or added depends on the order's state, so it is judged again at
    // each change.
    abilitaRighe();
}

void TfrmOrdini::abilitaRighe()
{
    const State stato = Principale->state();
    // The lines' page stays open to a search as well as to browsing, provided there is an order;
    // the lines' keys further down ask for browsing.
    const bool paginaRighe =
        (stato == State::Search || stato == State::Browse) && !Principale->isEmpty();
    // Leaving the lines, the order being written is on its details; with no order, the list.
    // Left to itself the page control would show the catalogue and read all its articles.
    if (!paginaRighe && PageControl1->currentWidget() == tsRighe)
        PageControl1->setCurrentWidget(modificabile(stato) ? tsDettagli : PageControl1->widget(0));
    // The page has already been left above if it was in front, so disabling its tab cannot make
    // the tab widget choose another page by itself.
    if (PageControl1->isTabEnabled(PageControl1->indexOf(tsRighe)) != paginaRighe)
        PageControl1->setTabEnabled(PageControl1->indexOf(tsRighe), paginaRighe);
    // a line belongs to an order already saved: its keys wait while the order is being written
    const bool righe = stato == State::Browse && !Principale->isEmpty();
    // The keys also stay active while a line is open or its deletion is pending, whatever the
    // order's state; otherwise that line could be neither saved nor cancelled.
    for (QAction *a : {TastiRighe->edit, TastiRighe->insert, TastiRighe->remove, TastiRighe->post,
                       TastiRighe->cancel})
        a->setEnabled(righe || modificabile(OrdiniDett->state()) ||
                      OrdiniDett->state() == State::DeletePending);
}

void TfrmOrdini::DsDettStateChanged(State stato)
{
    // Once the line is saved or cancelled, the last code read is forgotten: the same article
    // scanned again starts a new line. The value -1 stands for no article.
    if (!modificabile(stato))
        m_articoloLetto = -1;
    // True while no line is being written or deleted; only then are the order's panel, list and
    // keys available.
    const bool libero = stato == State::Search || stato == State::Browse;
    pnlMaster->setEnabled(libero);
    // nor can another order be chosen: the line belongs to the current one
    Griglia->setEnabled(libero);
    // the orders' keys rest with their bars
    controls::KeyActions *tasti = tastiPrincipale();
    // Entries of the set may be null, hence the test before each is used.
    for (QAction *a :
         {tasti->edit, tasti->insert, tasti->remove, tasti->post, tasti->cancel, tasti->search})
        if (a)
            a->setEnabled(libero);
    // The grid of the lines' page is locked while a line is open, so that no other line can be
    // selected. The catalogue's line grid is left alone, because quantities are typed in it.
    GrigliaDett->setEnabled(stato == State::Browse);
    // The lines' own keys depend on the state just entered, so they are brought up to date as
    // well.
    abilitaRighe();
    // a new line on its page starts from the article, so that the keyboard goes on at once
    if (stato == State::Insert && PageControl1->currentWidget() == tsRighe)
        portaFuocoA(LUArticoli);
}

void TfrmOrdini::ArticoliAfterScroll()
{
    // a choice of the user (or of the catalogue), not the look-up catching up with the line:
    // a new line leaves it on no article, and the defaults stay
    if (!modificabile(OrdiniDett->state()) || Articoli->isFollowingSource() ||
        Articoli->currentRow() < 0)
        return;
    // Copies the value as it is, null included; price, rate and unit need more care and are
    // handled one by one.
    auto copia = [this](const char *riga, const char *articolo) {
        OrdiniDett->setValue(QString::fromLatin1(riga),
                             Articoli->value(QString::fromLatin1(articolo)));
    };
    copia("SIGLA", "SIGLA");
    copia("DES_ARTICOLO", "DESCRIZIONE");
    // as amount and rate: an article without them gives 0, not the previous line's figures
    const db::Value prezzo = Articoli->value(QStringLiteral("PREZZOSCONTATO"));
    const db::Value aliquota = Articoli->value(QStringLiteral("PERC_IVA"));
    // With neither price nor rate in the article, a line of quantity 1 is computed as 0 taxable, 0
    // VAT and 0 total, and not with the default rate of 20.
    OrdiniDett->setValue(QStringLiteral("PREZZOVENDITA"),
                         prezzo.isNull() ? db::Value(db::Money()) : prezzo);
    OrdiniDett->setValue(QStringLiteral("ALIQUOTAIVA"),
                         aliquota.isNull() ? db::Value(0.0) : aliquota);
    copia("CODICEBARRE", "CODICEBARRE");
    copia("NOTERIGHE", "NOTEBREVI");
    copia("FORNITORE", "DES_FORNITORE");
    // An article without a unit leaves the line's unit as it is.
    if (!Articoli->value(QStringLiteral("C_UNITAMISURA")).isNull())
        copia("C_UNITAMISURA", "C_UNITAMISURA");
    // Values set by the program raise no key event, so the calculation is asked for here. It reads
    // the edits' texts, so it must follow the assignments above.
    RicalcolaRiga();
}

void TfrmOrdini::RicalcolaRiga()
{
    // The page signals keys even when no line is open; its results may be written only to a line
    // in edit or insert.
    if (!modificabile(OrdiniDett->state()))
        return;
    // With quantity "3", price "12,50" and rate "abc" only the first step succeeds: 37,5 is
    // written as taxable amount, VAT and total keep their old values, and the message about the
    // rate is set as the error. A unit price too large by itself leaves r.errore empty with passi
    // at 0, and datiMancanti supplies the message for it.
    const RigaOrdine::Risultato r = m_righe->calcolo();
    // a figure missing or unreadable, or an amount out of range, keeps the line from being saved,
    // with the reason
    const QString errore = !r.errore.isEmpty() ? r.errore
                           : r.passi < 3       ? m_righe->datiMancanti()
                                               : QString();
    // The error is kept under one column whichever input caused it, so the next good calculation
    // clears it with a single call.
    if (errore.isEmpty())
        OrdiniDett->clearInputError(QStringLiteral("IMPONIBILE"));
    else
        OrdiniDett->setInputError(QStringLiteral("IMPONIBILE"), errore);
    // The steps are cumulative, and one not reached leaves its column untouched. Old amounts can
    // thus stand beside new ones, which is why the error above has to be set in that case.
    if (r.passi >= 1)
        OrdiniDett->setValue(QStringLiteral("IMPONIBILE"), r.imponibile);
    if (r.passi >= 2)
        OrdiniDett->setValue(QStringLiteral("IMPOSTA"), r.imposta);
    if (r.passi >= 3)
        OrdiniDett->setValue(QStringLiteral("TOTALE"), r.totale);
}

void TfrmOrdini::OrdiniDettBeforePost()
{
    // a quantity or price still open in the catalogue's line grid counts; the line is computed
    // from its texts whatever brought them there (typing, pasting, dragging)
    GrigliaRighe->commitOpenEditor();
    // Must follow the closing of the editor, or the amounts would be computed from the quantity or
    // price before the last change.
    RicalcolaRiga();
    // The amounts now match the texts, which settles the flag raised by GrigliaRigheKeyUp.
    RigaDaRicalcolare = false;
}

void TfrmOrdini::OrdiniDettAfterPost()
{
    // the totals as the database keeps them; only the current order is read again, and it stays
    // in view even when it no longer meets the search that found it
    Principale->refreshCurrentRow(true);
}

void TfrmOrdini::righeInVista()
{
    // The catalogue and the lines' page show the same dataset, so going from one to the other
    // keeps it awake.
    QWidget *pagina = PageControl1->currentWidget();
    OrdiniDett->setAsleep(pagina != tsRighe && pagina != tsCatalogo);
}

void TfrmOrdini::apriCatalogo()
{
    // Without a connection nothing is opened; since the catalogue stays closed, the next time its
    // page is shown it is tried again.
    if (PageControl1->currentWidget() != tsCatalogo || ArticoliCat->isOpen() ||
        !m_sessione.Conn().isConnected())
        return;
    for (dataset::Dataset *d : {ArticoliCat, FornitoriArt, CategorieArt})
        d->open();
    // Now that there are articles, the page can show the photograph of the current one.
    m_catalogo->aggiorna();
}

// Opens a new line for the article with this CODICE and leaves it unsaved, for the quantity to be
// corrected. Returns false when there is no order to add to, when the line already open cannot be
// saved, or when the insert is not accepted.
bool TfrmOrdini::AggiungiRiga(qint64 codice)
{
    if (Principale->state() != State::Browse || Principale->currentRow() < 0)
        return false;
    // A line still open or awaiting deletion is posted first. If that fails it stays as it is and
    // no new line is begun, so nothing typed is lost.
    const State stato = OrdiniDett->state();
    if ((modificabile(stato) || stato == State::DeletePending) && !OrdiniDett->post())
        return false;
    // Any state other than browsing, a search among the lines for instance, refuses the new line.
    if (OrdiniDett->state() != State::Browse)
        return false;
    OrdiniDett->insert();
    // The state tells whether the insert took place; filling the line without this test could
    // overwrite an existing one.
    if (OrdiniDett->state() != State::Insert)
        return false;
    // An article added by double click must not pass for one just scanned. LeggiCodice sets the
    // code again after this method returns.
    m_articoloLetto = -1;
    // the article as it stands now, new ones included: the look-up's move fills the line
    Articoli->refresh();
    // The line has to be in insert already: the move raises afterScroll, and ArticoliAfterScroll
    // copies nothing unless a line is open.
    Articoli->locate(QStringLiteral("CODICE"), db::Value(codice));
    // the quantity is what is typed next
    dataset::DatasetModel *modello = GrigliaRighe->datasetModel();
    // Puts the current cell on the new line, found as the model's pending row, in its quantity
    // column.
    GrigliaRighe->setCurrentIndex(
        modello->index(modello->pendingRow(), modello->modelColumn(QStringLiteral("QUANTITA"))));
    return true;
}

void TfrmOrdini::GrigliaCatDblClick()
{
    // A double click on an empty catalogue, or while it is in search, has no article to offer.
    if (ArticoliCat->state() != State::Browse || ArticoliCat->currentRow() < 0)
        return;
    services::MessageService &messaggi = services::MessageService::current();
    if (!ordinePronto()) {
        // said where the catalogue's codes are read, as a scan is
        messaggi.beep();
        CodiceCatalogo->avviso(ArticoloNonAggiunto);
        return;
    }
    if (!AggiungiRiga(ArticoliCat->value(QStringLiteral("CODICE")).toInt())) {
        messaggi.beep(); // the pending line could not be saved: its message was shown
        return;
    }
    // The current cell is already the new line's quantity, so digits go there at once and Enter
    // saves through GrigliaRigheKeyPress.
    GrigliaRighe->setFocus();
}

bool TfrmOrdini::ordinePronto() const
{
    // A line being edited is accepted, because AggiungiRiga posts it first; only a search among
    // the lines is turned away.
    return Principale->state() == State::Browse && Principale->currentRow() >= 0 &&
           OrdiniDett->state() != State::Search;
}

void TfrmOrdini::GrigliaRigheKeyPress(const QString &colonna)
{
    // Enter in any other column saves nothing.
    if (modificabile(OrdiniDett->state()) && colonna == QStringLiteral("QUANTITA"))
        OrdiniDett->post();
}

void TfrmOrdini::GrigliaRigheKeyUp(const QString &colonna, const QString &testo)
{
    if (!modificabile(OrdiniDett->state()))
        return;
    // The calculation reads the edits of the lines' page, so text typed in this grid is copied
    // there. The amounts are not computed here but when the line is posted, in
    // OrdiniDettBeforePost.
    m_righe->mostraDigitato(colonna, testo);
    RigaDaRicalcolare = true;
}

void TfrmOrdini::LeggiCodice(const QString &codice, CampoCodiceBarre *campo)
{
    // said in the field, never in a box: the next scan must not be swallowed
    services::MessageService &messaggi = services::MessageService::current();
    // Checked before the database is asked: with no order ready, even a known code could not be
    // used.
    if (!ordinePronto()) {
        messaggi.beep();
        campo->avviso(NessunOrdinePronto);
        return;
    }
    // Stays empty when no article has the code, which is not an error and gets its own message
    // below.
    std::optional<qint64> articolo;
    try {
        // A lost connection is reported in the field and the code is dropped, to be read again
        // once the connection is back.
        if (!m_sessione.Conn().ensureConnected()) {
            campo->avviso(dataset::Dataset::MessageConnectionLost);
            return;
        }
        articolo = cercaArticoloPerCodice(m_sessione.Conn(), codice);
    } catch (const db::DbError &errore) {
        // Caught here so that a failed search ends as a text beside the code and the field remains
        // ready for the next one.
        messaggi.beep();
        campo->avviso(dataset::CommandGuard::text(m_sessione.Conn(), errore));
        return;
    }
    if (!articolo) {
        services::MessageService::current().beep();
        campo->nonTrovato(codice);
        return;
    }
    // the same article again: one more on the line just added
    if (modificabile(OrdiniDett->state()) && m_articoloLetto == *articolo &&
        OrdiniDett->value(QStringLiteral("C_ARTICOLO")).toInt() == *articolo) {
        // Scanning A, A, B gives a line of A with quantity 1, then 2; B saves that line and opens
        // its own with 1. An emptied quantity counts as 0 and becomes 1. The line's article is
        // compared too, because the user may have chosen another since the scan.
        const db::Value quantita = OrdiniDett->value(QStringLiteral("QUANTITA"));
        OrdiniDett->setValue(QStringLiteral("QUANTITA"),
                             (quantita.isNull() ? 0.0 : quantita.toDouble()) + 1.0);
        // The quantity was changed by the program, not by a key, so the amounts have to be asked
        // for. The line stays open for a further scan.
        RicalcolaRiga();
        return;
    }
    if (!AggiungiRiga(*articolo)) {
        messaggi.beep(); // the pending line could not be saved: its message was shown
        return;
    }
    // Set only after the line exists, since AggiungiRiga clears it on the way.
    m_articoloLetto = *articolo;
    // On the lines' page the insert moved the focus to the article look-up. Without this the next
    // code would be typed there instead of in the code field.
    campo->campo()->setFocus();
}

void TfrmOrdini::mnuStampaOrdineClick()
{
    // With an empty list there is no order to print.
    if (Principale->currentRow() < 0)
        return;
    // Only year and number are handed over, which are enough to identify the order.
    m_sessione.frmFastReport().StampaDocumentoOrdine(
        int(Principale->value(QStringLiteral("ANNO")).toInt()),
        int(Principale->value(QStringLiteral("NUMERO")).toInt()));
}
