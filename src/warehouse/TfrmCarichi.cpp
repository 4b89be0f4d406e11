#include "TfrmCarichi.h"

#include "CampoCodiceBarre.h"
#include "CercaArticolo.h"
#include "CommandGuard.h"
#include "DbDateEdit.h"
#include "DbEdit.h"
#include "DbError.h"
#include "DbGrid.h"
#include "DbLookupCombo.h"
#include "KeyActions.h"
#include "MessageService.h"
#include "RecordBar.h"
#include "Sessione.h"
#include "Statement.h"
#include "TfrmArticoli.h"

#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using dataset::State;

const QString TfrmCarichi::NessunCaricoPronto =
    QStringLiteral("Salvare il carico prima di leggerne le righe");

namespace
{

bool modificabile(State stato)
{
    return stato == State::Edit || stato == State::Insert;
}

TfrmArchivioElenco::Descrizione descrizione()
{
    TfrmArchivioElenco::Descrizione d;
    d.caption = QStringLiteral("Carico Merce");
    d.tabella = QStringLiteral("CARICHI");
    d.generatore = QStringLiteral("GEN_CARICHI");
    d.sql = QStringLiteral(
        "SELECT CARICHI.*,\n(SELECT RAGIONESOCIALE FROM FORNITORI WHERE FORNITORI.CODICE = "
        "CARICHI.C_FORNITORE) FORNITORE\nFROM CARICHI\nFOR UPDATE");
    d.dimensioneMinima = QSize(640, 530);
    d.maiuscole = {QStringLiteral("RIFERIMENTO"), QStringLiteral("NOTEBREVI")};
    d.siNo = {};
    d.predefiniti = {{QStringLiteral("TOTALE"), db::Value(db::Money())}};
    d.ordinamenti = TfrmArchivioElenco::ordinamenti(
        QStringLiteral("CARICHI"),
        {"CODICE", "DATA", "C_FORNITORE", "RIFERIMENTO", "NOTEBREVI", "TOTALE"});
    d.ordinamentoIniziale = 2;
    d.etichette = {{QStringLiteral("DATA"), QStringLiteral("Data")},
                   {QStringLiteral("C_FORNITORE"), QStringLiteral("Fornitore")},
                   {QStringLiteral("RIFERIMENTO"), QStringLiteral("Documento")},
                   {QStringLiteral("NOTEBREVI"), QStringLiteral("Note")},
                   {QStringLiteral("TOTALE"), QStringLiteral("Totale")}};
    d.etichetteGriglia = d.etichette;
    d.etichetteGriglia.insert(QStringLiteral("FORNITORE"), QStringLiteral("Fornitore"));
    d.colonneGriglia = {{QStringLiteral("DATA"), 80},
                        {QStringLiteral("FORNITORE"), 220},
                        {QStringLiteral("RIFERIMENTO"), 120},
                        {QStringLiteral("TOTALE"), 100},
                        {QStringLiteral("NOTEBREVI"), 160}};
    d.colonnaEstesa = QStringLiteral("FORNITORE");
    d.fileGriglia = QStringLiteral("Carichi.grd");
    d.titoloStampa = QStringLiteral("Carichi Merce");
    d.colonneTabellare = {
        QStringLiteral("Data|DATA|L|80"), QStringLiteral("Fornitore|FORNITORE|L|250"),
        QStringLiteral("Documento|RIFERIMENTO|L|120"), QStringLiteral("Totale|TOTALE|R|90|M")};
    d.colonneDettagli = {
        QStringLiteral("Data|DATA|L|80"), QStringLiteral("Fornitore|FORNITORE|L|300"),
        QStringLiteral("Documento|RIFERIMENTO|L|150"), QStringLiteral("Note|NOTEBREVI|L|300"),
        QStringLiteral("Totale|TOTALE|R|90|M")};
    return d;
}

} // namespace

