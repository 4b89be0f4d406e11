/*
 * Hands out a generator's codes from a reserved range, and takes one more from the database when
 * the range is used up.
 */
#include "Generatore.h"

Generatore::Generatore(db::Attachment &attachment, db::Transaction &transaction,
                       const QString &nome)
    : m_statement(
          attachment, transaction,
          QStringLiteral("SELECT GEN_ID(%1, CAST(:QUANTI AS INTEGER)) FROM RDB$DATABASE").arg(nome))
{
}

void Generatore::riserva(int quanti)
{
    m_statement.setParameter(QStringLiteral("QUANTI"), quanti);
    m_statement.execute();
    m_statement.fetch();
    m_ultimo = int(m_statement.value(0).toInt());
    m_statement.close();
    // GEN_ID gives the last value taken: 5 values ending at 12 leave 8 to 12.
    m_prossimo = m_ultimo - quanti + 1;
}

int Generatore::prossimo()
{
    if (m_prossimo > m_ultimo)
        riserva(1);
    return m_prossimo++;
}
