#include "TfrmOrdini.h"

#include "CampoCodiceBarre.h"
#include "CancelTimer.h"
#include "CercaArticolo.h"
#include "CommandGuard.h"
#include "DbDateEdit.h"
#include "DbEdit.h"
#include "DbGrid.h"
#include "DbLookupCombo.h"
#include "DbMemo.h"
#include "FoldButton.h"
#include "FotoArticolo.h"
#include "KeyActions.h"
#include "MessageService.h"
#include "RecordBar.h"
#include "RigaOrdine.h"
#include "Sessione.h"
#include "Statement.h"
#include "TfrmArticoli.h"
#include "TfrmFastReport.h"
#include "Transaction.h"

#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QRegularExpression>
#include <QSplitter>
#include <QStackedLayout>
#include <QTabWidget>
#include <QTime>
#include <QToolButton>
#include <QVBoxLayout>

// written out whole: a constant of another file may not be made yet when this one is
const QString TfrmOrdini::RigaAiutoOrdini = QStringLiteral(
    "F2 : Modifica -- F3 : Aggiungi -- F4 : Cancella -- F5 : Conferma -- F6 : Annulla -- F7 : "
    "Aggiorna -- F8 : Ricerca -- Usare Maiuscolo per le registrazioni in basso");
const QString TfrmOrdini::NessunOrdinePronto =
    QStringLiteral("Codice non usato: nessun ordine pronto per nuove righe");
const QString TfrmOrdini::DomandaCancellazione =
    QStringLiteral("Sei sicuro di voler cancellare la registrazione corrente?");

namespace
{

using dataset::State;

bool modificabile(State stato)
{
    return stato == State::Edit || stato == State::Insert;
}

// The system's separator between hours and minutes.
QChar separatoreOre()
{
    const QString formato = QLocale::system().timeFormat(QLocale::ShortFormat);
    const int ore = formato.indexOf(QRegularExpression(QStringLiteral("[hH]")));
    for (int i = ore; ore >= 0 && i < formato.size(); ++i)
        if (formato[i] != QLatin1Char('h') && formato[i] != QLatin1Char('H'))
            return formato[i] == QLatin1Char('m') ? QLatin1Char(':') : formato[i];
    return QLatin1Char(':');
}

TfrmArchivioElenco::Descrizione descrizione()
{
    TfrmArchivioElenco::Descrizione d;
    d.caption = QStringLiteral("Ordini");
    d.tabella = QStringLiteral("ORDINI");
    d.sql = QStringLiteral("SELECT *\nFROM ORDINI\nWHERE ANNO = :ANNO\nFOR UPDATE");
    d.chiavi = {QStringLiteral("ORDINI.ANNO"), QStringLiteral("ORDINI.NUMERO")};
    d.dimensioneMinima = QSize(640, 530);
    d.siNo.clear();
    d.vuotiNulli = {QStringLiteral("NUMERO")};
    d.predefiniti = {{QStringLiteral("IMPONIBILE"), db::Value(db::Money())},
                     {QStringLiteral("IMPOSTA"), db::Value(db::Money())},
                     {QStringLiteral("TOTALE"), db::Value(db::Money())},
                     {QStringLiteral("TIPOTRASPORTO"), db::Value("M")},
                     {QStringLiteral("SPESE"), db::Value(db::Money())},
                     {QStringLiteral("SCONTI"), db::Value(db::Money())},
                     {QStringLiteral("SPESEIVATE"), db::Value(db::Money())},
                     {QStringLiteral("SCONTIIVATI"), db::Value(db::Money())}};
    d.ordinamenti = TfrmArchivioElenco::ordinamenti(
        {"ANNO",          "NUMERO",        "DATA",        "SIGLA",
         "C_CLIENTE",     "C_NOTA",        "NOTEBREVI",   "DES_NOMINATIVO",
         "DES_INDIRIZZO", "DES_COMUNE",    "DES_CAP",     "DES_SIGLAPROVINCIA",
         "DATATRASPORTO", "ORA",           "NUMEROCOLLI", "PESOCOLLI",
         "C_VETTORE",     "TIPOTRASPORTO", "IMPONIBILE",  "IMPOSTA",
         "SPESE",         "SCONTI",        "SPESEIVATE",  "SCONTIIVATI",
         "TOTALE",        "C_CAUSALE",     "C_PORTO",     "C_CONDPAGAMENTO"});
    d.ordinamentoIniziale = 1;
    d.etichette = {{QStringLiteral("C_CLIENTE"), QStringLiteral("Cliente")}};
    d.etichetteGriglia = {{QStringLiteral("DES_NOMINATIVO"), QStringLiteral("Cliente")},
                          {QStringLiteral("NOTEBREVI"), QStringLiteral("Note")},
                          {QStringLiteral("NUMERO"), QStringLiteral("Numero")},
                          {QStringLiteral("DATA"), QStringLiteral("Data")},
                          {QStringLiteral("SIGLA"), QStringLiteral("Sigla")},
                          {QStringLiteral("TOTALE"), QStringLiteral("Totale")}};
    d.colonneGriglia = {{QStringLiteral("NUMERO"), 0}, {QStringLiteral("DATA"), 86},
                        {QStringLiteral("SIGLA"), 56}, {QStringLiteral("DES_NOMINATIVO"), 0},
                        {QStringLiteral("TOTALE"), 0}, {QStringLiteral("NOTEBREVI"), 73}};
    d.colonnaEstesa = QStringLiteral("DES_NOMINATIVO");
    d.fileGriglia = QStringLiteral("Ordini.grd");
    d.invio = TfrmArchivioElenco::Invio::Sempre;
    d.ricercaIncrementale = false;
    d.elenchiStampa = false;
    d.stampaSoloInConsultazione = false;
    return d;
}

} // namespace

