/*
 * Charts stock movements by category and by month and ranks the articles moved, for the session's
 * year and the period and operation chosen in the window. The three statistics select from
 * database routines that take the same four parameters, which riapri fills from the session and
 * the controls before each opening. Visualizza empties the charts, rebuilds them from fresh rows
 * and reopens the ranking behind the grid. Changing a date or the operation empties the charts, so
 * a drawn chart goes with the choices on screen. Stampa relies on that: it prints the charts as
 * they stand under a title read from the controls, then the ranking from its own statement.
 */
#include "TfrmStatArticoli.h"

#include "Dataset.h"
#include "DatasetModel.h"
#include "DateBox.h"
#include "DbGrid.h"
#include "MessageService.h"
#include "Prodotto.h"
#include "RegoleStatistiche.h"
#include "Sessione.h"
#include "TQRGrafici.h"
#include "TfrmFastReport.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QComboBox>
#include <QGraphicsSimpleTextItem>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPieSeries>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QTabWidget>
#include <QValueAxis>

const QString TfrmStatArticoli::Caption = QStringLiteral("Statistiche Articoli Magazzino");
const QString TfrmStatArticoli::MessaggioValoriNonValidi =
    QStringLiteral("L'esercizio, le date o l'operazione scelti non sono validi: la classifica "
                   "non viene stampata.");

namespace
{

// Appended to a routine's name as its argument list. The names have to match those riapri sets,
// and their order is that of the routine's arguments.
const QString Parametri = QStringLiteral("(:ANNO, :OPERAZIONE, :DAL, :AL)");

// Takes a share between 0 and 1 and rounds it to a whole number: 0.256 gives "26 %". Rounded
// shares need not add up to 100, as three equal ones show 33 % each.
QString percentuale(double frazione)
{
    return QLocale(QLocale::Italian, QLocale::Italy).toString(frazione * 100, 'f', 0) +
           QStringLiteral(" %");
}

} // namespace

// The datasets come first because the grid is built on ClassificaArticoli. The three statistics
// are left closed, so the charts start empty and wait for Visualizza.
TfrmStatArticoli::TfrmStatArticoli(Sessione &sessione, QWidget *parent)
    : QWidget(parent), m_sessione(sessione), m_tran(sessione.Conn())
{
    setObjectName(QStringLiteral("frmStatArticoli"));
    setWindowTitle(Caption);
    setMinimumSize(600, 400);

    StatCategorie = nuovaStatistica(QStringLiteral("SELECT * FROM STAT_CATEGORIE_ART ") + Parametri);
    StatCategorie->setOrderingItems(
        {QStringLiteral("CATEGORIA_OUT=CATEGORIA_OUT;CATEGORIA_OUT DESC"),
         QStringLiteral("NUMEROARTICOLI=NUMEROARTICOLI;NUMEROARTICOLI DESC")});
    // Row order matters beyond the query: riempiCategorie colours the slices by position, so
    // another ordering also changes which category gets which colour.
    StatCategorie->setOrdering(1);
    StatMovimenti = nuovaStatistica(QStringLiteral("SELECT * FROM STAT_MOVIMENTI_ART ") + Parametri);
    StatMovimenti->setOrderingItems(
        {QStringLiteral("MESE_OUT=MESE_OUT;MESE_OUT DESC"),
         QStringLiteral("NUMEROMOVIMENTI=NUMEROMOVIMENTI;NUMEROMOVIMENTI DESC")});
    StatMovimenti->setOrdering(1);
    // The ranking's order is written into the text itself. Stampa starts from this same sql(), so
    // the order goes along with it.
    ClassificaArticoli = nuovaStatistica(QStringLiteral("SELECT * FROM STAT_CLASSIFICA_ART ") +
                                         Parametri + QStringLiteral(" ORDER BY VALORE_OUT DESC"));
    ClassificaArticoli->setObjectName(QStringLiteral("ClassificaArticoli"));
    ClassificaArticoli->setLabels({}, {{QStringLiteral("SIGLA_OUT"), QStringLiteral("Sigla")},
                                       {QStringLiteral("DESCRIZIONE_OUT"), QStringLiteral("Articolo")},
                                       {QStringLiteral("QUANTITA_OUT"), QStringLiteral("Quantità")},
                                       {QStringLiteral("VALORE_OUT"), QStringLiteral("Totale")}});
    ValDef = nuovaStatistica(QStringLiteral("SELECT * FROM VALORIDEFAULT"));

    auto *colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->addWidget(creaPannelloComandi());
    // Made before the charts and the grid, which take it as their parent.
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    ChartCategorie = creaGrafico(QStringLiteral("Statistiche movimenti per categoria"),
                                 QStringLiteral("ChartCategorie"));
    ChartMovimenti =
        creaGrafico(QStringLiteral("Movimenti mensili"), QStringLiteral("ChartMovimenti"));
    GrigliaClassifica = new controls::DbGrid(ClassificaArticoli, PageControl1);
    GrigliaClassifica->setObjectName(QStringLiteral("GrigliaClassifica"));
    GrigliaClassifica->setColumns({{QStringLiteral("SIGLA_OUT"), 80},
                                   {QStringLiteral("DESCRIZIONE_OUT"), 100},
                                   {QStringLiteral("QUANTITA_OUT"), 70},
                                   {QStringLiteral("VALORE_OUT"), 100}});
    GrigliaClassifica->setStretchColumn(QStringLiteral("DESCRIZIONE_OUT"));
    GrigliaClassifica->setColumnLinesOnly();
    GrigliaClassifica->verticalHeader()->setDefaultSectionSize(15);
    // palette() gives read-only access, so the green goes into a copy that is then set back.
    QPalette verde = GrigliaClassifica->palette();
    verde.setColor(QPalette::Base, QColor(208, 248, 208));
    GrigliaClassifica->setPalette(verde);
    PageControl1->addTab(ChartCategorie, QStringLiteral("Categorie"));
    PageControl1->addTab(ChartMovimenti, QStringLiteral("Movimenti mensili"));
    PageControl1->addTab(GrigliaClassifica, QStringLiteral("Classifica Articoli"));
    colonna->addWidget(PageControl1, 1);

    // Stays open for the life of the window, because Stampa reads the heading's name and address
    // from it.
    ValDef->open();
}

