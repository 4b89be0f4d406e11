/*
 * Lays out the chart report and fills it. layout() gives the empty page, its objects placed in
 * millimetres and converted to layout units; prepara() finds those objects by name, puts in the
 * texts and pictures and hands the result to the report engine. The names are thus shared by the
 * two methods and must change together. disegno() stands apart and turns a chart into a QPicture
 * of the kind prepara() takes.
 */
#include "TQRGrafici.h"

#include "RegoleStatistiche.h"
#include "ReportEngine.h"

#include <QChart>
#include <QCoreApplication>
#include <QGraphicsScene>
#include <QPainter>

namespace
{

// One millimetre is about 3.78 units, so the 10 mm margin is about 37.8.
constexpr double UnitaPerMm = 96.0 / 25.4;
constexpr double LarghezzaPaginaMm = 210.0;
constexpr double MargineMm = 10.0;
const QString Carattere = QStringLiteral("Courier New");

double mm(double millimetri)
{
    return millimetri * UnitaPerMm;
}

// Positions are given from inside the margins, which are added here: y 2.1 becomes mm(12.1), about
// 45.7 units. Objects start as literal text; layout() clears that flag for the date, whose text
// holds fields in brackets.
report::ReportObject oggetto(const QString &nome, report::ReportObject::Type tipo, double x,
                             double y, double larghezza, double altezza)
{
    report::ReportObject o;
    o.name = nome;
    o.type = tipo;
    o.x = mm(MargineMm + x);
    o.y = mm(MargineMm + y);
    o.width = mm(larghezza);
    o.height = mm(altezza);
    o.fontFamily = Carattere;
    o.fontSize = 8;
    o.literal = true;
    return o;
}

constexpr double MargineTesto = 2; // units a memo leaves on each side of its text

} // namespace

report::Layout TQRGrafici::layout()
{
    using Tipo = report::ReportObject::Type;
    report::Layout l;
    l.name = QStringLiteral("QRp");
    l.title = QStringLiteral("Statistiche Articoli Magazzino");
    l.marginLeft = l.marginTop = l.marginRight = l.marginBottom = mm(MargineMm);

    report::Band banda;
    banda.name = QStringLiteral("Banda");
    banda.kind = report::Band::Kind::Summary;
    banda.top = mm(MargineMm);
    banda.height = mm(275.7);
    report::ReportObject intestazione =
        oggetto(QStringLiteral("lblRagSocIndir"), Tipo::Memo, 0, 2.1, 10, 5);
    intestazione.fontSize = 10;
    intestazione.bold = true;
    report::ReportObject titolo =
        oggetto(QStringLiteral("MemoTitolo"), Tipo::Memo, 10.6, 10.6, 78.6, 13.0);
    titolo.wordWrap = true;
    report::ReportObject data = oggetto(QStringLiteral("Data"), Tipo::Memo, 139.7, 10.6, 45, 5);
    data.lines = {QStringLiteral("[DATE] [TIME]")};
    data.literal = false;
    banda.objects = {intestazione, titolo, data,
                     oggetto(QStringLiteral("QRImage1"), Tipo::Picture, 11.1, 25.4, 169.1, 104.0),
                     oggetto(QStringLiteral("QRImage2"), Tipo::Picture, 11.1, 139.7, 169.1, 104.0)};

    report::Band piede;
    piede.name = QStringLiteral("BandaNote");
    piede.kind = report::Band::Kind::PageFooter;
    piede.top = 0;
    piede.height = mm(8.5);
    report::ReportObject nota = oggetto(QStringLiteral("QRNote"), Tipo::Memo, 2.1, 2.1, 150, 4);
    nota.x = mm(MargineMm + 2.1);
    // oggetto() has added the top margin, but this band's top is 0, so y is set again without it.
    nota.y = mm(2.1);
    nota.grow = true;
    piede.objects = {nota};

    l.bands = {banda, piede};
    return l;
}

double TQRGrafici::larghezzaIntestazioneMm(const QString &testo)
{
    // Font, size and weight must be those layout() gives lblRagSocIndir, or the line is centred on
    // a wrong width.
    return report::printedWidth(Carattere, 10, true, testo) / UnitaPerMm;
}

QPicture TQRGrafici::disegno(QChart *grafico, const QSizeF &dimensione)
{
    const QRectF prima = grafico->geometry();
    grafico->resize(dimensione);
    // Resizing only posts the layout request; delivering it now lays the chart out at the new size
    // before it is drawn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QPicture figura;
    {
        // The inner block ends the painter, and with it the recording, before the picture is used.
        QPainter pittore(&figura);
        pittore.setRenderHint(QPainter::Antialiasing);
        // The chart must already belong to a scene.
        grafico->scene()->render(&pittore, QRectF(QPointF(0, 0), dimensione),
                                 grafico->geometry());
    }
    figura.setBoundingRect(QRect(QPoint(0, 0), dimensione.toSize()));
    // The chart goes back to its former size, and the second delivery settles its layout there.
    grafico->setGeometry(prima);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return figura;
}

report::PreparedReport TQRGrafici::prepara(const Contenuto &c)
{
    report::Layout l = layout();
    report::ReportObject *intestazione = l.object(QStringLiteral("lblRagSocIndir"));
    // layout() returns a fresh page at each call, so nothing filled in here is left for the next
    // report.
    intestazione->lines = {c.intestazione};
    // the label is as wide as its text; the memo around it adds its inner margins on both sides
    const double larghezza = larghezzaIntestazioneMm(c.intestazione);
    // For a text 70 mm wide the left edge is 70; with the margin that is mm(80), about 302.4
    // units, less 2 gives 300.4. The width is 264.6 + 4 = 268.6.
    intestazione->x =
        mm(MargineMm + RegoleStatistiche::sinistraIntestazione(LarghezzaPaginaMm, larghezza)) -
        MargineTesto;
    intestazione->width = mm(larghezza) + 2 * MargineTesto;
    l.object(QStringLiteral("MemoTitolo"))->lines = c.titolo.split(QLatin1Char('\n'));
    // A null picture leaves its object without a drawing.
    if (!c.categorie.isNull())
        l.object(QStringLiteral("QRImage1"))->drawing = std::make_shared<QPicture>(c.categorie);
    if (!c.movimenti.isNull())
        l.object(QStringLiteral("QRImage2"))->drawing = std::make_shared<QPicture>(c.movimenti);
    l.object(QStringLiteral("QRNote"))->lines = {c.nota};

    report::ReportData dati;
    dati.now = c.adesso;
    return report::prepare(l, dati);
}
