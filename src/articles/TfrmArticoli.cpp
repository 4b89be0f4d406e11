/*
 * Drives the articles window: it describes the table to the generic archive window, builds the
 * detail page and keeps the photo, supplier name and bar code in step with the current article.
 * Principale is the dataset everything hangs from: the look-ups and the movements list are linked
 * to it, and its signals for scrolling, new records and posting lead to the handlers here. The
 * datasets must exist before the page is built, because its widgets are bound to them on creation.
 * Stock corrections are written outside Principale by RettificaGiacenza, so the datasets are read
 * again afterwards.
 */
#include "TfrmArticoli.h"

#include "CodiciABarre.h"
#include "CommandGuard.h"
#include "DbGrid.h"
#include "RettificaGiacenza.h"
#include "DbCheckBox.h"
#include "DbEdit.h"
#include "DbError.h"
#include "DbLookupCombo.h"
#include "DbMemo.h"
#include "DesktopService.h"
#include "FotoArticolo.h"
#include "IncrementalSearchBox.h"
#include "MessageService.h"
#include "PercorsoFoto.h"
#include "Sessione.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

const QString TfrmArticoli::TitoloScelta =
    QStringLiteral("Selezionare l'immagine da associare all'articolo");
const QString TfrmArticoli::DomandaAnnulla = QStringLiteral("Annullo la foto associata?");
// The first place takes the code and the second what CodiciABarre::altroArticolo returned for it,
// both filled in ControllaCodiceBarre.
const QString TfrmArticoli::MessaggioCodiceBarreDoppio = QStringLiteral(
    "Il codice a barre \"%1\" è già dell'articolo %2: ogni codice può essere di un solo articolo.");
// Shown for a breach of the unique index. It has no places to fill, so unlike the message above it
// cannot say which article holds the code.
const QString TfrmArticoli::MessaggioCodiceBarreGiaUsato = QStringLiteral(
    "Questo codice a barre è già di un altro articolo: ogni codice può essere di un solo articolo.");
const QString TfrmArticoli::AvvisoCodiciDoppi = QStringLiteral(
    "Alcuni codici a barre sono di più articoli:\n%1\nLeggendo uno di questi codici, l'ordine "
    "riceve il primo articolo. Correggerli qui (F8 e il campo \"Codice a barre\" li trovano) "
    "perché ogni codice sia di un solo articolo.");

const QString TfrmArticoli::DomandaRettifica =
    QStringLiteral("Rettifico la giacenza di %1 da %2 a %3?");
const QString TfrmArticoli::MessaggioContataIllegibile =
    QStringLiteral("Scrivere la quantità contata, come 12 o 12,5.");
const QString TfrmArticoli::MessaggioContataNegativa =
    QStringLiteral("La giacenza contata non può essere negativa.");
const QString TfrmArticoli::MessaggioCausaleMancante =
    QStringLiteral("Scrivere la causale della rettifica (per esempio INVENTARIO).");
const QString TfrmArticoli::MessaggioRettificaInModifica =
    QStringLiteral("Salvare o annullare le modifiche dell'articolo prima di rettificarne la "
                   "giacenza.");

