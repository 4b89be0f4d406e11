#pragma once

#include "ImportaFoglio.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace db
{
class Attachment;
}

// "Importa da foglio di calcolo": the file's headings beside the columns they fill (each match
// can be changed), the first rows as they will be stored, the check of every row, then the
// import of all of them or none; the rows refused are listed with their reason and can be saved
// to be mended.
class TfrmImporta : public QDialog
{
    Q_OBJECT
public:
    static const QString Titolo;
    static const QString NessunaColonna; // the choice of a heading that fills nothing
    static const QString MessaggioImportate; // %1 new rows, %2 changed ones
    static const QString MessaggioScartate;  // %1 rows refused
    static const QString AvvisoSenzaChiave;  // %1 the column rows are told apart by
    static const QString MessaggioControllate; // %1 rows ready
    static const QString TitoloSalvaScarti;
    static constexpr int ControlloImmediato = 5000; // rows checked again at every change

    TfrmImporta(db::Attachment &conn, const TabellaImportabile &tabella, const Foglio &foglio,
                const QString &nomeFile, QWidget *parent = nullptr);

    // The matching as the combo boxes say.
    QStringList abbinamento() const;
    // Checks every row: the preview and the refusals follow. True when none is refused.
    bool controlla();
    // Checks, then writes all rows when none is refused. True when written.
    bool importa();
    // Asks where, then writes the refused rows with their reason.
    void salvaScarti();

    const ImportaFoglio::Esito &esito() const { return m_esito; }

    QTableWidget *tabAbbinamenti = nullptr;
    QTableWidget *tabAnteprima = nullptr;
    QTableWidget *tabScarti = nullptr;
    QCheckBox *cbAggiorna = nullptr;
    QLabel *lblStato = nullptr;
    QPushButton *btnControlla = nullptr;
    QPushButton *btnImporta = nullptr;
    QPushButton *btnSalvaScarti = nullptr;

private:
    void mostra(const QVector<QStringList> &anteprima);
    // When no heading fills the column rows are told apart by: that every row comes in new.
    QString avvisoChiave() const;

    db::Attachment &m_conn;
    TabellaImportabile m_tabella;
    Foglio m_foglio;
    QVector<QPair<QString, QString>> m_destinazioni;
    ImportaFoglio::Esito m_esito;
};
