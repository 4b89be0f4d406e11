/*
 * Works out the texts, colours, statement and position used by the article statistics from the
 * arguments alone, with nothing that changes between calls. Both titles end with the text of
 * periodo(), and istruzioneConValori() applies sostituisciPrimo() four times, each pass working on
 * the result of the one before. Dates are written day first in the titles but month first in the
 * statement.
 */
#include "RegoleStatistiche.h"

#include "Value.h"

#include <QRegularExpression>
#include <cmath>

namespace RegoleStatistiche
{

namespace
{

// The closing line break is part of the text, so a title split at its breaks has an empty last
// piece.
QString periodo(const QDate &dal, const QDate &al)
{
    const QString forma = QStringLiteral("dd/MM/yyyy");
    return QStringLiteral("Periodo : dal ") + dal.toString(forma) + QStringLiteral(" al ") +
           al.toString(forma) + QLatin1Char('\n');
}

// Replaces the first ":NAME" (any case, a whole name) by `literal`.
QString sostituisciPrimo(const QString &testo, const QString &nome, const QString &letterale)
{
    // The look-ahead keeps ":AL" from matching the start of ":ALTRO". The name enters the pattern
    // unescaped, so it must be made of plain letters.
    const QRegularExpression parametro(QStringLiteral(":%1(?![A-Za-z0-9_$])").arg(nome),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch trovato = parametro.match(testo);
    if (!trovato.hasMatch())
        return testo;
    QString risultato = testo;
    // Replaced by position, so the literal goes in exactly as given.
    return risultato.replace(trovato.capturedStart(), trovato.capturedLength(), letterale);
}

} // namespace

QString letteraOperazione(const QString &operazione)
{
    return operazione.left(1).toUpper();
}

QColor coloreVoce(int n)
{
    static const QColor ciclo[] = {QColor(255, 0, 0),   QColor(255, 255, 0), QColor(255, 255, 255),
                                   QColor(0, 0, 128),   QColor(0, 255, 255), QColor(0, 128, 0),
                                   QColor(0, 128, 128), QColor(255, 0, 255), QColor(192, 192, 192)};
    const int quanti = int(std::size(ciclo));
    // The second remainder brings negative numbers into range: 9 gives 0, and -1 gives 8.
    return ciclo[((n % quanti) + quanti) % quanti];
}

QString nomeMese(int mese)
{
    static const char *const nomi[] = {"Gennaio", "Febbraio", "Marzo",     "Aprile",
                                       "Maggio",  "Giugno",   "Luglio",    "Agosto",
                                       "Settembre", "Ottobre", "Novembre", "Dicembre"};
    if (mese < 1 || mese > 12)
        return QString::number(mese);
    return QString::fromLatin1(nomi[mese - 1]);
}

QString titoloGrafici(const QString &operazione, const QDate &dal, const QDate &al)
{
    return QStringLiteral("Statistiche Articoli Magazzino\nOperazione : ") + operazione +
           QLatin1Char('\n') + periodo(dal, al);
}

QString titoloClassifica(const QString &operazione, const QDate &dal, const QDate &al)
{
    return QStringLiteral("Classifica Articoli\nTipo Operazione : ") + operazione +
           QLatin1Char('\n') + periodo(dal, al);
}

std::optional<QString> istruzioneConValori(const QString &istruzione, const db::Value &anno,
                                           const QDate &dal, const QDate &al,
                                           const QString &lettera)
{
    // The letter is compared exactly, so "c" is refused; letteraOperazione() already gives a
    // capital.
    if (anno.kind() != db::Value::Kind::Integer || !dal.isValid() || !al.isValid() ||
        (lettera != QLatin1String("C") && lettera != QLatin1String("S")))
        return std::nullopt;
    const QString forma = QStringLiteral("MM/dd/yyyy");
    // None of the literals holds a colon, so a later pass cannot mistake an inserted value for a
    // parameter. 5 March 2024 becomes '03/05/2024'.
    QString sql = sostituisciPrimo(istruzione, QStringLiteral("ANNO"), QString::number(anno.toInt()));
    sql = sostituisciPrimo(sql, QStringLiteral("DAL"), QLatin1Char('\'') + dal.toString(forma) + QLatin1Char('\''));
    sql = sostituisciPrimo(sql, QStringLiteral("AL"), QLatin1Char('\'') + al.toString(forma) + QLatin1Char('\''));
    return sostituisciPrimo(sql, QStringLiteral("OPERAZIONE"),
                            QLatin1Char('\'') + lettera + QLatin1Char('\''));
}

int sinistraIntestazione(double larghezzaPaginaMm, double larghezzaTestoMm)
{
    // A 71.5 mm line on a 210 mm page gives 69.25, so 69; a 215 mm line gives -2.5, so -2.
    return int(std::trunc((larghezzaPaginaMm - larghezzaTestoMm) / 2));
}

} // namespace RegoleStatistiche