namespace
{

// Everything the base window needs to know about the ARTICOLI table, gathered before the window
// exists: the constructor passes the result to the base class, so nothing here may depend on a
// member of TfrmArticoli. Column names are plain text and must match the table's own.
TfrmArchivioElenco::Descrizione descrizione()
{
    TfrmArchivioElenco::Descrizione d;
    d.caption = QStringLiteral("Archivio Articoli");
    d.tabella = QStringLiteral("ARTICOLI");
    d.generatore = QStringLiteral("GEN_ARTICOLI");
    d.dimensioneMinima = QSize(640, 530);
    // the supplier's name is copied from the suppliers, who keep it in capitals
    d.maiuscole = {QStringLiteral("SIGLA"), QStringLiteral("DESCRIZIONE"),
                   QStringLiteral("DES_FORNITORE")};
    d.siNo = {QStringLiteral("ATTIVO"), QStringLiteral("AGGIORNAMENTOPREZZI")};
    for (const char *c :
         {"PREZZOACQUISTO", "RICARICO", "PREZZOVENDITA", "PERC_IVA", "PREZZOPUBBLICO",
          "PREZZOSCONTATO", "SCONTO1", "SCONTO2", "SCONTO3", "SPESETRASPORTO", "SCONTOVENDITA",
          "PREZZOACQUISTONETTO", "CODICEBARRE", "DESCRIZIONE"})
        d.vuotiNulli.append(QString::fromLatin1(c));
    // For a record added in the window, NewRecord writes PERC_IVA again from the options, so the
    // 20 here is not the last word on the rate.
    d.predefiniti = {{QStringLiteral("ATTIVO"), db::Value("S")},
                     {QStringLiteral("AGGIORNAMENTOPREZZI"), db::Value("S")},
                     {QStringLiteral("PERC_IVA"), db::Value(20.0)}};
    for (const char *c : {"QUANTITA", "RICARICO", "QUANTITAACQ", "QUANTITAVEN", "SCONTO1",
                          "SCONTO2", "SCONTO3", "SCONTOVENDITA"})
        d.predefiniti.insert(QString::fromLatin1(c), db::Value(0.0));
    // Amounts start as a zero db::Money, while the quantities and percentages above start as a
    // zero double. A new column should join the list that matches its kind.
    for (const char *c : {"PREZZOVENDITA", "PREZZOACQUISTO", "PREZZOPUBBLICO", "VALOREACQ",
                          "VALOREVEN", "VALOREMAGAZZINO", "SPESETRASPORTO", "PREZZOSCONTATO",
                          "PREZZOACQUISTONETTO", "PREZZOCATALOGO"})
        d.predefiniti.insert(QString::fromLatin1(c), db::Value(db::Money()));
    d.ordinamenti = TfrmArticoli::ordinamentiArticoli();
    // A position, not a name: counting from 1, the fourth column in ordinamentiArticoli is
    // DESCRIZIONE. Adding or removing a name ahead of it there changes what this number points at.
    d.ordinamentoIniziale = 4;
    d.etichette = {{QStringLiteral("SIGLA"), QStringLiteral("Sigla")},
                   {QStringLiteral("DESCRIZIONE"), QStringLiteral("Descrizione")},
                   {QStringLiteral("CODICEBARRE"), QStringLiteral("Codice Barre")},
                   {QStringLiteral("PREZZOACQUISTO"), QStringLiteral("Prezzo Acquisto")},
                   {QStringLiteral("PREZZOVENDITA"), QStringLiteral("Prezzo Vendita")},
                   {QStringLiteral("DATAULTIMOACQUISTO"), QStringLiteral("Ultimo Acquisto")},
                   {QStringLiteral("DATAULTIMAVENDITA"), QStringLiteral("Ultima Vendita")},
                   {QStringLiteral("QUANTITA"), QStringLiteral("Quantità")},
                   {QStringLiteral("NOTEBREVI"), QStringLiteral("Note")},
                   {QStringLiteral("POSIZIONE"), QStringLiteral("Posizione")},
                   {QStringLiteral("RICARICO"), QStringLiteral("Ricarico")},
                   {QStringLiteral("PERC_IVA"), QStringLiteral("% IVA")},
                   {QStringLiteral("PREZZOPUBBLICO"), QStringLiteral("Prezzo Pubblico")},
                   {QStringLiteral("ATTIVO"), QStringLiteral("Attivo")},
                   {QStringLiteral("PREZZOSCONTATO"), QStringLiteral("Prezzo Scontato")}};
    // Copied once the labels above are complete, so the grid shares them all and adds only the
    // supplier. A label added to d.etichette after this line would not reach the grid.
    d.etichetteGriglia = d.etichette;
    d.etichetteGriglia.insert(QStringLiteral("DES_FORNITORE"), QStringLiteral("Fornitore"));
    d.colonneGriglia = {{QStringLiteral("SIGLA"), 80},
                        {QStringLiteral("DESCRIZIONE"), 260},
                        {QStringLiteral("DES_FORNITORE"), 200},
                        {QStringLiteral("PREZZOSCONTATO"), 102},
                        {QStringLiteral("NOTEBREVI"), 80}};
    d.colonnaEstesa = QStringLiteral("DESCRIZIONE");
    d.fileGriglia = QStringLiteral("Articoli.grd");
    d.titoloStampa = QStringLiteral("Anagrafica Articoli");
    // Each entry packs its parts in one text, separated by a bar: heading, column, a letter, a
    // width and, for prices, a final M. CATEGORIA is not a column of ARTICOLI: it exists in the
    // result only through the subselect in sottoSelezioniStampa, so the two names must stay equal.
    d.colonneTabellare = {QStringLiteral("Descrizione|DESCRIZIONE|L|200"),
                          QStringLiteral("Categoria|CATEGORIA|L|200"),
                          QStringLiteral("Fornitore|DES_FORNITORE|L|100"),
                          QStringLiteral("P.Vendita|PREZZOSCONTATO|R|70|M")};
    d.colonneDettagli = {QStringLiteral("Descrizione|DESCRIZIONE|L|400"),
                         QStringLiteral("Categoria|CATEGORIA|L|250"),
                         QStringLiteral("Fornitore|DES_FORNITORE|L|300"),
                         QStringLiteral("Prezzo Vendita|PREZZOSCONTATO|R|80|M"),
                         QStringLiteral("Note|NOTEBREVI|L|210")};
    // Begins with a comma because it continues a list of selected columns. An article without a
    // category gets a null CATEGORIA and keeps its row, which an inner join with CATEGORIE would
    // drop.
    d.sottoSelezioniStampa =
        QStringLiteral(", (SELECT CATEGORIE.DESCRIZIONE FROM CATEGORIE  WHERE "
                       "CATEGORIE.CODICE = ARTICOLI.C_CATEGORIA) AS CATEGORIA ");
    d.invio = TfrmArchivioElenco::Invio::Sempre;
    d.larghezzaRicerca = 0;
    return d;
}

// True while the current record can be given new values. FornitoriAfterScroll and btnFotoClick ask
// this before calling setValue, so that browsing or searching changes no article.
bool modificabile(dataset::State stato)
{
    return stato == dataset::State::Edit || stato == dataset::State::Insert;
}

} // namespace

// The price columns the constructor declares to Principale as unit prices. SPESETRASPORTO and the
// VALOREACQ, VALOREVEN and VALOREMAGAZZINO columns also start as Money in descrizione but are not
// in this list.
QStringList TfrmArticoli::prezziUnitari()
{
    return {QStringLiteral("PREZZOACQUISTO"),      QStringLiteral("PREZZOVENDITA"),
            QStringLiteral("PREZZOPUBBLICO"),      QStringLiteral("PREZZOSCONTATO"),
            QStringLiteral("PREZZOACQUISTONETTO"), QStringLiteral("PREZZOCATALOGO"),
            QStringLiteral("PREZZONASCOSTO")};
}