// Runs before the charts exist, yet already connects the controls to svuotaGrafici, which
// therefore has to cope with null chart views.
QWidget *TfrmStatArticoli::creaPannelloComandi()
{
    auto *pannello = new QFrame(this);
    pannello->setObjectName(QStringLiteral("pnlComandi"));
    pannello->setFrameShape(QFrame::StyledPanel);
    auto *riga = new QHBoxLayout(pannello);
    auto data = [this, pannello](const QString &nome) {
        // Both boxes start on today, so the period first offered is a single day.
        auto *d = new controls::DateBox(QDate::currentDate(), pannello);
        d->setObjectName(nome);
        // The sample is one digit longer than a date with a four-digit year. Measuring it in the
        // box's own font lets the width follow the font size.
        d->setFixedWidth(d->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 40);
        connect(d, &controls::DateBox::dateChanged, this, &TfrmStatArticoli::svuotaGrafici);
        return d;
    };
    Dal = data(QStringLiteral("Dal"));
    Al = data(QStringLiteral("Al"));
    cbTipo = new QComboBox(pannello);
    cbTipo->setObjectName(QStringLiteral("cbTipo"));
    // These texts are more than labels: currentText() goes to letteraOperazione and into the
    // printed titles, so rewording an item affects the query parameter too.
    cbTipo->addItems({QStringLiteral("Carico"), QStringLiteral("Scarico")});
    cbTipo->setCurrentIndex(0);
    // Connected after the items are in, so filling the combo does not call svuotaGrafici.
    connect(cbTipo, &QComboBox::currentIndexChanged, this, &TfrmStatArticoli::svuotaGrafici);
    btnVisualizza = new QPushButton(QStringLiteral("Visualizza"), pannello);
    btnVisualizza->setObjectName(QStringLiteral("btnVisualizza"));
    btnVisualizza->setToolTip(QStringLiteral("Visualizza i grafici"));
    connect(btnVisualizza, &QPushButton::clicked, this, &TfrmStatArticoli::Visualizza);
    btnStampa = new QPushButton(QStringLiteral("Stampa"), pannello);
    btnStampa->setObjectName(QStringLiteral("btnStampa"));
    btnStampa->setToolTip(QStringLiteral("Stampa i grafici visualizzati"));
    connect(btnStampa, &QPushButton::clicked, this, &TfrmStatArticoli::Stampa);

    for (auto [testo, campo] : {std::pair<const char *, QWidget *>{"Dal", Dal},
                                {"Al", Al},
                                {"Operazione", cbTipo}}) {
        auto *etichetta = new QLabel(QString::fromLatin1(testo), pannello);
        etichetta->setBuddy(campo);
        riga->addWidget(etichetta);
        riga->addWidget(campo);
        riga->addSpacing(12);
    }
    riga->addWidget(btnVisualizza);
    riga->addWidget(btnStampa);
    riga->addStretch(1);
    return pannello;
}