TfrmCarichi::TfrmCarichi(Sessione &sessione, QWidget *parent)
    : TfrmArchivioElenco(sessione, descrizione(), parent)
{
    setObjectName(QStringLiteral("frmCarichi"));
    impostaMessaggioObbligatorio(QStringLiteral("DATA"),
                                 QStringLiteral("Scrivere la data del carico."));
    Principale->setRequiredColumns({QStringLiteral("DATA"), QStringLiteral("C_FORNITORE")});
    connect(Principale, &dataset::Dataset::newRecord, this, &TfrmCarichi::NewRecord);

    Righe = nuovoDataset(QStringLiteral(
        "SELECT CARICHI_DETTAGLI.*,\n(SELECT SIGLA FROM ARTICOLI WHERE ARTICOLI.CODICE = "
        "CARICHI_DETTAGLI.C_ARTICOLO) SIGLA,\n(SELECT DESCRIZIONE FROM ARTICOLI WHERE "
        "ARTICOLI.CODICE = CARICHI_DETTAGLI.C_ARTICOLO) DESCRIZIONE\nFROM CARICHI_DETTAGLI\nFOR "
        "UPDATE"));
    Righe->setKeyLinks({QStringLiteral("CARICHI_DETTAGLI.CODICE")});
    Righe->setGeneratorLink(QStringLiteral("CODICE"), QStringLiteral("GEN_CARICHI_DETTAGLI"));
    Righe->setMasterLink(Principale, {{QStringLiteral("C_CARICO"), QStringLiteral("CODICE")}});
    Righe->setDefaultValue(QStringLiteral("QUANTITA"), 1.0);
    Righe->setUnitPriceColumns({QStringLiteral("PREZZOACQUISTO")});
    Righe->setReadOnlyColumns({QStringLiteral("TOTALE")});
    Righe->setLabels({{QStringLiteral("C_ARTICOLO"), QStringLiteral("Articolo")},
                      {QStringLiteral("QUANTITA"), QStringLiteral("Quantità")},
                      {QStringLiteral("PREZZOACQUISTO"), QStringLiteral("Prezzo acquisto")}},
                     {{QStringLiteral("SIGLA"), QStringLiteral("Sigla")},
                      {QStringLiteral("DESCRIZIONE"), QStringLiteral("Descrizione")},
                      {QStringLiteral("QUANTITA"), QStringLiteral("Quantità")},
                      {QStringLiteral("PREZZOACQUISTO"), QStringLiteral("Prezzo")},
                      {QStringLiteral("TOTALE"), QStringLiteral("Totale")}});
    sorvegliaAnche(Righe);
    impostaMessaggioObbligatorio(QStringLiteral("C_ARTICOLO"),
                                 QStringLiteral("Scegliere l'articolo della riga."));
    impostaMessaggioObbligatorio(QStringLiteral("QUANTITA"),
                                 QStringLiteral("Scrivere la quantità ricevuta."));
    m_tastiRighe = new controls::KeyActions(this, Righe, false, Qt::ShiftModifier);
    // the receipt's total as the database keeps it, after every line
    connect(Righe, &dataset::Dataset::afterPost, this,
            [this] { Principale->refreshCurrentRow(true); });
    connect(Righe, &dataset::Dataset::stateChanged, this, &TfrmCarichi::abilitaRighe);

    Fornitori = nuovaConsultazione(
        QStringLiteral("FORNITORI"), Principale, QStringLiteral("CARICHI.C_FORNITORE"),
        TfrmArchivioElenco::ordinamenti(QStringLiteral("FORNITORI"),
                                        {"CODICE", "ATTIVO", "SIGLA", "RAGIONESOCIALE"}),
        4);
    Fornitori->setAutoFetchFirst(false);
    Articoli = nuovaConsultazione(QStringLiteral("ARTICOLI"), Righe,
                                  QStringLiteral("CARICHI_DETTAGLI.C_ARTICOLO"),
                                  TfrmArticoli::ordinamentiArticoli(), 4);
    Articoli->setUpperCaseColumns({QStringLiteral("DESCRIZIONE")});
    Articoli->setUnitPriceColumns(TfrmArticoli::prezziUnitari());
    connect(Articoli, &dataset::Dataset::afterScroll, this, &TfrmCarichi::ArticoliAfterScroll);

    QWidget *dettagli = creaDettagli();
    connect(Principale, &dataset::Dataset::afterScroll, this, &TfrmCarichi::abilitaRighe);
    completa(dettagli, {Righe, Fornitori, Articoli});
    abilitaRighe();
}