// The order of the names matters as well as their presence, because descrizione chooses the
// initial ordering by its number. New columns are best added at the end.
QStringList TfrmArticoli::ordinamentiArticoli()
{
    return TfrmArchivioElenco::ordinamenti(QStringLiteral("ARTICOLI"), {"CODICE",
                                            "ATTIVO",
                                            "SIGLA",
                                            "DESCRIZIONE",
                                            "CODICEBARRE",
                                            "C_CATEGORIA",
                                            "POSIZIONE",
                                            "RIPIANO",
                                            "PREZZOACQUISTO",
                                            "RICARICO",
                                            "PREZZOVENDITA",
                                            "PERC_IVA",
                                            "PREZZOPUBBLICO",
                                            "PREZZOSCONTATO",
                                            "DATAULTIMOACQUISTO",
                                            "DATAULTIMAVENDITA",
                                            "SCORTAMINIMA",
                                            "QUANTITA",
                                            "NOTEBREVI",
                                            "QUANTITAACQ",
                                            "QUANTITAVEN",
                                            "VALOREACQ",
                                            "VALOREVEN",
                                            "VALOREMAGAZZINO",
                                            "C_MAGAZZINO",
                                            "C_SCAFFALE",
                                            "C_FORNITORE",
                                            "DES_FORNITORE",
                                            "PERCORSOFOTO",
                                            "SCONTO1",
                                            "SCONTO2",
                                            "SCONTO3",
                                            "SPESETRASPORTO",
                                            "SCONTOVENDITA",
                                            "PREZZOACQUISTONETTO",
                                            "AGGIORNAMENTOPREZZI",
                                            "PREZZOCATALOGO",
                                            "DATAULTIMAMODIFICA",
                                            "C_UNITAMISURA",
                                            "PEZZICONFEZIONE",
                                            "PREZZONASCOSTO"});
}