// Qt Charts draws pies flat: the chart has no 3D view to give.
QChartView *TfrmStatArticoli::creaGrafico(const QString &titolo, const QString &nome)
{
    auto *grafico = new QChart;
    grafico->setTitle(titolo);
    grafico->setBackgroundBrush(Qt::white);
    grafico->setBackgroundRoundness(0);
    grafico->setDropShadowEnabled(false);
    // Without animation, bars and slices have their final shape as soon as they are added, which
    // suits the drawing Stampa takes of the same chart.
    grafico->setAnimationOptions(QChart::NoAnimation);
    grafico->legend()->setAlignment(Qt::AlignRight);
    // The view takes ownership of the chart, and the tab widget that of the view.
    auto *vista = new QChartView(grafico, PageControl1);
    vista->setObjectName(nome);
    vista->setRenderHint(QPainter::Antialiasing);
    vista->setFrameShape(QFrame::NoFrame);
    vista->setBackgroundBrush(Qt::white);
    return vista;
}

// Every dataset of the window is made here: they share the window's one transaction, are read-only
// and belong to the window. The dataset is returned closed, as the statistics still need their
// parameters.
dataset::Dataset *TfrmStatArticoli::nuovaStatistica(const QString &sql)
{
    auto *d = new dataset::Dataset(m_sessione.Conn(), m_tran, this);
    d->setSql(sql);
    d->setReadOnly(true);
    return d;
}

TfrmStatArticoli::~TfrmStatArticoli()
{
    // the panels showed this window: the one active next writes them again
    m_sessione.impostaTitolo(QString());
    m_sessione.impostaAiuto(QString());
}

void TfrmStatArticoli::FormActivate()
{
    m_sessione.impostaTitolo(Caption);
    m_sessione.impostaAiuto(QString());
}

// The values are read anew at each call, so a change of year in the session takes effect at the
// next reopening. The dataset is closed first so that open() runs the routine again with the new
// values.
void TfrmStatArticoli::riapri(dataset::Dataset *statistica)
{
    statistica->close();
    statistica->setParameter(QStringLiteral("ANNO"), m_sessione.Anni().value(QStringLiteral("ANNO")));
    statistica->setParameter(QStringLiteral("OPERAZIONE"),
                             RegoleStatistiche::letteraOperazione(cbTipo->currentText()));
    statistica->setParameter(QStringLiteral("DAL"), Dal->date());
    statistica->setParameter(QStringLiteral("AL"), Al->date());
    statistica->open();
}

void TfrmStatArticoli::svuotaGrafici()
{
    // The labels were added to the chart by hand, not by the series, so removing the series would
    // leave them on screen.
    qDeleteAll(m_etichetteBarre);
    m_etichetteBarre.clear();
    for (QChartView *vista : {ChartCategorie, ChartMovimenti}) {
        if (!vista)
            continue;
        QChart *grafico = vista->chart();
        // removeAllSeries also deletes the series, while removeAxis hands the axis back to the
        // caller, hence the delete in the loop below. Without it each Visualizza would leak two
        // axes.
        grafico->removeAllSeries();
        for (QAbstractAxis *asse : grafico->axes()) {
            grafico->removeAxis(asse);
            delete asse;
        }
    }
    // The series no longer exist; null tells posizionaEtichetteBarre that there is nothing to
    // place.
    serieCategorie = nullptr;
    serieMovimenti = nullptr;
}

// Emptying comes first because the two fill methods create new series and axes each time and would
// add them to the old ones. The chart datasets can be closed afterwards, since the charts hold
// their own copies of the values; the ranking stays open because the grid reads from it.
void TfrmStatArticoli::Visualizza()
{
    svuotaGrafici();
    riempiCategorie();
    riempiMovimenti();
    StatCategorie->close();
    StatMovimenti->close();
    riapri(ClassificaArticoli);
}

