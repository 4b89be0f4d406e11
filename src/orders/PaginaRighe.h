#pragma once

#include "RigaOrdine.h"

#include <QWidget>

class CampoCodiceBarre;

namespace dataset
{
class Dataset;
}

namespace controls
{
class DbEdit;
class DbGrid;
class DbLookupCombo;
class RecordBar;
} // namespace controls

// The fields of the orders' "Righe" page, by the names the window gives them.
struct CampiRighe {
    controls::RecordBar *BarraRighe = nullptr;
    CampoCodiceBarre *CodiceRighe = nullptr;
    controls::DbLookupCombo *LUArticoli = nullptr;
    controls::DbLookupCombo *LUUnita = nullptr;
    controls::DbEdit *IB_Edit1 = nullptr;  // Quantità
    controls::DbEdit *IB_Edit20 = nullptr; // Prz Vendita
    controls::DbEdit *IB_Edit25 = nullptr; // % IVA
    controls::DbEdit *IB_Edit4 = nullptr;  // Note
    controls::DbEdit *IB_Edit24 = nullptr; // Imponibile
    controls::DbEdit *IB_Edit14 = nullptr; // Imposta
    controls::DbEdit *IB_Edit19 = nullptr; // Totale
    controls::DbGrid *GrigliaDett = nullptr;
};

// The orders' "Righe" page: the current order's lines in a grid, the line's article, unit,
// quantity, price and VAT rate with the figures they give, and a field for the bar-code reader.
class PaginaRighe : public QWidget, public CampiRighe
{
    Q_OBJECT
public:
    PaginaRighe(dataset::Dataset *righe, dataset::Dataset *articoli, dataset::Dataset *unita,
                QWidget *parent);

    // The line's figures from the texts of quantity, price and rate as they stand.
    RigaOrdine::Risultato calcolo() const;
    // The message for a quantity, price or rate missing or unreadable; empty when none is.
    QString datiMancanti() const;
    // A quantity or price typed elsewhere (the catalogue's line grid) shows here too.
    void mostraDigitato(const QString &colonna, const QString &testo);

signals:
    // A key typed into quantity, price or rate (not one that leaves the field).
    void datiRigaDigitati();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *creaCampi(dataset::Dataset *articoli, dataset::Dataset *unita);

    dataset::Dataset *m_righe;
};