// The order of the steps counts. The look-ups, ValoriDefault and Movimenti are created first, then
// creaDettagli binds widgets to them, and only then can the first field be set and completa
// receive the page with its datasets. The photo and the duplicates warning come last, when the
// window is whole.
TfrmArticoli::TfrmArticoli(Sessione &sessione, QWidget *parent)
    : TfrmArchivioElenco(sessione, descrizione(), parent)
{
    setObjectName(QStringLiteral("frmArticoli"));
    Principale->setUnitPriceColumns(prezziUnitari());
    connect(Principale, &dataset::Dataset::newRecord, this, &TfrmArticoli::NewRecord);
    // Connected before creaDettagli has built the photo box, which is why AggiornaFoto tests Foto
    // before using it.
    connect(Principale, &dataset::Dataset::afterScroll, this, &TfrmArticoli::AggiornaFoto);

    // Builds a look-up that follows the current article. The article's column is qualified with
    // its table: "C_CATEGORIA" becomes "ARTICOLI.C_CATEGORIA". The last argument becomes the only
    // entry of the ordering list.
    auto consultazione = [this](const char *tabella, const char *colonnaArticolo,
                                const char *ordine) {
        return nuovaConsultazione(QString::fromLatin1(tabella), Principale,
                                  QStringLiteral("ARTICOLI.") +
                                      QString::fromLatin1(colonnaArticolo),
                                  {QString::fromLatin1(ordine)});
    };
    Categorie = consultazione("CATEGORIE", "C_CATEGORIA", "DESCRIZIONE");
    Fornitori = consultazione("FORNITORI", "C_FORNITORE", "RAGIONESOCIALE");
    Unita = consultazione("UNITAMISURA", "C_UNITAMISURA", "DESCRIZIONE");
    connect(Fornitori, &dataset::Dataset::afterScroll, this, &TfrmArticoli::FornitoriAfterScroll);
    ValoriDefault = nuovoDataset(QStringLiteral("SELECT * FROM VALORIDEFAULT"));
    ValoriDefault->setReadOnly(true);
    // MOVIMENTO and RIFERIMENTO are worked out from TIPO. A sale with ANNO 2024 and NUMERO 15
    // reads "ORDINE 2024/15"; a receipt shows its supplier and reference; whatever is left, such
    // as the R rows RettificaGiacenza writes, reads "Rettifica" with its reason. The left join
    // keeps receipts that have no supplier, and the COALESCE calls stop one null part from
    // blanking the whole text, while TRIM removes the space left over.
    Movimenti = nuovoDataset(QStringLiteral(
        "SELECT MOVIMENTI_MAGAZZINO.CODICE, MOVIMENTI_MAGAZZINO.C_ARTICOLO, "
        "MOVIMENTI_MAGAZZINO.DATA,\nCASE MOVIMENTI_MAGAZZINO.TIPO WHEN 'C' THEN 'Carico' WHEN 'S' "
        "THEN 'Vendita' ELSE 'Rettifica' END MOVIMENTO,\nMOVIMENTI_MAGAZZINO.QUANTITA, "
        "MOVIMENTI_MAGAZZINO.VALORE,\nCASE MOVIMENTI_MAGAZZINO.TIPO WHEN 'S' THEN 'ORDINE ' || "
        "MOVIMENTI_MAGAZZINO.ANNO || '/' || MOVIMENTI_MAGAZZINO.NUMERO WHEN 'C' THEN (SELECT "
        "TRIM(COALESCE(F.RAGIONESOCIALE, '') || ' ' || COALESCE(K.RIFERIMENTO, '')) FROM "
        "CARICHI_DETTAGLI D JOIN CARICHI K ON K.CODICE = D.C_CARICO LEFT JOIN FORNITORI F ON "
        "F.CODICE = K.C_FORNITORE WHERE D.CODICE = MOVIMENTI_MAGAZZINO.C_CARICO_DETTAGLIO) ELSE "
        "MOVIMENTI_MAGAZZINO.CAUSALE END RIFERIMENTO\nFROM MOVIMENTI_MAGAZZINO"));
    Movimenti->setKeyLinks({QStringLiteral("MOVIMENTI_MAGAZZINO.CODICE")});
    // Ties the list to the article on the current row: C_ARTICOLO of a movement must equal CODICE
    // of Principale.
    Movimenti->setMasterLink(Principale,
                             {{QStringLiteral("C_ARTICOLO"), QStringLiteral("CODICE")}});
    // latest first, along the descending index of the article's movements
    Movimenti->setOrderingItems(
        {QStringLiteral("DATA=MOVIMENTI_MAGAZZINO.C_ARTICOLO DESC, MOVIMENTI_MAGAZZINO.DATA DESC, "
                        "MOVIMENTI_MAGAZZINO.CODICE DESC")});
    Movimenti->setOrdering(1);
    Movimenti->setReadOnly(true);
    Movimenti->setLabels({{QStringLiteral("DATA"), QStringLiteral("Data")},
                          {QStringLiteral("MOVIMENTO"), QStringLiteral("Movimento")},
                          {QStringLiteral("QUANTITA"), QStringLiteral("Quantità")},
                          {QStringLiteral("VALORE"), QStringLiteral("Valore")},
                          {QStringLiteral("RIFERIMENTO"), QStringLiteral("Riferimento")}},
                         {});

    // beside the tabs, at the right of the search box: the current article's code
    angoloSchede()->addWidget(new QLabel(QStringLiteral("Sigla"), this));
    // A second view of SIGLA, outside the detail page. The column is edited in the field
    // creaDettagli makes, so this one stays read-only even while the record is being changed.
    edtSigla = new controls::DbEdit(Principale, QStringLiteral("SIGLA"), this);
    edtSigla->setObjectName(QStringLiteral("edtSiglaCorrente"));
    edtSigla->setAlwaysReadOnly(true);
    edtSigla->setFixedWidth(120);
    angoloSchede()->addWidget(edtSigla);

    // Must come before the next line: creaDettagli is what assigns edtDescrizione. It must also
    // follow the creation of the datasets, which its look-ups and the movements grid take as
    // arguments.
    QWidget *dettagli = creaDettagli();
    impostaPrimoCampo(edtDescrizione);
    // Two defences for one rule. ControllaCodiceBarre looks for the code before posting and can
    // name the other article; this message is for the index itself, which can still refuse a code
    // that another workstation stored after that look-up.
    impostaMessaggioDoppione(CodiciABarre::IndiceUnico, MessaggioCodiceBarreGiaUsato);
    connect(Principale, &dataset::Dataset::beforePost, this, &TfrmArticoli::ControllaCodiceBarre);
    completa(dettagli, {Categorie, Fornitori, Unita, ValoriDefault, Movimenti});
    // Called directly so that the box matches the record current at this point, without waiting
    // for the next scroll or change of state.
    AggiornaFoto();
    AvvisaCodiciDoppi();
}

