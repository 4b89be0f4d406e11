#pragma once

#include <QColor>
#include <QDate>
#include <QString>
#include <optional>

namespace db
{
class Value;
}

// The rules of the article statistics, apart from any window.
namespace RegoleStatistiche
{

// "Carico" gives "C", "Scarico" gives "S": the routines' operation letter.
QString letteraOperazione(const QString &operazione);

// The n-th item of a chart (from 0) takes the n mod 9 colour of the cycle.
QColor coloreVoce(int n);

// "Gennaio" … "Dicembre"; a number outside 1–12 is shown as itself.
QString nomeMese(int mese);

// The chart report's title and the ranking list's title.
QString titoloGrafici(const QString &operazione, const QDate &dal, const QDate &al);
QString titoloClassifica(const QString &operazione, const QDate &dal, const QDate &al);

// The ranking statement with its parameters written as literals: the year as a number, the dates
// as 'mm/dd/yyyy', the letter between quotes. Nothing when a value is not what the program
// produces (a year that is not an integer, a date that is not valid, a letter other than C or
// S): such a value never reaches the statement.
std::optional<QString> istruzioneConValori(const QString &istruzione, const db::Value &anno,
                                           const QDate &dal, const QDate &al,
                                           const QString &lettera);

// Left edge (mm, from the band's left) of the company line centred by the report's rule: half
// what the page width leaves of the line's width, rounded toward zero.
int sinistraIntestazione(double larghezzaPaginaMm, double larghezzaTestoMm);

} // namespace RegoleStatistiche