void TfrmStatArticoli::riempiCategorie()
{
    riapri(StatCategorie);
    serieCategorie = new QPieSeries;
    serieCategorie->setName(QStringLiteral("Statistiche Categorie"));
    // Everything is fetched before the loop so that fetchedRows() covers the whole result, not
    // just a first part.
    StatCategorie->fetchAll();
    for (int riga = 0; riga < StatCategorie->fetchedRows(); ++riga) {
        StatCategorie->moveTo(riga);
        QPieSlice *fetta =
            serieCategorie->append(StatCategorie->value(QStringLiteral("CATEGORIA_OUT")).toString(),
                                   double(StatCategorie->value(QStringLiteral("NUMEROARTICOLI")).toInt()));
        fetta->setLabelVisible(true);
        // The arm length is a fraction of the pie's radius; a short one leaves more room for the
        // label text.
        fetta->setLabelArmLengthFactor(0.08);
    }
    // the chart's theme paints the series it receives: the colours go on afterwards
    ChartCategorie->chart()->addSeries(serieCategorie);
    // A slice's percentage depends on the sum of all slices, so labels are completed in this
    // second pass: counts of 30 and 10 give shares of 0.75 and 0.25, shown as 75 % and 25 %.
    const QList<QPieSlice *> fette = serieCategorie->slices();
    for (int i = 0; i < fette.size(); ++i) {
        fette[i]->setColor(RegoleStatistiche::coloreVoce(i));
        fette[i]->setBorderColor(Qt::black);
        // the shares are known once every slice is in
        fette[i]->setLabel(fette[i]->label() + QLatin1Char(' ') +
                           percentuale(fette[i]->percentage()));
    }
}

// Reads the months into lists first, because the bars, the axis range and the percentages all need
// the full set of values. With no rows the chart gets an empty series and an axis that still has a
// valid range.
void TfrmStatArticoli::riempiMovimenti()
{
    riapri(StatMovimenti);
    StatMovimenti->fetchAll();
    const int quanti = StatMovimenti->fetchedRows();
    // Stacked, so that each bar keeps the full width of its category: side by side, the sets would
    // share that width and their zeros would leave gaps.
    serieMovimenti = new QStackedBarSeries;
    serieMovimenti->setName(QStringLiteral("Movimenti Mensili"));
    QStringList mesi;
    QVector<double> valori;
    double totale = 0;
    for (int riga = 0; riga < quanti; ++riga) {
        StatMovimenti->moveTo(riga);
        mesi.append(RegoleStatistiche::nomeMese(
            int(StatMovimenti->value(QStringLiteral("MESE_OUT")).toInt())));
        valori.append(double(StatMovimenti->value(QStringLiteral("NUMEROMOVIMENTI")).toInt()));
        totale += valori.last();
    }
    // one set per bar, each holding only its own month: every bar takes its own colour
    for (int i = 0; i < quanti; ++i) {
        // With the values 5, 8 and 2, the second set holds 0, 8, 0: stacked on the other two, it
        // shows as a single bar of 8 over the second month.
        auto *barra = new QBarSet(mesi[i]);
        for (int j = 0; j < quanti; ++j)
            barra->append(i == j ? valori[i] : 0.0);
        serieMovimenti->append(barra);
    }
    QChart *grafico = ChartMovimenti->chart();
    grafico->addSeries(serieMovimenti);
    const QList<QBarSet *> barre = serieMovimenti->barSets();
    for (int i = 0; i < barre.size(); ++i) {
        barre[i]->setColor(RegoleStatistiche::coloreVoce(i));
        barre[i]->setBorderColor(Qt::black);
    }
    auto *asseMesi = new QBarCategoryAxis;
    asseMesi->append(mesi);
    auto *asseValori = new QValueAxis;
    // max_element on an empty list returns end(), which must not be dereferenced.
    const double massimo = valori.isEmpty() ? 0 : *std::max_element(valori.begin(), valori.end());
    // The extra 15 % leaves room above the tallest bar for its label: a maximum of 40 gives 46,
    // before applyNiceNumbers adjusts the range to round ticks. The floor of 1 keeps the range
    // from collapsing when there are no movements.
    asseValori->setRange(0, qMax(1.0, massimo * 1.15));
    asseValori->setLabelFormat(QStringLiteral("%d"));
    asseValori->applyNiceNumbers();
    // The series and both axes must belong to the chart before attachAxis, which otherwise fails.
    // The chart owns the axes until svuotaGrafici takes them back.
    grafico->addAxis(asseMesi, Qt::AlignBottom);
    grafico->addAxis(asseValori, Qt::AlignLeft);
    serieMovimenti->attachAxis(asseMesi);
    serieMovimenti->attachAxis(asseValori);
    for (int i = 0; i < quanti; ++i) {
        // Made as child items of the chart, so they are drawn with it. A total of zero gives 0 %
        // instead of a division by zero; 8 out of 15 gives 53 %.
        auto *etichetta = new QGraphicsSimpleTextItem(
            mesi[i] + QLatin1Char(' ') + percentuale(totale > 0 ? valori[i] / totale : 0),
            grafico);
        m_etichetteBarre.append(etichetta);
    }
    // The chart outlives its series and this line runs at each Visualizza, so the unique
    // connection prevents repeated calls. That flag works with member functions, not with a
    // lambda.
    connect(grafico, &QChart::plotAreaChanged, this, &TfrmStatArticoli::posizionaEtichetteBarre,
            Qt::UniqueConnection);
    // The signal reports later changes of the plot area; this call places the labels for the
    // present one.
    posizionaEtichetteBarre();
}