// Lays the page out on a grid of six columns. Fields that share a row use the same riga, and only
// the last widget placed in the row advances it, so a field inserted in a row must go before the
// one with riga++.
QWidget *TfrmArticoli::creaDettagli()
{
    auto *pagina = new QWidget(PageControl1);
    auto *griglia = new QGridLayout(pagina);
    auto etichetta = [pagina](const QString &testo) { return new QLabel(testo, pagina); };
    // A width of 0 means no limit, and the field then takes all the room its cells give, as the
    // description and the short notes do.
    auto campo = [this, pagina](const char *colonna, int larghezza) {
        auto *e = new controls::DbEdit(Principale, QString::fromLatin1(colonna), pagina);
        if (larghezza > 0)
            e->setMaximumWidth(larghezza);
        return e;
    };
    auto consultazione = [pagina](dataset::Dataset *d, const char *nome, const char *colonna) {
        auto *c = new controls::DbLookupCombo(d, QString::fromLatin1(colonna), pagina);
        c->setObjectName(QString::fromLatin1(nome));
        return c;
    };
    int riga = 0;

    griglia->addWidget(etichetta(QStringLiteral("Sigla")), riga, 0);
    griglia->addWidget(campo("SIGLA", 160), riga, 1);
    edtCodiceBarre = campo("CODICEBARRE", 220);
    griglia->addWidget(etichetta(QStringLiteral("Codice a barre")), riga, 4, Qt::AlignRight);
    griglia->addWidget(edtCodiceBarre, riga++, 5);

    edtDescrizione = campo("DESCRIZIONE", 0);
    griglia->addWidget(etichetta(QStringLiteral("Descrizione")), riga, 0);
    griglia->addWidget(edtDescrizione, riga++, 1, 1, 5);

    LUCategorie = consultazione(Categorie, "LUCategorie", "DESCRIZIONE");
    griglia->addWidget(etichetta(QStringLiteral("Categoria")), riga, 0);
    griglia->addWidget(LUCategorie, riga, 1, 1, 3);
    controls::DbCheckBox *attivo = casellaAttivo(pagina);
    griglia->addWidget(attivo, riga++, 4, 1, 2, Qt::AlignRight);

    LUFornitori = consultazione(Fornitori, "LUFornitori", "RAGIONESOCIALE");
    griglia->addWidget(etichetta(QStringLiteral("Fornitore")), riga, 0);
    griglia->addWidget(LUFornitori, riga++, 1, 1, 3);

    LUUnita = consultazione(Unita, "LUUnita", "DESCRIZIONE");
    griglia->addWidget(etichetta(QStringLiteral("Unità Misura")), riga, 0);
    griglia->addWidget(LUUnita, riga, 1);
    edtIva = campo("PERC_IVA", 60);
    edtIva->setDigitsOnly(true);
    griglia->addWidget(etichetta(QStringLiteral("IVA (%)")), riga, 2, Qt::AlignRight);
    griglia->addWidget(edtIva, riga, 3);
    griglia->addWidget(etichetta(QStringLiteral("Prezzo Vendita")), riga, 4, Qt::AlignRight);
    griglia->addWidget(campo("PREZZOSCONTATO", 120), riga++, 5);

    edtNoteBrevi = campo("NOTEBREVI", 0);
    postaUscendo(edtNoteBrevi);
    griglia->addWidget(etichetta(QStringLiteral("Note brevi")), riga, 0);
    griglia->addWidget(edtNoteBrevi, riga++, 1, 1, 5);

    griglia->addWidget(creaPannelloMagazzino(pagina), riga++, 0, 1, 6);

    auto *sotto = new QSplitter(Qt::Horizontal, pagina);
    sotto->setChildrenCollapsible(false);
    auto *note = new QGroupBox(QStringLiteral("Note estese"), sotto);
    auto *colonnaNote = new QVBoxLayout(note);
    IB_Memo1 = new controls::DbMemo(Principale, QStringLiteral("NOTE"), note);
    IB_Memo1->setObjectName(QStringLiteral("IB_Memo1"));
    postaUscendo(IB_Memo1);
    colonnaNote->addWidget(IB_Memo1);
    sotto->addWidget(note);
    sotto->addWidget(creaPannelloFoto(sotto));
    sotto->setStretchFactor(0, 1);
    sotto->setStretchFactor(1, 1);
    griglia->addWidget(sotto, riga, 0, 1, 6);
    // riga was not advanced after the splitter was placed, so it still means the splitter's row.
    // That row takes the spare height, and the fields above keep theirs when the window grows.
    griglia->setRowStretch(riga, 1);
    griglia->setColumnStretch(1, 1);
    griglia->setColumnStretch(5, 1);
    return pagina;
}

// Shows the stock figures, the form for a correction and the article's movements. The figures are
// bound to Principale, the grid to Movimenti, and the two correction fields to no dataset at all.
QWidget *TfrmArticoli::creaPannelloMagazzino(QWidget *genitore)
{
    auto *pannello = new QGroupBox(QStringLiteral("Magazzino"), genitore);
    auto *griglia = new QGridLayout(pannello);
    auto etichetta = [pannello](const QString &testo) { return new QLabel(testo, pannello); };
    // The object name is built from the column, so QUANTITA gives "edtQUANTITA". Of the four
    // fields made here only SCORTAMINIMA can be typed in; the others are locked in every state of
    // the record.
    auto campo = [this, pannello](const char *colonna, bool solaLettura) {
        auto *e = new controls::DbEdit(Principale, QString::fromLatin1(colonna), pannello);
        e->setObjectName(QStringLiteral("edt") + QString::fromLatin1(colonna));
        e->setMaximumWidth(120);
        e->setAlwaysReadOnly(solaLettura);
        return e;
    };
    // the stock moves by receipts, sales and corrections, never by typing it
    griglia->addWidget(etichetta(QStringLiteral("Giacenza")), 0, 0);
    griglia->addWidget(campo("QUANTITA", true), 0, 1);
    griglia->addWidget(etichetta(QStringLiteral("Scorta minima")), 0, 2, Qt::AlignRight);
    griglia->addWidget(campo("SCORTAMINIMA", false), 0, 3);
    griglia->addWidget(etichetta(QStringLiteral("Prezzo acquisto")), 0, 4, Qt::AlignRight);
    griglia->addWidget(campo("PREZZOACQUISTO", true), 0, 5);
    griglia->addWidget(etichetta(QStringLiteral("Ultimo acquisto")), 0, 6, Qt::AlignRight);
    griglia->addWidget(campo("DATAULTIMOACQUISTO", true), 0, 7);

    // A plain line edit, like the reason below it: what is typed belongs to no column and does not
    // touch the article's record. Both are read only when btnRettificaClick runs.
    edtContata = new QLineEdit(pannello);
    edtContata->setObjectName(QStringLiteral("edtContata"));
    edtContata->setMaximumWidth(120);
    edtCausale = new QLineEdit(pannello);
    edtCausale->setObjectName(QStringLiteral("edtCausale"));
    edtCausale->setMaxLength(100);
    edtCausale->setToolTip(QStringLiteral("Perché la giacenza cambia, per esempio INVENTARIO"));
    btnRettifica = new QPushButton(QStringLiteral("Rettifica giacenza"), pannello);
    btnRettifica->setObjectName(QStringLiteral("btnRettifica"));
    connect(btnRettifica, &QPushButton::clicked, this, &TfrmArticoli::btnRettificaClick);
    griglia->addWidget(etichetta(QStringLiteral("Giacenza contata")), 1, 0);
    griglia->addWidget(edtContata, 1, 1);
    griglia->addWidget(etichetta(QStringLiteral("Causale")), 1, 2, Qt::AlignRight);
    griglia->addWidget(edtCausale, 1, 3, 1, 3);
    griglia->addWidget(btnRettifica, 1, 6, 1, 2);

    GrigliaMovimenti = new controls::DbGrid(Movimenti, pannello);
    GrigliaMovimenti->setObjectName(QStringLiteral("GrigliaMovimenti"));
    GrigliaMovimenti->setColumns({{QStringLiteral("DATA"), 80},
                                  {QStringLiteral("MOVIMENTO"), 80},
                                  {QStringLiteral("QUANTITA"), 70},
                                  {QStringLiteral("VALORE"), 90},
                                  {QStringLiteral("RIFERIMENTO"), 0}});
    // RIFERIMENTO has width 0 in the list above because it is the column that stretches over what
    // the other four leave free.
    GrigliaMovimenti->setStretchColumn(QStringLiteral("RIFERIMENTO"));
    GrigliaMovimenti->setMinimumHeight(90);
    GrigliaMovimenti->setMaximumHeight(130);
    griglia->addWidget(GrigliaMovimenti, 2, 0, 1, 8);
    griglia->setColumnStretch(3, 1);
    return pannello;
}

