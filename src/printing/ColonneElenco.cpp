#include "ColonneElenco.h"

#include <QRegularExpression>

namespace ColonneElenco
{

namespace
{

constexpr int SlotTabellare = 8;
constexpr int SlotGiustificato = 15;
constexpr int UltimoSlot = 16;

void allinea(report::ReportObject *o, const QString &lettera)
{
    const Qt::Alignment verticale = o->alignment & Qt::AlignVertical_Mask;
    if (lettera == QLatin1String("L"))
        o->alignment = Qt::AlignLeft | verticale;
    else if (lettera == QLatin1String("C"))
        o->alignment = Qt::AlignHCenter | verticale;
    else if (lettera == QLatin1String("R"))
        o->alignment = Qt::AlignRight | verticale;
}

QString espressione(const QString &colonna)
{
    return QStringLiteral("[qryStampa.\"%1\"]").arg(colonna);
}

// Label and value of slot n for one spec; false when the layout has no such slot.
bool riempiSlot(report::Layout &layout, int n, const Spec &s, double larghezzaEtichetta,
                double larghezzaValore, report::ReportObject **colonna, report::ReportObject **dato)
{
    *colonna = layout.object(QStringLiteral("Colonna%1").arg(n));
    *dato = layout.object(QStringLiteral("Dato%1").arg(n));
    if (!*colonna || !*dato)
        return false;
    (*colonna)->lines = {s.etichetta};
    (*colonna)->width = larghezzaEtichetta;
    (*colonna)->visible = true;
    (*dato)->lines = {espressione(s.colonna)};
    (*dato)->width = larghezzaValore;
    (*dato)->visible = true;
    allinea(*dato, s.allineamento);
    return true;
}

void nascondiSlotLiberi(report::Layout &layout, int usati)
{
    for (int n = usati + 1; n <= UltimoSlot; ++n) {
        if (report::ReportObject *c = layout.object(QStringLiteral("Colonna%1").arg(n)))
            c->visible = false;
        if (report::ReportObject *d = layout.object(QStringLiteral("Dato%1").arg(n))) {
            d->visible = false;
            d->lines.clear();
        }
    }
}

} // namespace

bool analizza(const QString &testo, Spec *spec)
{
    const QStringList campi = testo.split(QLatin1Char('|'));
    static const QRegularExpression intero(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
    if (campi.size() < 4 || !intero.match(campi[3]).hasMatch())
        return false;
    spec->etichetta = campi[0];
    spec->colonna = campi[1];
    spec->allineamento = campi[2];
    spec->larghezza = campi[3].trimmed().toInt();
    return true;
}

int larghezzaStampata(int larghezza)
{
    return larghezza * 6 / 5; // exact integer part of x 1.2
}

int larghezzaEtichetta(const QString &etichetta)
{
    return 8 * int(etichetta.size()) * 6 / 5;
}

int applicaTabellare(report::Layout &layout, const QVector<Spec> &specs)
{
    double x = layout.marginLeft;
    const int usati = qMin(int(specs.size()), SlotTabellare);
    // columns wider together than the paper between its margins are narrowed alike: a column
    // printed past the paper's edge would lose its values
    double totale = 0;
    for (int n = 1; n <= usati; ++n)
        totale += larghezzaStampata(specs[n - 1].larghezza);
    const double disponibile =
        layout.pageSize().width() - layout.marginLeft - layout.marginRight;
    const double riduzione = totale > disponibile && totale > 0 ? disponibile / totale : 1.0;
    for (int n = 1; n <= usati; ++n) {
        const int larghezza = int(larghezzaStampata(specs[n - 1].larghezza) * riduzione);
        report::ReportObject *colonna, *dato;
        if (!riempiSlot(layout, n, specs[n - 1], larghezza, larghezza, &colonna, &dato))
            break;
        colonna->x = x;
        dato->x = x;
        x += dato->width;
    }
    nascondiSlotLiberi(layout, usati);
    return 1;
}

int applicaGiustificato(report::Layout &layout, const QVector<Spec> &specs)
{
    report::Band *banda = layout.band(QStringLiteral("DatiMaster"));
    if (!banda)
        return 0;
    const double larghezzaCarta = layout.pageSize().width();
    double x = layout.marginLeft;
    double y = banda->top;
    int righe = 1;
    double altezzaEtichetta = 18;
    const int usati = qMin(int(specs.size()), SlotGiustificato);
    for (int n = 1; n <= usati; ++n) {
        const int etichetta = larghezzaEtichetta(specs[n - 1].etichetta);
        const int valore = larghezzaStampata(specs[n - 1].larghezza);
        report::ReportObject *colonna, *dato;
        if (!riempiSlot(layout, n, specs[n - 1], etichetta, valore, &colonna, &dato))
            break;
        altezzaEtichetta = colonna->height;
        // the test uses the whole paper width: a last pair may reach into the right margin
        if (x + etichetta + valore > larghezzaCarta) {
            x = layout.marginLeft;
            y += colonna->height;
            ++righe;
        }
        colonna->x = x;
        colonna->y = y;
        dato->x = x + etichetta;
        dato->y = y;
        x += etichetta + valore;
    }
    nascondiSlotLiberi(layout, usati);
    banda->height = altezzaEtichetta * righe + 5;
    return righe;
}

} // namespace ColonneElenco
