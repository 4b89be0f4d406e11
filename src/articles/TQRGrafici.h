#pragma once

#include "Layout.h"
#include "PreparedReport.h"

#include <QDateTime>
#include <QSizeF>
#include <QPicture>
#include <QString>

// The chart report of the article statistics: an A4 page with the company line, the title, the
// date, the two charts as vector pictures, and the product's name at the foot.
class QChart;

class TQRGrafici
{
public:
    struct Contenuto {
        QString intestazione; // company name - address
        QString titolo;
        QPicture categorie;
        QPicture movimenti;
        QString nota;
        QDateTime adesso = QDateTime::currentDateTime();
    };

    // The page as designed, empty.
    static report::Layout layout();
    // The layout filled with `contenuto`, laid out on its page.
    static report::PreparedReport prepara(const Contenuto &contenuto);
    // Width of the company line as it prints, in millimetres.
    static double larghezzaIntestazioneMm(const QString &testo);
    // A chart drawn as a vector picture at `dimensione` (pixels), whatever size it has on screen
    // now (a chart on a page never shown has none yet).
    static QPicture disegno(QChart *grafico, const QSizeF &dimensione);
};
