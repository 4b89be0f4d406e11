#pragma once

#include "TfrmArchivioElenco.h"

namespace db
{
class Attachment;
}

// "Sotto Scorta": the active articles whose stock is below the minimum they have, by supplier,
// with how many to order to reach it. A list to read, print and export: the stock changes by
// receipts, sales and corrections, never here.
class TfrmSottoScorta : public TfrmArchivioElenco
{
    Q_OBJECT
public:
    // What makes an article one to reorder, as the archive's index reads it.
    static const QString Condizione;

    explicit TfrmSottoScorta(Sessione &sessione, QWidget *parent = nullptr);

    // How many articles are below their minimum now.
    static qint64 quanti(db::Attachment &conn);
};
