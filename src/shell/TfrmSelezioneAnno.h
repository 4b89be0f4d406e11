#pragma once

#include <QDialog>

namespace dataset
{
class Dataset;
}
namespace controls
{
class DbGrid;
}

// "Selezione Esercizio": a grid that moves the main window's fiscal years directly.
class TfrmSelezioneAnno : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSelezioneAnno(dataset::Dataset *anni, QWidget *parent = nullptr);
    controls::DbGrid *Griglia = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
