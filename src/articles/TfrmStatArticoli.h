#pragma once

#include "Transaction.h"

#include <QWidget>

class QGraphicsSimpleTextItem;
class QStackedBarSeries;
class QChart;
class QChartView;
class QComboBox;
class QPieSeries;
class QPushButton;
class QTabWidget;
class Sessione;

namespace controls
{
class DateBox;
class DbGrid;
}
namespace dataset
{
class Dataset;
}

// The article statistics for the current fiscal year: goods moved in a period, by category (pie),
// by month (bars) and article by article (the ranking). Several may be open at once.
class TfrmStatArticoli : public QWidget
{
    Q_OBJECT
public:
    static const QString Caption;
    static const QString MessaggioValoriNonValidi;

    explicit TfrmStatArticoli(Sessione &sessione, QWidget *parent = nullptr);
    ~TfrmStatArticoli() override;

    void FormActivate();
    void Visualizza();
    void Stampa();

    controls::DateBox *Dal = nullptr;
    controls::DateBox *Al = nullptr;
    QComboBox *cbTipo = nullptr;
    QPushButton *btnVisualizza = nullptr;
    QPushButton *btnStampa = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QChartView *ChartCategorie = nullptr;
    QChartView *ChartMovimenti = nullptr;
    QPieSeries *serieCategorie = nullptr;
    QStackedBarSeries *serieMovimenti = nullptr;
    controls::DbGrid *GrigliaClassifica = nullptr;

    dataset::Dataset *StatCategorie = nullptr;
    dataset::Dataset *StatMovimenti = nullptr;
    dataset::Dataset *ClassificaArticoli = nullptr;
    dataset::Dataset *ValDef = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *creaPannelloComandi();
    QChartView *creaGrafico(const QString &titolo, const QString &nome);
    dataset::Dataset *nuovaStatistica(const QString &sql);
    // Reads the routine again for the year, period and operation chosen now.
    void riapri(dataset::Dataset *statistica);
    void svuotaGrafici();
    void riempiCategorie();
    void riempiMovimenti();
    void posizionaEtichetteBarre();

    Sessione &m_sessione;
    db::Transaction m_tran;
    QList<QGraphicsSimpleTextItem *> m_etichetteBarre; // label and percentage above each bar
};
