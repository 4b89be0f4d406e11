/*
 * Builds a small tool dialog around a grid on the caller's dataset, so the chosen year is read
 * from that dataset's current row. The button, a double click and the Enter key all end in accept.
 */
#include "TfrmSelezioneAnno.h"

#include "DbGrid.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

TfrmSelezioneAnno::TfrmSelezioneAnno(dataset::Dataset *anni, QWidget *parent)
    : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("frmSelezioneAnno"));
    setWindowTitle(QStringLiteral("Selezione Esercizio"));
    resize(326, 176);
    auto *colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    Griglia = new controls::DbGrid(anni, this);
    Griglia->setObjectName(QStringLiteral("Griglia"));
    Griglia->setColumns({{QStringLiteral("ANNO"), 0}});
    Griglia->setStretchColumn(QStringLiteral("ANNO"));
    // Key presses go to the focused grid first, so the dialog must filter them there to see Enter
    // before the grid does.
    Griglia->installEventFilter(this);
    colonna->addWidget(Griglia, 1);

    auto *pannello = new QWidget(this);
    pannello->setFixedHeight(41);
    auto *riga = new QHBoxLayout(pannello);
    auto *seleziona = new QPushButton(QStringLiteral("Seleziona"), pannello);
    seleziona->setObjectName(QStringLiteral("BitBtn1"));
    riga->addStretch();
    riga->addWidget(seleziona);
    riga->addStretch();
    colonna->addWidget(pannello);

    connect(seleziona, &QPushButton::clicked, this, &QDialog::accept);
    connect(Griglia, &QAbstractItemView::doubleClicked, this, &QDialog::accept);
}

bool TfrmSelezioneAnno::eventFilter(QObject *watched, QEvent *event)
{
    // Both the main Enter key and the keypad one confirm. Returning true consumes the key, so the
    // grid never handles it after the dialog has closed.
    if (watched == Griglia && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
