#pragma once

#include "Value.h"

#include <QObject>
#include <QVector>
#include <optional>

namespace db
{
class Attachment;
class Transaction;
} // namespace db

// The fiscal years, ordered by year; the current row is the current fiscal year.
class Anni : public QObject
{
    Q_OBJECT
public:
    struct Riga {
        int anno = 0;
        db::Value incrementaleOrdini;
        QString noteBrevi;
    };

    using QObject::QObject;

    // Reads every year; the first becomes current.
    void apri(db::Attachment &attachment, db::Transaction &transaction);
    void chiudi();
    // Reads again and returns to the same year when it still exists.
    void aggiorna(db::Attachment &attachment, db::Transaction &transaction);

    bool isOpen() const { return m_aperto; }
    int count() const { return m_righe.size(); }
    const QVector<Riga> &righe() const { return m_righe; }
    int rigaCorrente() const { return m_corrente; }

    // Makes the row with exactly this year current; false, and no move, if there is none.
    bool locate(int anno);
    void vaiA(int riga);
    // The current fiscal year, if there is a current row.
    std::optional<int> anno() const;

signals:
    // The current row changed (also to none, when closed).
    void afterScroll();

private:
    QVector<Riga> m_righe;
    int m_corrente = -1;
    bool m_aperto = false;
};
