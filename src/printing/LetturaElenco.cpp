#include "LetturaElenco.h"

#include "Attachment.h"
#include "CommandGuard.h"
#include "DbError.h"
#include "MemoriaLibera.h"
#include "Statement.h"
#include "Transaction.h"

namespace
{

constexpr int RighePerVolta = 256; // a few pages of a list

} // namespace

LetturaElenco::LetturaElenco(db::Attachment &conn, const dataset::BoundStatement &sorgente,
                             const QStringList &soloColonne)
    : m_conn(conn), m_sorgente(sorgente),
      m_tr(std::make_unique<db::Transaction>(conn, db::Transaction::Access::ReadOnlySnapshot))
{
    m_cursore = std::make_unique<db::Statement>(conn, *m_tr, sorgente.sql);
    dataset::RowQuery::bind(*m_cursore, sorgente.parameters);
    m_cursore->execute();
    for (int i = 0; i < m_cursore->columnCount(); ++i) {
        const QString nome = m_cursore->column(i).alias;
        if (soloColonne.isEmpty() || soloColonne.contains(nome, Qt::CaseInsensitive)) {
            m_colonne.append(nome);
            m_tenute.append(i);
        }
    }
}

LetturaElenco::~LetturaElenco()
{
    chiudi();
    // the rows read were many small pieces of the heap, already let go by the report
    restituisciMemoriaLibera();
}

int LetturaElenco::righe()
{
    if (m_righe >= 0)
        return m_righe;
    m_righe = m_lette; // every row read already, or the count fails: the rows there are
    if (!m_cursore)
        return m_righe;
    try {
        db::Statement conta(m_conn, *m_tr,
                            QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(m_sorgente.sql));
        dataset::RowQuery::bind(conta, m_sorgente.parameters);
        conta.execute();
        if (conta.fetch())
            m_righe = int(conta.value(0).toInt());
        conta.close();
    } catch (const db::DbError &errore) {
        chiudi();
        dataset::CommandGuard::tell(m_conn, errore);
    }
    return m_righe;
}

void LetturaElenco::leggiAltre(report::ReportTable &tabella)
{
    if (!m_cursore)
        return;
    try {
        for (int n = 0; n < RighePerVolta; ++n) {
            if (!m_cursore->fetch()) {
                chiudi();
                return;
            }
            QVector<QVariant> riga;
            riga.reserve(m_tenute.size());
            for (int i : m_tenute)
                riga.append(m_cursore->value(i).toVariant());
            tabella.rows.append(riga);
            ++m_lette;
        }
    } catch (const db::DbError &errore) {
        chiudi();
        dataset::CommandGuard::tell(m_conn, errore);
    }
}

void LetturaElenco::chiudi()
{
    if (!m_tr)
        return;
    try {
        m_cursore.reset();
        m_tr->commit();
    } catch (const db::DbError &) {
        // a snapshot that only read: nothing is lost if it cannot be ended cleanly
    }
    m_tr.reset();
}
