#pragma once

#include "TfrmArchivio.h"

class QLineEdit;
class QListWidget;
class QMimeData;
class QToolButton;

namespace controls
{
class DbGrid;
}

// "Assegnazione fotografie articoli": a folder's pictures in a list, dragged onto the articles of
// the grid (or files dragged from the desktop onto the grid) to give them their photo at once.
class TfrmAssegnaFoto : public TfrmArchivio
{
    Q_OBJECT
public:
    static const QString NessunFile;
    // The list items keep their file name under this role, which also marks their drags.
    static constexpr int RuoloFoto = Qt::UserRole + 1;

    explicit TfrmAssegnaFoto(Sessione &sessione, QWidget *parent = nullptr);
    ~TfrmAssegnaFoto() override;

    // The browse button: the folder browser, then the list refilled from the folder chosen.
    void dEditButtonClick();
    // Lists the folder's pictures.
    void RiempiLista(const QString &cartella);
    // The picture files of a folder as the list shows them: JPG, JPEG and BMP, sorted without
    // regard to case; folders never.
    static QStringList fileImmagine(const QString &cartella);

    // A drop on the grid at `punto` (viewport coordinates). True when it assigned a photo.
    bool rilascio(const QMimeData *dati, const QPoint &punto);
    static bool accettabile(const QMimeData *dati);

    dataset::Dataset *Articoli = nullptr;
    controls::DbGrid *Griglia = nullptr;
    QLineEdit *dEdit = nullptr;
    QToolButton *btnCartella = nullptr;
    QListWidget *LVFoto = nullptr;

    static const QString TitoloCartella;
    static const QString RigaAiuto;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void assegna(const QString &percorso);
    void LVFotoDblClick();
    void GrigliaDblClick();

    QString m_cartellaIniziale;
};