QWidget *TfrmCarichi::creaDettagli()
{
    auto *pagina = new QWidget(PageControl1);
    auto *colonna = new QVBoxLayout(pagina);
    auto *testata = new QGridLayout;
    auto etichetta = [pagina](const QString &testo) { return new QLabel(testo, pagina); };

    auto *data = new controls::DbDateEdit(Principale, QStringLiteral("DATA"), pagina);
    data->setObjectName(QStringLiteral("edtData"));
    data->setMaximumWidth(130);
    testata->addWidget(etichetta(QStringLiteral("Data")), 0, 0);
    testata->addWidget(data, 0, 1);
    LUFornitori = new controls::DbLookupCombo(Fornitori, QStringLiteral("RAGIONESOCIALE"), pagina);
    LUFornitori->setObjectName(QStringLiteral("LUFornitori"));
    testata->addWidget(etichetta(QStringLiteral("Fornitore")), 0, 2, Qt::AlignRight);
    testata->addWidget(LUFornitori, 0, 3);

    auto *documento = new controls::DbEdit(Principale, QStringLiteral("RIFERIMENTO"), pagina);
    documento->setObjectName(QStringLiteral("edtRiferimento"));
    documento->setMaximumWidth(200);
    testata->addWidget(etichetta(QStringLiteral("Documento fornitore")), 1, 0);
    testata->addWidget(documento, 1, 1);
    auto *totale = new controls::DbEdit(Principale, QStringLiteral("TOTALE"), pagina);
    totale->setAlwaysReadOnly(true);
    totale->setAlignment(Qt::AlignRight);
    totale->setMaximumWidth(140);
    testata->addWidget(etichetta(QStringLiteral("Totale")), 1, 2, Qt::AlignRight);
    testata->addWidget(totale, 1, 3, Qt::AlignLeft);

    auto *note = new controls::DbEdit(Principale, QStringLiteral("NOTEBREVI"), pagina);
    postaUscendo(note);
    testata->addWidget(etichetta(QStringLiteral("Note")), 2, 0);
    testata->addWidget(note, 2, 1, 1, 3);
    testata->setColumnStretch(3, 1);
    impostaPrimoCampo(data);
    colonna->addLayout(testata);
    colonna->addWidget(creaRighe(pagina), 1);
    return pagina;
}

QWidget *TfrmCarichi::creaRighe(QWidget *genitore)
{
    auto *riquadro = new QGroupBox(QStringLiteral("Righe"), genitore);
    m_riquadroRighe = riquadro;
    auto *colonna = new QVBoxLayout(riquadro);
    auto *barra = new QHBoxLayout;
    BarraRighe =
        new controls::RecordBar(Righe,
                                controls::RecordBar::Navigation | controls::RecordBar::Update |
                                    controls::RecordBar::Refresh,
                                riquadro);
    BarraRighe->setObjectName(QStringLiteral("BarraRighe"));
    barra->addWidget(BarraRighe, 1);
    CodiceRighe = new CampoCodiceBarre(false, riquadro);
    CodiceRighe->setObjectName(QStringLiteral("CodiceRighe"));
    barra->addWidget(CodiceRighe);
    colonna->addLayout(barra);
    impostaInvioLibero(CodiceRighe);
    connect(CodiceRighe, &CampoCodiceBarre::letto, this, &TfrmCarichi::LeggiCodice);
    connect(CodiceRighe, &CampoCodiceBarre::confermato, this, [this] {
        if (modificabile(Righe->state()))
            Righe->post();
    });

    auto *campi = new QGridLayout;
    LUArticoli = new controls::DbLookupCombo(Articoli, QStringLiteral("DESCRIZIONE"), riquadro);
    LUArticoli->setObjectName(QStringLiteral("LUArticoli"));
    LUArticoli->setDropDownColumns({{QStringLiteral("DESCRIZIONE"), 400},
                                    {QStringLiteral("SIGLA"), 80},
                                    {QStringLiteral("DES_FORNITORE"), 300},
                                    {QStringLiteral("PREZZOACQUISTO"), 100}});
    campi->addWidget(new QLabel(QStringLiteral("Articolo"), riquadro), 0, 0);
    campi->addWidget(LUArticoli, 0, 1, 1, 5);
    edtQuantita = new controls::DbEdit(Righe, QStringLiteral("QUANTITA"), riquadro);
    edtQuantita->setMaximumWidth(110);
    edtPrezzo = new controls::DbEdit(Righe, QStringLiteral("PREZZOACQUISTO"), riquadro);
    edtPrezzo->setMaximumWidth(130);
    postaUscendo(edtPrezzo, Righe);
    auto *totale = new controls::DbEdit(Righe, QStringLiteral("TOTALE"), riquadro);
    totale->setAlwaysReadOnly(true);
    totale->setAlignment(Qt::AlignRight);
    totale->setMaximumWidth(130);
    campi->addWidget(new QLabel(QStringLiteral("Quantità"), riquadro), 1, 0);
    campi->addWidget(edtQuantita, 1, 1);
    campi->addWidget(new QLabel(QStringLiteral("Prezzo acquisto"), riquadro), 1, 2, Qt::AlignRight);
    campi->addWidget(edtPrezzo, 1, 3);
    campi->addWidget(new QLabel(QStringLiteral("Totale"), riquadro), 1, 4, Qt::AlignRight);
    campi->addWidget(totale, 1, 5);
    campi->setColumnStretch(5, 1);
    colonna->addLayout(campi);

    GrigliaRighe = new controls::DbGrid(Righe, riquadro);
    GrigliaRighe->setObjectName(QStringLiteral("GrigliaRighe"));
    GrigliaRighe->setColumns({{QStringLiteral("SIGLA"), 80},
                              {QStringLiteral("DESCRIZIONE"), 0},
                              {QStringLiteral("QUANTITA"), 70},
                              {QStringLiteral("PREZZOACQUISTO"), 90},
                              {QStringLiteral("TOTALE"), 100}});
    GrigliaRighe->setStretchColumn(QStringLiteral("DESCRIZIONE"));
    GrigliaRighe->setFittedColumns({QStringLiteral("SIGLA"), QStringLiteral("QUANTITA"),
                                    QStringLiteral("PREZZOACQUISTO"), QStringLiteral("TOTALE")});
    colonna->addWidget(GrigliaRighe, 1);
    return riquadro;
}

