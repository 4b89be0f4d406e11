/*
 * Reads the quantity a user typed and writes the gap between it and the recorded stock as one
 * movement of type R. The stock is read inside the same transaction that writes the movement, and
 * ARTICOLI itself is only read here.
 */
#include "RettificaGiacenza.h"

#include "Statement.h"
#include "Transaction.h"

#include <QLocale>

namespace RettificaGiacenza
{

std::optional<double> leggiQuantita(const QString &testo)
{
    const QString t = testo.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    // The locale is fixed, so the comma is the decimal mark on any desktop: "12,5" gives 12.5.
    // Negative numbers pass, and the caller has to refuse them.
    const double q = QLocale(QLocale::Italian, QLocale::Italy).toDouble(t, &ok);
    if (!ok)
        return std::nullopt;
    return q;
}

double registra(db::Attachment &conn, qint64 articolo, double contata, const QString &causale)
{
    db::Transaction scrittura(conn);
    db::Statement giacenza(conn, scrittura,
                           QStringLiteral("SELECT COALESCE(QUANTITA, 0) FROM ARTICOLI WHERE "
                                          "CODICE = :A"));
    giacenza.setParameter(QStringLiteral("A"), articolo);
    giacenza.execute();
    const double attuale = giacenza.fetch() ? giacenza.value(0).toDouble() : 0.0;
    giacenza.close();
    // Signed: 12 counted against 15 in stock gives -3, and 15 against 12 gives 3.
    const double differenza = contata - attuale;
    if (differenza != 0.0) {
        db::Statement movimento(conn, scrittura,
                                QStringLiteral("INSERT INTO MOVIMENTI_MAGAZZINO (DATA, TIPO, "
                                               "C_ARTICOLO, QUANTITA, CAUSALE) VALUES "
                                               "(CURRENT_DATE, 'R', :A, :Q, :C)"));
        movimento.setParameter(QStringLiteral("A"), articolo);
        movimento.setParameter(QStringLiteral("Q"), differenza);
        movimento.setParameter(QStringLiteral("C"), causale.trimmed().toUpper());
        movimento.execute();
    }
    scrittura.commit();
    return differenza;
}

} // namespace RettificaGiacenza