// Checks the row, the count and the reason in turn, asks for confirmation, then writes and reads
// again. Each refusal warns and returns with nothing written and the typed text still in place;
// for a bad field it also moves the focus there.
void TfrmArticoli::btnRettificaClick()
{
    services::MessageService &messaggi = services::MessageService::current();
    // The movement is written by separate statements and the row is then read again, so the
    // article must not be in the middle of an edit or an insertion. A negative row means that
    // there is no article to correct.
    if (Principale->state() != dataset::State::Browse || Principale->currentRow() < 0) {
        messaggi.warning(MessaggioRettificaInModifica);
        return;
    }
    const std::optional<double> contata = RettificaGiacenza::leggiQuantita(edtContata->text());
    if (!contata) {
        messaggi.warning(MessaggioContataIllegibile);
        edtContata->setFocus();
        return;
    }
    // Zero is accepted, since an article may be counted and found to be out of stock.
    if (*contata < 0) {
        messaggi.warning(MessaggioContataNegativa);
        edtContata->setFocus();
        return;
    }
    if (edtCausale->text().trimmed().isEmpty()) {
        messaggi.warning(MessaggioCausaleMancante);
        edtCausale->setFocus();
        return;
    }
    const QLocale italiano(QLocale::Italian, QLocale::Italy);
    // This figure serves only the question. registra reads the stock again when it writes, so if a
    // sale has changed it meanwhile the movement is computed from the newer figure and the stock
    // still ends at the count.
    const db::Value attuale = Principale->value(QStringLiteral("QUANTITA"));
    // A null stock is shown as 0, just as registra counts it. The 'g' format drops useless zeros:
    // 12.5 is shown as "12,5" and 12 as "12". All three texts go into one arg call, so a "%2"
    // inside a description is left as it is.
    if (!messaggi.askYesNo(DomandaRettifica.arg(
            Principale->value(QStringLiteral("DESCRIZIONE")).toString(),
            italiano.toString(attuale.isNull() ? 0.0 : attuale.toDouble(), 'g', 12),
            italiano.toString(*contata, 'g', 12))))
        return;
    try {
        RettificaGiacenza::registra(m_sessione.Conn(), Principale->value(QStringLiteral("CODICE")).toInt(),
                                    *contata, edtCausale->text());
    } catch (const db::DbError &errore) {
        // Returning here skips the clearing below, so the count and the reason remain in their
        // fields for another attempt.
        messaggi.error(dataset::CommandGuard::text(m_sessione.Conn(), errore));
        return;
    }
    edtContata->clear();
    edtCausale->clear();
    // registra does not go through these datasets, so both would go on showing the figures read
    // before the correction. The row brings the new stock and the list brings the new movement.
    Principale->refreshCurrentRow(true);
    Movimenti->refresh();
}