void TfrmCarichi::NewRecord()
{
    Principale->setValue(QStringLiteral("DATA"), QDate::currentDate());
}

void TfrmCarichi::ArticoliAfterScroll()
{
    // a choice of the user, not the look-up catching up with the line: the price it was last
    // bought at
    if (!modificabile(Righe->state()) || Articoli->isFollowingSource() ||
        Articoli->currentRow() < 0)
        return;
    Righe->setValue(QStringLiteral("PREZZOACQUISTO"),
                    Articoli->value(QStringLiteral("PREZZOACQUISTO")));
}

void TfrmCarichi::statoCambiato(State)
{
    abilitaRighe();
}

bool TfrmCarichi::caricoPronto() const
{
    return Principale->state() == State::Browse && Principale->currentRow() >= 0;
}

void TfrmCarichi::abilitaRighe()
{
    // a line belongs to a receipt already saved
    const bool righe = caricoPronto() || modificabile(Righe->state());
    for (QAction *a : {m_tastiRighe->edit, m_tastiRighe->insert, m_tastiRighe->remove,
                       m_tastiRighe->post, m_tastiRighe->cancel})
        a->setEnabled(righe || Righe->state() == State::DeletePending);
    BarraRighe->setEnabled(righe);
    // a receipt being written has no lines yet: those of the receipt shown before are not its
    m_riquadroRighe->setVisible(Principale->state() != State::Insert);
}

db::Value TfrmCarichi::prezzoAcquisto(qint64 articolo)
{
    return db::readValue(m_sessione.Conn(),
                         QStringLiteral("SELECT PREZZOACQUISTO FROM ARTICOLI WHERE CODICE = :C"),
                         {{QStringLiteral("C"), db::Value(articolo)}});
}

void TfrmCarichi::LeggiCodice(const QString &codice)
{
    // said in the field, never in a box: the next scan must not be swallowed
    services::MessageService &messaggi = services::MessageService::current();
    if (!caricoPronto()) {
        messaggi.beep();
        CodiceRighe->avviso(NessunCaricoPronto);
        return;
    }
    std::optional<qint64> articolo;
    db::Value prezzo;
    try {
        if (!m_sessione.Conn().ensureConnected()) {
            CodiceRighe->avviso(dataset::Dataset::MessageConnectionLost);
            return;
        }
        articolo = cercaArticoloPerCodice(m_sessione.Conn(), codice);
        if (articolo)
            prezzo = prezzoAcquisto(*articolo);
    } catch (const db::DbError &errore) {
        messaggi.beep();
        CodiceRighe->avviso(dataset::CommandGuard::text(m_sessione.Conn(), errore));
        return;
    }
    if (!articolo) {
        messaggi.beep();
        CodiceRighe->nonTrovato(codice);
        return;
    }
    // the same article again: one more on the line read last
    if (modificabile(Righe->state()) && m_articoloLetto == *articolo &&
        Righe->value(QStringLiteral("C_ARTICOLO")).toInt() == *articolo) {
        const db::Value quantita = Righe->value(QStringLiteral("QUANTITA"));
        Righe->setValue(QStringLiteral("QUANTITA"),
                        (quantita.isNull() ? 0.0 : quantita.toDouble()) + 1.0);
        return;
    }
    if ((modificabile(Righe->state()) || Righe->state() == State::DeletePending) &&
        !Righe->post()) {
        messaggi.beep(); // the pending line could not be saved: its message was shown
        return;
    }
    Righe->insert();
    if (Righe->state() != State::Insert)
        return;
    Righe->setValue(QStringLiteral("C_ARTICOLO"), db::Value(*articolo));
    Righe->setValue(QStringLiteral("PREZZOACQUISTO"), prezzo);
    m_articoloLetto = *articolo;
    CodiceRighe->campo()->setFocus();
}
