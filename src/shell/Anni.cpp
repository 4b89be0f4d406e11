/*
 * Keeps the ANNI rows in memory with the index of the current one, -1 for none. Moves go through
 * vaiA, which emits afterScroll only when the index really changes.
 */
#include "Anni.h"

#include "Statement.h"
#include "Transaction.h"

void Anni::apri(db::Attachment &attachment, db::Transaction &transaction)
{
    m_righe.clear();
    {
        db::Statement s(attachment, transaction,
                        QStringLiteral("SELECT ANNO, INCREMENTALEORDINI, NOTEBREVI FROM ANNI "
                                       "ORDER BY ANNO"));
        s.execute();
        while (s.fetch())
            m_righe.append({int(s.value(0).toInt()), s.value(1), s.value(2).toString()});
    }
    m_aperto = true;
    // From -1, vaiA(0) always counts as a move, so a reload signals even if row 0 was current
    // before; an empty table gives no signal.
    m_corrente = -1;
    if (!m_righe.isEmpty())
        vaiA(0);
}

void Anni::chiudi()
{
    const bool cambia = m_corrente >= 0;
    m_righe.clear();
    m_corrente = -1;
    m_aperto = false;
    if (cambia)
        emit afterScroll();
}

void Anni::aggiorna(db::Attachment &attachment, db::Transaction &transaction)
{
    // Taken before apri resets the row. If the year is not the first, listeners hear two moves: to
    // row 0, then back to it.
    const std::optional<int> prima = anno();
    apri(attachment, transaction);
    if (prima)
        locate(*prima);
}

bool Anni::locate(int anno)
{
    for (int i = 0; i < m_righe.size(); ++i) {
        if (m_righe[i].anno == anno) {
            vaiA(i);
            return true;
        }
    }
    return false;
}

void Anni::vaiA(int riga)
{
    if (riga < 0 || riga >= m_righe.size() || riga == m_corrente)
        return;
    m_corrente = riga;
    emit afterScroll();
}

std::optional<int> Anni::anno() const
{
    if (m_corrente < 0)
        return std::nullopt;
    return m_righe[m_corrente].anno;
}