// Puts the path, its button, the resize box and the picture in one column, where the picture takes
// all the spare height. Editing the path by hand does not call AggiornaFoto from here; the picture
// follows scrolls, changes of state and the button.
QWidget *TfrmArticoli::creaPannelloFoto(QWidget *genitore)
{
    auto *pannello = new QGroupBox(QStringLiteral("Foto"), genitore);
    auto *colonna = new QVBoxLayout(pannello);
    auto *percorso = new QHBoxLayout;
    edtPercorsoFoto = new controls::DbEdit(Principale, QStringLiteral("PERCORSOFOTO"), pannello);
    percorso->addWidget(edtPercorsoFoto, 1);
    btnFoto = new QToolButton(pannello);
    btnFoto->setObjectName(QStringLiteral("btnFoto"));
    btnFoto->setText(QStringLiteral("..."));
    // Without focus of its own, the button leaves the cursor in the field being edited when it is
    // clicked.
    btnFoto->setFocusPolicy(Qt::NoFocus);
    connect(btnFoto, &QToolButton::clicked, this, &TfrmArticoli::btnFotoClick);
    percorso->addWidget(btnFoto);
    colonna->addLayout(percorso);
    cbRidimensione = new QCheckBox(QStringLiteral("Ridimensiona"), pannello);
    cbRidimensione->setObjectName(QStringLiteral("cbRidimensione"));
    // Foto is created a few lines below. The lambda captures this and reads the member only when
    // the box is toggled, so the order does no harm as long as nothing toggles it before then.
    connect(cbRidimensione, &QCheckBox::toggled, this, [this](bool on) { Foto->setRiempi(on); });
    colonna->addWidget(cbRidimensione);
    Foto = new FotoArticolo(pannello);
    colonna->addWidget(Foto, 1);
    return pannello;
}

// Fills a record just added with today's date and the values from the options. The two options
// differ when they are null: a missing rate is written as 0, while a missing unit of measure is
// not written, leaving the column as it was.
void TfrmArticoli::NewRecord()
{
    Principale->setValue(QStringLiteral("DATAULTIMAMODIFICA"), QDate::currentDate());
    const db::Value aliquota = ValoriDefault->value(QStringLiteral("ALIQUOTAIVA"));
    Principale->setValue(QStringLiteral("PERC_IVA"), aliquota.isNull() ? db::Value(0.0) : aliquota);
    const db::Value unita = ValoriDefault->value(QStringLiteral("C_UNITAMISURA"));
    if (!unita.isNull())
        Principale->setValue(QStringLiteral("C_UNITAMISURA"), unita);
}

// Keeps DES_FORNITORE, the article's own copy of the supplier's name, equal to the supplier chosen
// in the look-up. The look-up also scrolls when it merely follows the article, and copying then
// would overwrite the stored name without any choice by the user.
void TfrmArticoli::FornitoriAfterScroll()
{
    // a choice of the user, not the look-up catching up with the row
    if (modificabile(Principale->state()) && !Fornitori->isFollowingSource())
        Principale->setValue(QStringLiteral("DES_FORNITORE"),
                             Fornitori->value(QStringLiteral("RAGIONESOCIALE")));
}

// Runs before each post and marks the bar code as wrong when another article has it. The old mark
// is removed first, before any early return, so a code since corrected or emptied does not keep an
// error from the previous attempt.
void TfrmArticoli::ControllaCodiceBarre()
{
    const QString colonna = QStringLiteral("CODICEBARRE");
    Principale->clearInputError(colonna);
    const QString codice = Principale->value(colonna).toString().trimmed();
    // An empty code, or one made of blanks, is not compared, so articles without a bar code do not
    // clash with each other here.
    if (codice.isEmpty() || !m_sessione.Conn().isConnected())
        return;
    const db::Value chiave = Principale->value(QStringLiteral("CODICE"));
    QString altro;
    try {
        // The article's own key goes along with the code, to tell it from the others. A new record
        // may have no key yet, and 0 stands for that.
        altro = CodiciABarre::altroArticolo(m_sessione.Conn(), codice,
                                            chiave.isNull() ? 0 : chiave.toInt());
    } catch (const db::DbError &) {
        return; // the writing that follows meets the same fault and tells it
    }
    // An empty answer means that no other article was found. Code and article are placed by a
    // single arg call, so a "%2" typed in the code is not replaced in its turn.
    if (!altro.isEmpty())
        Principale->setInputError(colonna, MessaggioCodiceBarreDoppio.arg(codice, altro));
}

// Called once, at the end of the constructor. When sonoUnici says the codes are unique already,
// the list of duplicates is not asked for. Otherwise each repeated code gives a line with its
// articles, such as "800123: A1, B7", and all the lines go into one warning; no duplicates, no
// message.
void TfrmArticoli::AvvisaCodiciDoppi()
{
    QStringList righe;
    try {
        if (!m_sessione.Conn().isConnected() || CodiciABarre::sonoUnici(m_sessione.Conn()))
            return;
        for (const CodiciABarre::Doppione &d : CodiciABarre::doppioni(m_sessione.Conn()))
            righe.append(
                QStringLiteral("%1: %2").arg(d.codice, d.articoli.join(QStringLiteral(", "))));
    } catch (const db::DbError &) {
        return; // only a warning: the window's own reading tells a lost connection
    }
    if (!righe.isEmpty())
        services::MessageService::current().warning(AvvisoCodiciDoppi.arg(righe.join('\n')));
}

// Treats the text of the search box as a bar code, as a reader would type it. The answer is true
// only when an article with that code has been found and made current; in every other case it is
// false.
bool TfrmArticoli::invioRicerca(const QString &testo)
{
    const QString codice = testo.trimmed();
    // May be negative when the dataset has no such column, so the test below checks it before
    // asking for the column's size. The limit is in bytes, hence the UTF-8 length: "è" counts as
    // two. The search comes last, after all the cheaper refusals.
    const int colonna = Principale->columnIndex(QStringLiteral("CODICEBARRE"));
    // a text longer than any code (a description typed for another ordering) is no code
    if (codice.isEmpty() || colonna < 0 || Principale->state() != dataset::State::Browse ||
        codice.toUtf8().size() > Principale->column(colonna).maxBytes ||
        !Principale->locate(QStringLiteral("CODICEBARRE"), codice))
        return false;
    IncSearch->selectAll(); // the next code read takes this one's place
    return true;
}