// Also runs whenever the plot area changes, as on a resize. From the second Visualizza on, that
// can happen while the axes are being added and no label exists yet, so the loop is bounded by the
// labels as well as the bars.
void TfrmStatArticoli::posizionaEtichetteBarre()
{
    if (!serieMovimenti)
        return;
    const QList<QBarSet *> barre = serieMovimenti->barSets();
    for (int i = 0; i < m_etichetteBarre.size() && i < barre.size(); ++i) {
        QGraphicsSimpleTextItem *etichetta = m_etichetteBarre[i];
        // Bar i is centred on x = i, and its set has its one real value at index i, so this point
        // is the middle of the bar's top.
        const QPointF cima =
            ChartMovimenti->chart()->mapToPosition(QPointF(i, barre[i]->at(i)), serieMovimenti);
        const QRectF misura = etichetta->boundingRect();
        // setPos places the upper left corner: a label 60 wide and 14 high over a top at (200,
        // 120) goes to (170, 102), centred and 4 above the bar.
        etichetta->setPos(cima.x() - misura.width() / 2, cima.y() - misura.height() - 4);
    }
}

// A closed window that is kept and shown again comes back with empty charts.
void TfrmStatArticoli::closeEvent(QCloseEvent *event)
{
    svuotaGrafici();
    QWidget::closeEvent(event);
}

void TfrmStatArticoli::Stampa()
{
    TQRGrafici::Contenuto contenuto;
    QStringList intestazione{ValDef->value(QStringLiteral("RAGIONESOCIALE")).toString().trimmed(),
                             ValDef->value(QStringLiteral("INDIRIZZO")).toString().trimmed()};
    // A null QString equals an empty one, so this drops whatever trimmed() left empty; with one
    // value filled in, the heading is that value alone.
    intestazione.removeAll(QString()); // no bare separator while the options are empty
    contenuto.intestazione = intestazione.join(QStringLiteral(" - "));
    contenuto.titolo =
        RegoleStatistiche::titoloGrafici(cbTipo->currentText(), Dal->date(), Al->date());
    // both charts at the size of the page that shows them, seen or not
    const QSizeF dimensione = PageControl1->currentWidget()->size();
    // A tab page not yet shown may not have its final size, so both drawings use the size of the
    // current page.
    contenuto.categorie = TQRGrafici::disegno(ChartCategorie->chart(), dimensione);
    contenuto.movimenti = TQRGrafici::disegno(ChartMovimenti->chart(), dimensione);
    contenuto.nota = QString::fromLatin1(Prodotto::Titolo) + QLatin1Char(' ') +
                     QString::fromLatin1(Prodotto::Versione);
    TfrmFastReport &stampa = m_sessione.frmFastReport();
    // The charts go out before the ranking's values are checked, so a refusal below costs the
    // ranking alone.
    stampa.mostra(TQRGrafici::prepara(contenuto));

    // Needs the ranking's text, not its rows, so it works even if Visualizza has not run. The
    // values go into the statement itself, which is why the BoundStatement below carries an empty
    // list.
    const std::optional<QString> istruzione = RegoleStatistiche::istruzioneConValori(
        ClassificaArticoli->sql(), m_sessione.Anni().value(QStringLiteral("ANNO")), Dal->date(),
        Al->date(), RegoleStatistiche::letteraOperazione(cbTipo->currentText()));
    if (!istruzione) {
        services::MessageService::current().error(MessaggioValoriNonValidi);
        return;
    }
    // The field names in the column descriptions must match the ranking's output columns, the same
    // four the grid shows.
    stampa.StampaElenco(
        dataset::BoundStatement{*istruzione, {}}, false, QStringLiteral("T"),
        RegoleStatistiche::titoloClassifica(cbTipo->currentText(), Dal->date(), Al->date()),
        {QStringLiteral("Sigla|SIGLA_OUT|L|90"), QStringLiteral("Articolo|DESCRIZIONE_OUT|L|430"),
         QStringLiteral("Quantità|QUANTITA_OUT|R|50"), QStringLiteral("Totale|VALORE_OUT|R|80|M")});
}
