#include "CercaArticolo.h"

#include "Statement.h"
#include "Transaction.h"

std::optional<qint64> cercaArticoloPerCodice(db::Attachment &conn, const QString &codice)
{
    if (codice.isEmpty())
        return std::nullopt;
    db::Transaction lettura(conn, db::Transaction::Access::ReadOnly);
    // both columns are indexed: the server reads the two indexes, not the table
    // sigle are kept in capitals, as the articles window writes them
    db::Statement s(conn, lettura,
                    QStringLiteral("SELECT FIRST 1 CODICE FROM ARTICOLI WHERE CODICEBARRE = :C OR "
                                   "SIGLA = :S ORDER BY IIF(CODICEBARRE = :C, 0, 1), CODICE"));
    s.setParameter(QStringLiteral("C"), codice);
    s.setParameter(QStringLiteral("S"), codice.toUpper());
    s.execute();
    std::optional<qint64> trovato;
    if (s.fetch())
        trovato = s.value(0).toInt();
    lettura.commit();
    return trovato;
}