TfrmOrdini::TfrmOrdini(Sessione &sessione, QWidget *parent)
    : TfrmArchivioElenco(sessione, descrizione(), parent)
{
    setObjectName(QStringLiteral("frmOrdini"));
    impostaRigaAiuto(RigaAiutoOrdini);
    avvisaPerOgniDataset(true);
    Principale->setDeletePrompt(DomandaCancellazione);
    Principale->setMasterLink(&sessione.Anni(), {{QStringLiteral("ANNO"), QStringLiteral("ANNO")}});
    connect(Principale, &dataset::Dataset::newRecord, this, &TfrmOrdini::OrdiniNewRecord);

    OrdiniDett = nuovoDataset(QStringLiteral(
        "SELECT ORDINI_DETTAGLI.*,\n(SELECT DES_FORNITORE FROM ARTICOLI WHERE ARTICOLI.CODICE = "
        "ORDINI_DETTAGLI.C_ARTICOLO) FORNITORE\nFROM ORDINI_DETTAGLI\nFOR UPDATE"));
    OrdiniDett->setKeyLinks({QStringLiteral("ORDINI_DETTAGLI.ANNO"),
                             QStringLiteral("ORDINI_DETTAGLI.NUMERO"),
                             QStringLiteral("ORDINI_DETTAGLI.CODICE")});
    OrdiniDett->setGeneratorLink(QStringLiteral("CODICE"), QStringLiteral("GEN_ORDINI_DETTAGLI"));
    OrdiniDett->setMasterLink(Principale, {{QStringLiteral("ANNO"), QStringLiteral("ANNO")},
                                           {QStringLiteral("NUMERO"), QStringLiteral("NUMERO")}});
    OrdiniDett->setMasterSearch(true);
    OrdiniDett->setDefaultValue(QStringLiteral("QUANTITA"), 1.0);
    OrdiniDett->setDefaultValue(QStringLiteral("PREZZO"), db::Money());
    OrdiniDett->setDefaultValue(QStringLiteral("IMPONIBILE"), db::Money());
    OrdiniDett->setDefaultValue(QStringLiteral("ALIQUOTAIVA"), 20.0);
    OrdiniDett->setDefaultValue(QStringLiteral("SCONTO"), db::Money());
    OrdiniDett->setDefaultValue(QStringLiteral("PERC_SCONTO"), 0.0);
    OrdiniDett->setDefaultValue(QStringLiteral("PREZZONETTO"), db::Money());
    OrdiniDett->setDefaultValue(QStringLiteral("CALOPESO"), 0.0);
    OrdiniDett->setDefaultValue(QStringLiteral("QUANTITARIMASTA"), 1.0);
    OrdiniDett->setDefaultValue(QStringLiteral("PREZZOVENDITA"), db::Money());
    OrdiniDett->setEmptyIsNullColumns({QStringLiteral("QUANTITA"), QStringLiteral("PREZZO"),
                                       QStringLiteral("IMPONIBILE"), QStringLiteral("ALIQUOTAIVA"),
                                       QStringLiteral("IMPOSTA"), QStringLiteral("TOTALE")});
    OrdiniDett->setReadOnlyColumns({QStringLiteral("DES_ARTICOLO")});
    OrdiniDett->setLabels({{QStringLiteral("C_ARTICOLO"), QStringLiteral("Articolo")}},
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
    OrdiniDett->setOrderingItems(TfrmArchivioElenco::ordinamenti(
        {"ANNO",          "NUMERO",        "CODICE",   "SIGLA",       "C_ARTICOLO",
         "DES_ARTICOLO",  "C_UNITAMISURA", "QUANTITA", "CALOPESO",    "QUANTITARIMASTA",
         "PREZZOVENDITA", "PERC_SCONTO",   "SCONTO",   "PREZZONETTO", "ALIQUOTAIVA",
         "IMPONIBILE",    "IMPOSTA",       "TOTALE",   "CODICEBARRE", "NOTERIGHE"}));
    OrdiniDett->setOrdering(5);
    OrdiniDett->setDeletePrompt(DomandaCancellazione);
    sorvegliaAnche(OrdiniDett);
    TastiRighe = new controls::KeyActions(this, OrdiniDett, false, Qt::ShiftModifier);
    connect(OrdiniDett, &dataset::Dataset::stateChanged, this, &TfrmOrdini::DsDettStateChanged);
    connect(OrdiniDett, &dataset::Dataset::beforePost, this, &TfrmOrdini::OrdiniDettBeforePost);
    connect(OrdiniDett, &dataset::Dataset::afterPost, this, &TfrmOrdini::OrdiniDettAfterPost);

    Clienti = nuovaConsultazione(
        QStringLiteral("CLIENTI"), Principale, QStringLiteral("ORDINI.C_CLIENTE"),
        TfrmArchivioElenco::ordinamenti({"CODICE", "ATTIVO", "SIGLA", "NOMINATIVO", "INDIRIZZO",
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

    Articoli = nuovaConsultazione(QStringLiteral("ARTICOLI"), OrdiniDett,
                                  QStringLiteral("ORDINI_DETTAGLI.C_ARTICOLO"),
                                  TfrmArticoli::ordinamentiArticoli(), 4);
    Articoli->setUpperCaseColumns({QStringLiteral("DESCRIZIONE")});
    connect(Articoli, &dataset::Dataset::afterScroll, this, &TfrmOrdini::ArticoliAfterScroll);

    UnitaMisura = nuovaConsultazione(QStringLiteral("UNITAMISURA"), OrdiniDett,
                                     QStringLiteral("ORDINI_DETTAGLI.C_UNITAMISURA"),
                                     TfrmArchivioElenco::ordinamenti({"CODICE", "DESCRIZIONE"}), 2);
    UnitaMisura->setAutoFetchFirst(false);

    ValoriDefault = nuovoDataset(QStringLiteral("SELECT *\nFROM VALORIDEFAULT"));
    ValoriDefault->setReadOnly(true);

    ArticoliCat = nuovoDataset(QStringLiteral("SELECT *\nFROM ARTICOLI"));
    ArticoliCat->setKeyLinks({QStringLiteral("ARTICOLI.CODICE")});
    ArticoliCat->setReadOnly(true);
    ArticoliCat->setUpperCaseColumns({QStringLiteral("DESCRIZIONE")});
    ArticoliCat->setOrderingItems(TfrmArticoli::ordinamentiArticoli());
    ArticoliCat->setOrdering(4);
    ArticoliCat->setLabels({}, {{QStringLiteral("DESCRIZIONE"), QStringLiteral("Descrizione")},
                                {QStringLiteral("DES_FORNITORE"), QStringLiteral("Fornitore")},
                                {QStringLiteral("PREZZOSCONTATO"), QStringLiteral("Prezzo")},
                                {QStringLiteral("NOTEBREVI"), QStringLiteral("Note")},
                                {QStringLiteral("SIGLA"), QStringLiteral("Sigla")}});
    connect(ArticoliCat, &dataset::Dataset::afterScroll, this, &TfrmOrdini::ArticoliCatAfterScroll);
    connect(ArticoliCat, &dataset::Dataset::stateChanged, this,
            &TfrmOrdini::DsArticoliCatStateChanged);

    // the catalogue's filters: they give criteria, they do not follow the articles browsed
    FornitoriArt = nuovaConsultazione(
        QStringLiteral("FORNITORI"), ArticoliCat, QStringLiteral("ARTICOLI.C_FORNITORE"),
        TfrmArchivioElenco::ordinamenti({"CODICE", "ATTIVO", "SIGLA", "RAGIONESOCIALE", "INDIRIZZO",
                                         "C_COMUNE", "CAP", "TELEFONO1", "TELEFONO2", "TELEFONO3",
                                         "FAX", "EMAIL", "CODFISCPIVA", "NOTEBREVI", "RIFERIMENTO",
                                         "SALDOARTICOLI"}),
        4);
    CategorieArt = nuovaConsultazione(
        QStringLiteral("CATEGORIE"), ArticoliCat, QStringLiteral("ARTICOLI.C_CATEGORIA"),
        TfrmArchivioElenco::ordinamenti({"CODICE", "DESCRIZIONE"}), 2);
    for (dataset::Dataset *filtro : {FornitoriArt, CategorieArt}) {
        filtro->setReadOnly(true);
        filtro->setKeySeeking(false);
    }

    mnuStampaOrdine = pupStampa->addAction(QStringLiteral("Stampa"));
    mnuStampaOrdine->setObjectName(QStringLiteral("mnuStampaOrdine"));
    connect(mnuStampaOrdine, &QAction::triggered, this, &TfrmOrdini::mnuStampaOrdineClick);
    connect(btnStampa, &QToolButton::clicked, this, &TfrmOrdini::mnuStampaOrdineClick);

    tsDettagli = creaDettagli();
    tsCatalogo = creaCatalogo();
    tsRighe = creaRighe();
    PageControl1->addTab(tsDettagli, QStringLiteral("&Dettagli"));
    PageControl1->addTab(tsCatalogo, QStringLiteral("&Catalogo"));
    PageControl1->addTab(tsRighe, QStringLiteral("&Righe"));
    impostaPaginaDettagli(tsDettagli);
    impostaPrimoCampo(IB_Edit2);
    colonnaPrincipale()->addWidget(creaTotali());

    // the lines are read only while a page shows them: the list scrolls without them
    connect(PageControl1, &QTabWidget::currentChanged, this, &TfrmOrdini::righeInVista);
    righeInVista();
    completa(nullptr, {OrdiniDett, Clienti, Articoli, UnitaMisura, ValoriDefault});
    // the catalogue is read when its page is first shown, and stays open from then on: a window
    // opened for another order's lines does not wait for it
    connect(PageControl1, &QTabWidget::currentChanged, this, &TfrmOrdini::apriCatalogo);
    DsArticoliCatStateChanged();
    DsDettStateChanged(OrdiniDett->state());
    connect(Principale, &dataset::Dataset::afterScroll, this, &TfrmOrdini::abilitaRighe);
    connect(Principale, &dataset::Dataset::reset, this, &TfrmOrdini::abilitaRighe);
}

QWidget *TfrmOrdini::creaDettagli()
{
    auto *pagina = new QWidget(PageControl1);
    pagina->setObjectName(QStringLiteral("tsDettagli"));
    auto *colonna = new QVBoxLayout(pagina);
    auto campo = [this](QWidget *genitore, const char *nome, int larghezza) {
        auto *e = new controls::DbEdit(Principale, QString::fromLatin1(nome), genitore);
        if (larghezza > 0)
            e->setMaximumWidth(larghezza);
        return e;
    };
    auto soloLettura = [&](QWidget *genitore, const char *nome, int larghezza) {
        controls::DbEdit *e = campo(genitore, nome, larghezza);
        e->setAlwaysReadOnly(true);
        return e;
    };

    auto *pnlTestata = new QWidget(pagina);
    pnlTestata->setObjectName(QStringLiteral("pnlTestata"));
    auto *testata = new QHBoxLayout(pnlTestata);
    testata->setContentsMargins(0, 0, 0, 0);
    IB_Edit2 = campo(pnlTestata, "NUMERO", 90);
    edtData = new controls::DbDateEdit(Principale, QStringLiteral("DATA"), pnlTestata);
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
    testata->addStretch();
    colonna->addWidget(pnlTestata);

    auto *Panel2 = new QGroupBox(pagina);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto *indirizzo = new QGridLayout(Panel2);
    eCliente = soloLettura(Panel2, "DES_NOMINATIVO", 0);
    eCliente->setObjectName(QStringLiteral("eCliente"));
    LUCliente = new controls::DbLookupCombo(Clienti, QStringLiteral("NOMINATIVO"), Panel2);
    LUCliente->setObjectName(QStringLiteral("LUCliente"));
    LUCliente->setDropDownColumns({{QStringLiteral("SIGLA"), 100},
                                   {QStringLiteral("NOMINATIVO"), 0},
                                   {QStringLiteral("TELEFONO1"), 0}});
    // the stored name while browsing, the look-up while editing, in the same place
    auto *posto = new QWidget(Panel2);
    m_cliente = new QStackedLayout(posto);
    m_cliente->addWidget(eCliente);
    m_cliente->addWidget(LUCliente);
    indirizzo->addWidget(new QLabel(QStringLiteral("Cliente"), Panel2), 0, 0);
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
    indirizzo->setColumnStretch(3, 1);
    colonna->addWidget(Panel2);

    auto *Panel7 = new QGroupBox(QStringLiteral("Note righe"), pagina);
    Panel7->setObjectName(QStringLiteral("Panel7"));
    auto *righe = new QVBoxLayout(Panel7);
    IB_Memo2 = new controls::DbMemo(Principale, QStringLiteral("NOTERIGHE"), Panel7);
    IB_Memo2->setObjectName(QStringLiteral("IB_Memo2"));
    IB_Memo2->setMaximumHeight(80);
    postaUscendo(IB_Memo2);
    righe->addWidget(IB_Memo2);
    colonna->addWidget(Panel7);

    auto *Panel5 = new QWidget(pagina);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    auto *note = new QGridLayout(Panel5);
    note->setContentsMargins(0, 0, 0, 0);
    IB_Edit3 = campo(Panel5, "NOTEBREVI", 0);
    note->addWidget(new QLabel(QStringLiteral("Note brevi"), Panel5), 0, 0);
    note->addWidget(IB_Edit3, 0, 1);
    note->addWidget(new QLabel(QStringLiteral("Note estese"), Panel5), 1, 0, 1, 2);
    IB_Memo1 = new controls::DbMemo(Principale, QStringLiteral("NOTE"), Panel5);
    IB_Memo1->setObjectName(QStringLiteral("IB_Memo1"));
    postaUscendo(IB_Memo1);
    note->addWidget(IB_Memo1, 2, 0, 1, 2);
    note->setRowStretch(2, 1);
    colonna->addWidget(Panel5, 1);
    return pagina;
}

QWidget *TfrmOrdini::creaTotali()
{
    Panel6 = new QWidget(this);
    Panel6->setObjectName(QStringLiteral("Panel6"));
    auto *riga = new QHBoxLayout(Panel6);
    riga->setContentsMargins(0, 2, 0, 0);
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
            l->hide();
            e->hide();
        }
        return e;
    };
    riga->addStretch();
    edtSpese = totale("Spese", "SPESE", false);
    edtSconti = totale("Sconti", "SCONTI", false);
    edtImponibile = totale("Imponibile IVA", "IMPONIBILE", true);
    edtImposta = totale("Imposta", "IMPOSTA", true);
    edtTotale = totale("Totale", "TOTALE", true);
    QFont grassetto = edtTotale->font();
    grassetto.setBold(true);
    edtTotale->setFont(grassetto);
    return Panel6;
}

QWidget *TfrmOrdini::creaRighe()
{
    auto *pagina = new QWidget(PageControl1);
    pagina->setObjectName(QStringLiteral("tsRighe"));
    auto *colonna = new QVBoxLayout(pagina);
    BarraRighe =
        new controls::RecordBar(OrdiniDett,
                                controls::RecordBar::Navigation | controls::RecordBar::Update |
                                    controls::RecordBar::Refresh | controls::RecordBar::Search,
                                pagina);
    BarraRighe->setObjectName(QStringLiteral("Panel3"));
    auto *barra = new QHBoxLayout;
    barra->addWidget(BarraRighe, 1);
    CodiceRighe = creaCodiceBarre(pagina, false);
    CodiceRighe->setObjectName(QStringLiteral("CodiceRighe"));
    barra->addWidget(CodiceRighe);
    colonna->addLayout(barra);

    auto *Panel4 = new QWidget(pagina);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    auto *campi = new QGridLayout(Panel4);
    campi->setContentsMargins(0, 0, 0, 0);
    auto campo = [this, Panel4](const char *colonnaDati, int larghezza) {
        auto *e = new controls::DbEdit(OrdiniDett, QString::fromLatin1(colonnaDati), Panel4);
        if (larghezza > 0)
            e->setMaximumWidth(larghezza);
        return e;
    };
    auto risultato = [&](const char *colonnaDati) {
        controls::DbEdit *e = campo(colonnaDati, 130);
        e->setAlwaysReadOnly(true);
        e->setShortAmounts(true);
        e->setAlignment(Qt::AlignRight);
        return e;
    };
    auto etichetta = [Panel4](const char *testo) {
        return new QLabel(QString::fromUtf8(testo), Panel4);
    };

    LUArticoli = new controls::DbLookupCombo(Articoli, QStringLiteral("DESCRIZIONE"), Panel4);
    LUArticoli->setObjectName(QStringLiteral("LUArticoli"));
    LUArticoli->setDropDownColumns({{QStringLiteral("DESCRIZIONE"), 400},
                                    {QStringLiteral("SIGLA"), 80},
                                    {QStringLiteral("DES_FORNITORE"), 300},
                                    {QStringLiteral("PREZZOSCONTATO"), 100}});
    LUUnita = new controls::DbLookupCombo(UnitaMisura, QStringLiteral("DESCRIZIONE"), Panel4);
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
    postaUscendo(IB_Edit4, OrdiniDett);
    campi->addWidget(etichetta("Note"), 3, 0);
    campi->addWidget(IB_Edit4, 3, 1, 1, 7);
    campi->setColumnStretch(5, 1);
    colonna->addWidget(Panel4);

    GrigliaDett = new controls::DbGrid(OrdiniDett, pagina);
    GrigliaDett->setObjectName(QStringLiteral("GrigliaDett"));
    GrigliaDett->setColumns({{QStringLiteral("SIGLA"), 46},
                             {QStringLiteral("DES_ARTICOLO"), 0},
                             {QStringLiteral("FORNITORE"), 0},
                             {QStringLiteral("QUANTITA"), 40},
                             {QStringLiteral("PREZZOVENDITA"), 64},
                             {QStringLiteral("IMPONIBILE"), 0},
                             {QStringLiteral("NOTERIGHE"), 50}});
    GrigliaDett->setStretchColumn(QStringLiteral("DES_ARTICOLO"));
    colonna->addWidget(GrigliaDett, 1);
    return pagina;
}

CampoCodiceBarre *TfrmOrdini::creaCodiceBarre(QWidget *genitore, bool sopra)
{
    auto *campo = new CampoCodiceBarre(sopra, genitore);
    impostaInvioLibero(campo);
    connect(campo, &CampoCodiceBarre::letto, this,
            [this, campo](const QString &codice) { LeggiCodice(codice, campo); });
    // Enter alone closes the sale of the line read last: saved, the totals up to date
    connect(campo, &CampoCodiceBarre::confermato, this, [this] {
        if (modificabile(OrdiniDett->state()))
            OrdiniDett->post();
    });
    return campo;
}

namespace
{
// Navy handles, painted through the palette: a style sheet would make every control inside the
// splitter go through the slower style-sheet style.
void colora(QSplitter *divisore)
{
    for (int i = 1; i < divisore->count(); ++i) {
        QSplitterHandle *maniglia = divisore->handle(i);
        QPalette colori = maniglia->palette();
        colori.setColor(QPalette::Window, QColor(0, 0, 128));
        maniglia->setPalette(colori);
        maniglia->setAutoFillBackground(true);
    }
}
} // namespace

QWidget *TfrmOrdini::creaCatalogo()
{
    auto *pagina = new QWidget(PageControl1);
    pagina->setObjectName(QStringLiteral("tsCatalogo"));
    auto *riga = new QHBoxLayout(pagina);
    riga->setContentsMargins(2, 2, 2, 2);
    Splitter1 = new QSplitter(Qt::Horizontal, pagina);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(8);
    Splitter1->setChildrenCollapsible(false);
    riga->addWidget(Splitter1);

    auto *pnlArticoli = new QWidget(Splitter1);
    pnlArticoli->setObjectName(QStringLiteral("pnlArticoli"));
    auto *articoli = new QVBoxLayout(pnlArticoli);
    articoli->setContentsMargins(0, 0, 0, 0);
    articoli->addWidget(creaRicercaCatalogo(pnlArticoli));
    GrigliaCat = new controls::DbGrid(ArticoliCat, pnlArticoli);
    GrigliaCat->setObjectName(QStringLiteral("GrigliaCat"));
    GrigliaCat->setFonts(QFont(QStringLiteral("Arial"), 9), QFont(QStringLiteral("Arial"), 10));
    GrigliaCat->setColumns({{QStringLiteral("SIGLA"), 47},
                            {QStringLiteral("DESCRIZIONE"), 300},
                            {QStringLiteral("DES_FORNITORE"), 68},
                            {QStringLiteral("PREZZOSCONTATO"), 58},
                            {QStringLiteral("NOTEBREVI"), 53}});
    GrigliaCat->setStretchColumn(QStringLiteral("DESCRIZIONE"));
    connect(GrigliaCat, &QAbstractItemView::doubleClicked, this, &TfrmOrdini::GrigliaCatDblClick);
    articoli->addWidget(GrigliaCat, 1);

    auto *pnlRighe = creaRigheCatalogo(Splitter1);
    Splitter1->addWidget(pnlArticoli);
    Splitter1->addWidget(pnlRighe);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    Splitter1->setSizes({700, 313});
    colora(Splitter1);
    return pagina;
}

QWidget *TfrmOrdini::creaRicercaCatalogo(QWidget *genitore)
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
    connect(XFoldButton1, &controls::FoldButton::unfolded, this, &TfrmOrdini::XFoldButton1UnFolded);
    connect(XFoldButton1, &controls::FoldButton::folded, this, &TfrmOrdini::XFoldButton1Folded);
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

    auto *campi = new QGridLayout(criteri);
    campi->setContentsMargins(0, 0, 0, 0);
    LUFornitoreCat =
        new controls::DbLookupCombo(FornitoriArt, QStringLiteral("RAGIONESOCIALE"), criteri);
    LUFornitoreCat->setObjectName(QStringLiteral("LUFornitoreCat"));
    LUCategoriaCat =
        new controls::DbLookupCombo(CategorieArt, QStringLiteral("DESCRIZIONE"), criteri);
    LUCategoriaCat->setObjectName(QStringLiteral("LUCategoriaCat"));
    for (controls::DbLookupCombo *filtro : {LUFornitoreCat, LUCategoriaCat})
        filtro->setFollowsSource(false);
    IB_Edit10 = new controls::DbEdit(ArticoliCat, QStringLiteral("DESCRIZIONE"), criteri);
    IB_Edit10->setObjectName(QStringLiteral("IB_Edit10"));
    // Enter in the description runs the search, as folding does
    impostaInvioLibero(IB_Edit10);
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

QWidget *TfrmOrdini::creaRigheCatalogo(QWidget *genitore)
{
    auto *pnlRighe = new QWidget(genitore);
    pnlRighe->setObjectName(QStringLiteral("pnlRighe"));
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
    cbRidimensione->setFocusPolicy(Qt::NoFocus);
    connect(cbRidimensione, &QCheckBox::clicked, this, &TfrmOrdini::cbRidimensioneClick);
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
    CodiceCatalogo = creaCodiceBarre(sotto, true);
    CodiceCatalogo->setObjectName(QStringLiteral("CodiceCatalogo"));
    righe->addWidget(CodiceCatalogo);
    BarraRigheCat = new controls::RecordBar(
        OrdiniDett, controls::RecordBar::Update | controls::RecordBar::Refresh, sotto);
    BarraRigheCat->setObjectName(QStringLiteral("BarraRigheCat"));
    BarraRigheCat->insert->setVisible(false); // lines come from the catalogue
    BarraRigheCat->setCompact(true);          // the panel is 313 pixels wide
    righe->addWidget(BarraRigheCat);
    GrigliaRighe = new controls::DbGrid(OrdiniDett, sotto);
    GrigliaRighe->setObjectName(QStringLiteral("GrigliaRighe"));
    GrigliaRighe->setFonts(QFont(QStringLiteral("Arial"), 8), QFont(QStringLiteral("Arial"), 8));
    GrigliaRighe->setColumns({{QStringLiteral("DES_ARTICOLO"), 0},
                              {QStringLiteral("FORNITORE"), 50},
                              {QStringLiteral("PREZZOVENDITA"), 51},
                              {QStringLiteral("QUANTITA"), 36},
                              {QStringLiteral("NOTERIGHE"), 26}});
    GrigliaRighe->setStretchColumn(QStringLiteral("DES_ARTICOLO"));
    GrigliaRighe->setEditable(true);
    impostaInvioLibero(GrigliaRighe);
    connect(GrigliaRighe, &controls::DbGrid::enterPressed, this, &TfrmOrdini::GrigliaRigheKeyPress);
    connect(GrigliaRighe, &controls::DbGrid::cellTyped, this, &TfrmOrdini::GrigliaRigheKeyUp);
    righe->addWidget(GrigliaRighe, 1);

    Splitter2->addWidget(pnlFoto);
    Splitter2->addWidget(sotto);
    Splitter2->setStretchFactor(0, 0);
    Splitter2->setStretchFactor(1, 1);
    Splitter2->setSizes({232, 400});
    colora(Splitter2);
    colonna->addWidget(Splitter2, 1);
    return pnlRighe;
}

void TfrmOrdini::AssegnaNumero()
{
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
        if (qryLeggiGeneratori.fetch())
            Principale->setValue(QStringLiteral("NUMERO"),
                                 qryLeggiGeneratori.value(QStringLiteral("VALORE")).toInt());
    } catch (const db::DbError &errore) {
        if (errore.hasCode(db::isc::Cancelled))
            throw db::DbError({db::isc::LockTimeout}, errore.message());
        throw;
    }
    lettura.commit();
}

void TfrmOrdini::OrdiniNewRecord()
{
    const QDate oggi = QDate::currentDate();
    Principale->setValue(QStringLiteral("DATA"), oggi);
    Principale->setValue(QStringLiteral("DATATRASPORTO"), oggi);
    AssegnaNumero();
    Principale->setValue(QStringLiteral("ORA"), QTime::currentTime().toString(
                                                    QStringLiteral("hh%1mm").arg(separatoreOre())));
}

void TfrmOrdini::ClientiAfterScroll()
{
    // a choice of the user, not the look-up catching up with the order
    if (!modificabile(Principale->state()) || Clienti->isFollowingSource() ||
        Clienti->currentRow() < 0)
        return;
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
    // the stored name while browsing, the look-up while editing
    const bool modifica = modificabile(stato);
    m_cliente->setCurrentWidget(modifica ? static_cast<QWidget *>(LUCliente) : eCliente);
    LUCliente->setFocusPolicy(modifica ? Qt::StrongFocus : Qt::NoFocus);
    eCliente->setFocusPolicy(modifica ? Qt::NoFocus : Qt::TabFocus);
    abilitaRighe();
}

void TfrmOrdini::abilitaRighe()
{
    const State stato = Principale->state();
    const bool paginaRighe =
        (stato == State::Search || stato == State::Browse) && !Principale->isEmpty();
    // Leaving the lines, the order being written is on its details; with no order, the list.
    // Left to itself the page control would show the catalogue and read all its articles.
    if (!paginaRighe && PageControl1->currentWidget() == tsRighe)
        PageControl1->setCurrentWidget(modificabile(stato) ? tsDettagli : PageControl1->widget(0));
    PageControl1->setTabEnabled(PageControl1->indexOf(tsRighe), paginaRighe);
    // a line belongs to an order already saved: its keys wait while the order is being written
    const bool righe = stato == State::Browse && !Principale->isEmpty();
    for (QAction *a : {TastiRighe->edit, TastiRighe->insert, TastiRighe->remove, TastiRighe->post,
                       TastiRighe->cancel})
        a->setEnabled(righe || modificabile(OrdiniDett->state()) ||
                      OrdiniDett->state() == State::DeletePending);
}

void TfrmOrdini::DsDettStateChanged(State stato)
{
    if (!modificabile(stato))
        m_articoloLetto = -1;
    const bool libero = stato == State::Search || stato == State::Browse;
    pnlMaster->setEnabled(libero);
    // nor can another order be chosen: the line belongs to the current one
    Griglia->setEnabled(libero);
    // the orders' keys rest with their bars
    controls::KeyActions *tasti = tastiPrincipale();
    for (QAction *a :
         {tasti->edit, tasti->insert, tasti->remove, tasti->post, tasti->cancel, tasti->search})
        if (a)
            a->setEnabled(libero);
    GrigliaDett->setEnabled(stato == State::Browse);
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
    auto copia = [this](const char *riga, const char *articolo) {
        OrdiniDett->setValue(QString::fromLatin1(riga),
                             Articoli->value(QString::fromLatin1(articolo)));
    };
    copia("SIGLA", "SIGLA");
    copia("DES_ARTICOLO", "DESCRIZIONE");
    // as amount and rate: an article without them gives 0, not the previous line's figures
    const db::Value prezzo = Articoli->value(QStringLiteral("PREZZOSCONTATO"));
    const db::Value aliquota = Articoli->value(QStringLiteral("PERC_IVA"));
    OrdiniDett->setValue(QStringLiteral("PREZZOVENDITA"),
                         prezzo.isNull() ? db::Value(db::Money()) : prezzo);
    OrdiniDett->setValue(QStringLiteral("ALIQUOTAIVA"),
                         aliquota.isNull() ? db::Value(0.0) : aliquota);
    copia("CODICEBARRE", "CODICEBARRE");
    copia("NOTERIGHE", "NOTEBREVI");
    copia("FORNITORE", "DES_FORNITORE");
    if (!Articoli->value(QStringLiteral("C_UNITAMISURA")).isNull())
        copia("C_UNITAMISURA", "C_UNITAMISURA");
    RicalcolaRiga();
}

void TfrmOrdini::RicalcolaRiga()
{
    if (!modificabile(OrdiniDett->state()))
        return;
    const RigaOrdine::Risultato r =
        RigaOrdine::ricalcola(IB_Edit1->text(), IB_Edit20->text(), IB_Edit25->text());
    // an amount out of range keeps the line from being saved, with the reason
    if (r.errore.isEmpty())
        OrdiniDett->clearInputError(QStringLiteral("IMPONIBILE"));
    else
        OrdiniDett->setInputError(QStringLiteral("IMPONIBILE"), r.errore);
    if (r.passi >= 1)
        OrdiniDett->setValue(QStringLiteral("IMPONIBILE"), r.imponibile);
    if (r.passi >= 2)
        OrdiniDett->setValue(QStringLiteral("IMPOSTA"), r.imposta);
    if (r.passi >= 3)
        OrdiniDett->setValue(QStringLiteral("TOTALE"), r.totale);
}

void TfrmOrdini::OrdiniDettBeforePost()
{
    // a quantity or price still open in the catalogue's line grid counts
    GrigliaRighe->commitOpenEditor();
    if (RigaDaRicalcolare)
        RicalcolaRiga();
    RigaDaRicalcolare = false;
}

void TfrmOrdini::OrdiniDettAfterPost()
{
    // the totals as the database keeps them; only the current order is read again
    Principale->refreshCurrentRow();
}

void TfrmOrdini::righeInVista()
{
    QWidget *pagina = PageControl1->currentWidget();
    OrdiniDett->setAsleep(pagina != tsRighe && pagina != tsCatalogo);
}

void TfrmOrdini::apriCatalogo()
{
    if (PageControl1->currentWidget() != tsCatalogo || ArticoliCat->isOpen() ||
        !m_sessione.Conn().isConnected())
        return;
    for (dataset::Dataset *d : {ArticoliCat, FornitoriArt, CategorieArt})
        d->open();
    DsArticoliCatStateChanged();
}

void TfrmOrdini::ArticoliCatAfterScroll()
{
    MostraFoto();
}

void TfrmOrdini::DsArticoliCatStateChanged()
{
    lblDatiFiltratiCat->setText(ArticoliCat->hasCriteria() ? QStringLiteral("DATI FILTRATI")
                                                           : QString());
    MostraFoto();
}

void TfrmOrdini::MostraFoto()
{
    if (!ArticoliCat->isOpen())
        return;
    if (ArticoliCat->state() == State::Search || ArticoliCat->currentRow() < 0) {
        Foto->pulisci();
        return;
    }
    Foto->mostra(ArticoliCat->value(QStringLiteral("PERCORSOFOTO")).toString());
}

void TfrmOrdini::cbRidimensioneClick()
{
    Foto->setRiempi(cbRidimensione->isChecked());
}

void TfrmOrdini::XFoldButton1UnFolded()
{
    ArticoliCat->search();
}

void TfrmOrdini::XFoldButton1Folded()
{
    if (ArticoliCat->state() == State::Search)
        ArticoliCat->post();
}

bool TfrmOrdini::AggiungiRiga(qint64 codice)
{
    if (Principale->state() != State::Browse || Principale->currentRow() < 0)
        return false;
    const State stato = OrdiniDett->state();
    if ((modificabile(stato) || stato == State::DeletePending) && !OrdiniDett->post())
        return false;
    if (OrdiniDett->state() != State::Browse)
        return false;
    OrdiniDett->insert();
    if (OrdiniDett->state() != State::Insert)
        return false;
    m_articoloLetto = -1;
    // the article as it stands now, new ones included: the look-up's move fills the line
    Articoli->refresh();
    Articoli->locate(QStringLiteral("CODICE"), db::Value(codice));
    // the quantity is what is typed next
    dataset::DatasetModel *modello = GrigliaRighe->datasetModel();
    GrigliaRighe->setCurrentIndex(
        modello->index(modello->pendingRow(), modello->modelColumn(QStringLiteral("QUANTITA"))));
    return true;
}

void TfrmOrdini::GrigliaCatDblClick()
{
    if (ArticoliCat->state() != State::Browse || ArticoliCat->currentRow() < 0 ||
        OrdiniDett->state() == State::Search)
        return;
    if (!AggiungiRiga(ArticoliCat->value(QStringLiteral("CODICE")).toInt()))
        return;
    GrigliaRighe->setFocus();
}

void TfrmOrdini::GrigliaRigheKeyPress(const QString &colonna)
{
    if (modificabile(OrdiniDett->state()) && colonna == QStringLiteral("QUANTITA"))
        OrdiniDett->post();
}

void TfrmOrdini::GrigliaRigheKeyUp(const QString &colonna, const QString &testo)
{
    if (!modificabile(OrdiniDett->state()))
        return;
    if (colonna == QStringLiteral("PREZZOVENDITA"))
        IB_Edit20->setText(testo);
    else if (colonna == QStringLiteral("QUANTITA"))
        IB_Edit1->setText(testo);
    RigaDaRicalcolare = true;
}

void TfrmOrdini::LeggiCodice(const QString &codice, CampoCodiceBarre *campo)
{
    // said in the field, never in a box: the next scan must not be swallowed
    services::MessageService &messaggi = services::MessageService::current();
    if (Principale->state() != State::Browse || Principale->currentRow() < 0 ||
        OrdiniDett->state() == State::Search) {
        messaggi.beep();
        campo->avviso(NessunOrdinePronto);
        return;
    }
    std::optional<qint64> articolo;
    try {
        if (!m_sessione.Conn().ensureConnected()) {
            campo->avviso(dataset::Dataset::MessageConnectionLost);
            return;
        }
        articolo = cercaArticoloPerCodice(m_sessione.Conn(), codice);
    } catch (const db::DbError &errore) {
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
        const db::Value quantita = OrdiniDett->value(QStringLiteral("QUANTITA"));
        OrdiniDett->setValue(QStringLiteral("QUANTITA"),
                             (quantita.isNull() ? 0.0 : quantita.toDouble()) + 1.0);
        RicalcolaRiga();
        return;
    }
    if (!AggiungiRiga(*articolo)) {
        messaggi.beep(); // the pending line could not be saved: its message was shown
        return;
    }
    m_articoloLetto = *articolo;
    campo->campo()->setFocus();
}

void TfrmOrdini::mnuStampaOrdineClick()
{
    if (Principale->currentRow() < 0)
        return;
    m_sessione.frmFastReport().StampaDocumentoOrdine(
        int(Principale->value(QStringLiteral("ANNO")).toInt()),
        int(Principale->value(QStringLiteral("NUMERO")).toInt()));
}

bool TfrmOrdini::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == IB_Edit10 && event->type() == QEvent::KeyPress) {
        const int tasto = static_cast<QKeyEvent *>(event)->key();
        if ((tasto == Qt::Key_Return || tasto == Qt::Key_Enter) &&
            ArticoliCat->state() == State::Search) {
            XFoldButton1->setFolded(true);
            return true;
        }
    }
    if (event->type() == QEvent::KeyRelease &&
        (watched == IB_Edit1 || watched == IB_Edit20 || watched == IB_Edit25)) {
        const int tasto = static_cast<QKeyEvent *>(event)->key();
        if (tasto != Qt::Key_Tab && tasto != Qt::Key_Backtab && tasto != Qt::Key_Return &&
            tasto != Qt::Key_Enter)
            RicalcolaRiga();
    }
    return TfrmArchivioElenco::eventFilter(watched, event);
}
