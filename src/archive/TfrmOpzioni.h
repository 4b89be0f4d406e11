#pragma once

#include "Dataset.h"
#include "Transaction.h"

#include <QDialog>

class Sessione;

namespace controls
{
class DbEdit;
class DbLookupCombo;
class RecordBar;
} // namespace controls

// "Opzioni programma": edits the single defaults row. Modal, opened only while no archive window
// is open; the main window frees it when it closes.
class TfrmOpzioni : public QDialog
{
    Q_OBJECT
public:
    static const QString DomandaAnnullaLogo;
    static const QString TitoloSceltaLogo;
    static const QString MessaggioTroppeRighe; // %1: the most a page holds

    explicit TfrmOpzioni(Sessione &sessione, QWidget *parent = nullptr);

    void LogoButtonClick();

    dataset::Dataset *ValDefault = nullptr;
    dataset::Dataset *Comuni = nullptr;
    dataset::Dataset *UnitaMisura = nullptr;
    controls::RecordBar *Barra = nullptr;
    controls::DbEdit *Logo = nullptr;
    controls::DbLookupCombo *LUComuni = nullptr;
    controls::DbLookupCombo *LUUnita = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override;

private:
    Sessione &m_sessione;
    db::Transaction m_tran;
};
