#pragma once

#include "Statement.h"

#include <QString>

namespace db
{
class Attachment;
class Transaction;
} // namespace db

// The codes of a generator. The values a table needs are taken in one call (`riserva`), the same
// ones single calls would give: a call per row would cost as much as the row's insert.
class Generatore
{
public:
    Generatore(db::Attachment &attachment, db::Transaction &transaction, const QString &nome);
    // The next `quanti` values are taken now and given by prossimo().
    void riserva(int quanti);
    int prossimo();

private:
    db::Statement m_statement;
    int m_prossimo = 1;
    int m_ultimo = 0;
};
