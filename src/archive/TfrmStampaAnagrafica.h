#pragma once

#include <QDialog>

class QLabel;

namespace dataset
{
class Dataset;
}

// "Stampa anagrafica": tells whether the archive is filtered and how many rows will print.
class TfrmStampaAnagrafica : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmStampaAnagrafica(QWidget *parent = nullptr);

    void ImpostaStampa(dataset::Dataset *archivio, bool filtrato, qint64 record);

    QLabel *lblFiltro = nullptr;
    QLabel *lblRec = nullptr;
};
