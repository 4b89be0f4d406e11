#pragma once

#include "ReportEngine.h"
#include "RowQuery.h"

#include <memory>

namespace db
{
class Attachment;
class Statement;
class Transaction;
} // namespace db

// The rows of a list read a batch at a time as its pages are laid out. One read-only snapshot:
// the count the page total comes from and the rows agree whatever others write meanwhile. The
// snapshot ends as soon as the last row is read, or when the list is dropped.
class LetturaElenco
{
public:
    // Opens the statement on the rows, keeping only `soloColonne` when it names any. Throws
    // db::DbError.
    LetturaElenco(db::Attachment &conn, const dataset::BoundStatement &sorgente,
                  const QStringList &soloColonne);
    ~LetturaElenco();
    LetturaElenco(const LetturaElenco &) = delete;
    LetturaElenco &operator=(const LetturaElenco &) = delete;

    // The rows in all, counted the first time it is asked (the rows read, once all are).
    int righe();
    const QStringList &colonne() const { return m_colonne; }
    // Appends the next rows to `tabella`; none once every row is read, or after a failure (told
    // to the user: the pages still to come show no rows).
    void leggiAltre(report::ReportTable &tabella);

private:
    void chiudi();

    db::Attachment &m_conn;
    dataset::BoundStatement m_sorgente;
    std::unique_ptr<db::Transaction> m_tr;
    std::unique_ptr<db::Statement> m_cursore;
    QVector<int> m_tenute; // the statement's columns kept, by position
    QStringList m_colonne;
    int m_righe = -1; // not counted yet
    int m_lette = 0;
};
