#include "RigaOrdine.h"

#include <QRegularExpression>

namespace RigaOrdine
{

const QString MessaggioTroppoGrande =
    QStringLiteral("L'importo della riga è troppo grande: controllare quantità e prezzo.");

namespace
{

using Intero = __int128;

// A number read exactly from its text: mantissa x 10^esponente.
struct Decimale {
    Intero mantissa = 0;
    int esponente = 0;
};

constexpr int CifreMassime = 18; // beyond these a mantissa is cut, as a float would keep them

// Digits with an optional decimal comma and an optional exponent ("0,333", "-3", "1,5E2").
bool leggi(const QString &testo, Decimale *d)
{
    static const QRegularExpression forma(
        QStringLiteral("^([+-]?)(\\d*)(?:,(\\d*))?(?:[eE]([+-]?\\d{1,4}))?$"));
    // as the fields read numbers: with a comma, points group thousands; without, a point is
    // the decimal separator
    QString t = testo.trimmed();
    if (t.contains(QLatin1Char(',')))
        t.remove(QLatin1Char('.'));
    else
        t.replace(QLatin1Char('.'), QLatin1Char(','));
    const QRegularExpressionMatch m = forma.match(t);
    if (!m.hasMatch())
        return false;
    QString cifre = m.captured(2) + m.captured(3);
    if (cifre.isEmpty())
        return false;
    int esponente = -int(m.captured(3).size()) + m.captured(4).toInt();
    while (cifre.size() > 1 && cifre.startsWith(QLatin1Char('0')))
        cifre.remove(0, 1);
    if (cifre.size() > CifreMassime) {
        esponente += int(cifre.size()) - CifreMassime;
        cifre.truncate(CifreMassime);
    }
    Intero mantissa = 0;
    for (const QChar c : cifre)
        mantissa = mantissa * 10 + (c.unicode() - '0');
    d->mantissa = m.captured(1) == QLatin1String("-") ? -mantissa : mantissa;
    d->esponente = esponente;
    return true;
}

Intero potenza10(int n)
{
    Intero p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// numeratore / denominatore to the nearest integer, ties to even.
Intero dividiPari(Intero numeratore, Intero denominatore)
{
    const bool negativo = numeratore < 0;
    const Intero a = negativo ? -numeratore : numeratore;
    Intero q = a / denominatore;
    const Intero r = a % denominatore;
    if (2 * r > denominatore || (2 * r == denominatore && q % 2 != 0))
        ++q;
    return negativo ? -q : q;
}

int cifre(Intero n)
{
    int quante = 1;
    for (n = n < 0 ? -n : n; n >= 10; n /= 10)
        ++quante;
    return quante;
}

// unita x d / 10^scalaDivisore, rounded; false when the result is out of range.
bool moltiplica(Intero unita, const Decimale &d, int scalaDivisore, db::Money *risultato)
{
    const Intero limite = ImportoMassimo;
    Intero valore = 0;
    if (d.mantissa != 0 && unita != 0) {
        if (d.esponente >= 0) {
            // |unita| >= 1: a factor of 10^21 or more cannot give an amount in range
            if (cifre(d.mantissa) - 1 + d.esponente >= 21)
                return false;
            const Intero fattore = d.mantissa * potenza10(d.esponente);
            const Intero divisore = potenza10(scalaDivisore);
            // beyond this factor the result is out of range; below it the product fits
            const Intero soglia = (limite + 1) * divisore / (unita < 0 ? -unita : unita) + 1;
            if ((fattore < 0 ? -fattore : fattore) > soglia)
                return false;
            valore = dividiPari(unita * fattore, divisore);
        } else {
            // |unita| < 10^19 and |mantissa| < 10^18: the product fits, and below 10^37
            const int scala = -d.esponente + scalaDivisore;
            if (scala <= 37)
                valore = dividiPari(unita * d.mantissa, potenza10(scala));
        }
    }
    if (valore > limite || valore < -limite)
        return false;
    *risultato = db::Money::fromUnits(qint64(valore));
    return true;
}

bool leggiImporto(const QString &testo, Intero *unita)
{
    Decimale d;
    if (!leggi(testo, &d))
        return false;
    db::Money m;
    if (!moltiplica(db::Money::Scale, d, 0, &m))
        return false;
    *unita = m.units();
    return true;
}

} // namespace

QString formatoGenerale(db::Money importo)
{
    QString testo = importo.toString(4);
    while (testo.endsWith(QLatin1Char('0')))
        testo.chop(1);
    if (testo.endsWith(QLatin1Char(',')))
        testo.chop(1);
    return testo == QLatin1String("-0") ? QStringLiteral("0") : testo;
}

QString Risultato::testoImponibile() const
{
    return formatoGenerale(imponibile);
}

QString Risultato::testoImposta() const
{
    return formatoGenerale(imposta);
}

QString Risultato::testoTotale() const
{
    return formatoGenerale(totale);
}

QString datiMancanti(const QString &quantita, const QString &prezzo, const QString &aliquota)
{
    Decimale d;
    Intero unita = 0;
    if (!leggi(quantita, &d))
        return QStringLiteral("La quantità della riga manca o non è un numero.");
    if (!leggi(prezzo, &d))
        return QStringLiteral("Il prezzo della riga manca o non è un numero.");
    if (!leggiImporto(prezzo, &unita))
        return MessaggioTroppoGrande;
    if (!leggi(aliquota, &d))
        return QStringLiteral("L'aliquota IVA della riga manca o non è un numero.");
    return QString();
}

Risultato ricalcola(const QString &quantita, const QString &prezzo, const QString &aliquota)
{
    Risultato r;
    Decimale q;
    Intero p = 0;
    if (!leggi(quantita, &q) || !leggiImporto(prezzo, &p))
        return r;
    if (!moltiplica(p, q, 0, &r.imponibile)) {
        r.errore = MessaggioTroppoGrande;
        return r;
    }
    r.passi = 1;

    Decimale aliquotaIva;
    if (!leggi(aliquota, &aliquotaIva))
        return r;
    if (!moltiplica(r.imponibile.units(), aliquotaIva, 2, &r.imposta)) {
        r.errore = MessaggioTroppoGrande;
        return r;
    }
    r.passi = 2;

    const Intero somma = Intero(r.imponibile.units()) + r.imposta.units();
    if (somma > ImportoMassimo || somma < -Intero(ImportoMassimo)) {
        r.errore = MessaggioTroppoGrande;
        return r;
    }
    r.totale = db::Money::fromUnits(qint64(somma));
    r.passi = 3;
    return r;
}

} // namespace RigaOrdine