// Stamps the article with the moment its editing begins; a new record gets its date from NewRecord
// instead. The photo is refreshed on every change of state, since entering a search must empty the
// box and abandoning an edit can bring back a different path.
void TfrmArticoli::statoCambiato(dataset::State stato)
{
    if (stato == dataset::State::Edit)
        Principale->setValue(QStringLiteral("DATAULTIMAMODIFICA"), QDateTime::currentDateTime());
    AggiornaFoto();
}

// The one place that decides what the photo box shows, called after a scroll, a change of state or
// a choice of file. During a search the columns hold what is being looked for, not an article's
// path, so the box is cleared.
void TfrmArticoli::AggiornaFoto()
{
    if (!Foto)
        return;
    if (!Principale->isOpen() || Principale->state() == dataset::State::Search) {
        Foto->pulisci();
        return;
    }
    Foto->mostra(Principale->value(QStringLiteral("PERCORSOFOTO")).toString());
}

// Chooses, replaces or removes the photo's path. The change is made to the record being edited, so
// it is stored or dropped along with the rest of it; outside an edit or an insertion the click
// does nothing.
void TfrmArticoli::btnFotoClick()
{
    if (!modificabile(Principale->state()))
        return;
    const QString attuale = Principale->value(QStringLiteral("PERCORSOFOTO")).toString();
    // The dialog opens where the present photo lies. The folder is worked out from the path's text
    // alone, so this works even when the file is gone.
    const QString cartella = attuale.isEmpty() ? QString() : QFileInfo(attuale).absolutePath();
    const QString scelto = services::DesktopService::current().openFileName(
        this, TitoloScelta, cartella, PercorsoFoto::filtroImmagini());
    // A chosen file is stored with the platform's separators: on Windows "C:/Foto/a.jpg" becomes
    // "C:\Foto\a.jpg". Closing the dialog without a choice is also the way to remove a photo: if
    // there is one the user is asked, and a yes writes null while a no changes nothing.
    if (!scelto.isEmpty())
        Principale->setValue(QStringLiteral("PERCORSOFOTO"), QDir::toNativeSeparators(scelto));
    else if (!attuale.isEmpty() && services::MessageService::current().askYesNo(DomandaAnnulla))
        Principale->setValue(QStringLiteral("PERCORSOFOTO"), db::Value());
    // Setting a value moves to no other row, so the scroll signal cannot be relied on to show the
    // new picture.
    AggiornaFoto();
}

// Describes to the import how rows of a file become articles: which columns are looked up in other
// tables, which get a default and which are left out. It adds to what tabellaImportabile returns,
// so the assignments here must come after that call.
std::optional<TabellaImportabile> TfrmArticoli::importabile() const
{
    TabellaImportabile t = tabellaImportabile(
        QStringLiteral("DESCRIZIONE"), {QStringLiteral("SIGLA"), QStringLiteral("CODICEBARRE")});
    // Each entry ties a key column of the article to a table and to the column holding its
    // readable name, followed by the heading. The last item is filled only for the supplier, whose
    // name is also kept in DES_FORNITORE, as FornitoriAfterScroll does in the window.
    t.consultazioni = {
        {QStringLiteral("C_CATEGORIA"), QStringLiteral("CATEGORIE"), QStringLiteral("DESCRIZIONE"),
         QStringLiteral("Categoria"), QString()},
        {QStringLiteral("C_UNITAMISURA"), QStringLiteral("UNITAMISURA"),
         QStringLiteral("DESCRIZIONE"), QStringLiteral("Unità misura"), QString()},
        {QStringLiteral("C_FORNITORE"), QStringLiteral("FORNITORI"),
         QStringLiteral("RAGIONESOCIALE"), QStringLiteral("Fornitore"),
         QStringLiteral("DES_FORNITORE")}};
    // a new article takes the rate the options give, as one typed in the window does
    const db::Value aliquota =
        ValoriDefault->isOpen() ? ValoriDefault->value(QStringLiteral("ALIQUOTAIVA")) : db::Value();
    // Without a rate in the options, or with ValoriDefault not open, PERC_IVA stays as
    // tabellaImportabile set it.
    if (!aliquota.isNull())
        t.predefiniti.insert(QStringLiteral("PERC_IVA"), aliquota);
    t.predefiniti.insert(QStringLiteral("DATAULTIMAMODIFICA"), QDateTime::currentDateTime());
    // the warehouse keeps these from its movements; a stock in the file becomes a correction
    t.escluse = {QStringLiteral("QUANTITAACQ"),     QStringLiteral("QUANTITAVEN"),
                 QStringLiteral("VALOREACQ"),       QStringLiteral("VALOREVEN"),
                 QStringLiteral("VALOREMAGAZZINO"), QStringLiteral("DATAULTIMOACQUISTO"),
                 QStringLiteral("DATAULTIMAVENDITA")};
    // QUANTITA is named here and is therefore absent from the excluded columns above; adding it
    // there would contradict this line.
    t.giacenza = QStringLiteral("QUANTITA");
    return t;
}
