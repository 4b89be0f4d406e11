/*
 * Asks for confirmation before a list is printed, showing whether the archive is filtered and how
 * many records are involved. The constructor builds both labels with placeholders, and
 * ImpostaStampa must fill them before the dialog is shown. The two buttons end it as accepted or
 * rejected, which is the answer the caller reads.
 */
#include "TfrmStampaAnagrafica.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TfrmStampaAnagrafica::TfrmStampaAnagrafica(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmStampaAnagrafica"));
    setWindowTitle(QStringLiteral("Stampa anagrafica"));
    setFixedSize(378, 135);
    QFont carattere(QStringLiteral("Arial"));
    carattere.setPixelSize(13);
    setFont(carattere);

    auto *colonna = new QVBoxLayout(this);
    lblFiltro = new QLabel(QStringLiteral("Archivio filtrato : <filtro>"), this);
    lblFiltro->setObjectName(QStringLiteral("lblFiltro"));
    lblFiltro->setAlignment(Qt::AlignCenter);
    // Plain text keeps the angle brackets of the placeholder from being taken for markup; the
    // other label needs the same.
    lblFiltro->setTextFormat(Qt::PlainText);
    lblRec = new QLabel(QStringLiteral("Record interessati all'operazione di stampa : <nn>"), this);
    lblRec->setObjectName(QStringLiteral("lblRec"));
    lblRec->setAlignment(Qt::AlignCenter);
    lblRec->setTextFormat(Qt::PlainText);
    colonna->addWidget(lblFiltro);
    colonna->addWidget(lblRec);

    auto *pulsanti = new QHBoxLayout;
    auto *procedi = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                                    QStringLiteral("Procedi"), this);
    procedi->setObjectName(QStringLiteral("BitBtn1"));
    procedi->setToolTip(QStringLiteral("Procedi alla stampa dei record selezionati"));
    // Enter confirms the print unless another button has the focus.
    procedi->setDefault(true);
    auto *annulla = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                                    QStringLiteral("Annulla"), this);
    annulla->setObjectName(QStringLiteral("BitBtn2"));
    annulla->setToolTip(QStringLiteral("Annulla la stampa"));
    pulsanti->addStretch();
    pulsanti->addWidget(procedi);
    pulsanti->addWidget(annulla);
    pulsanti->addStretch();
    colonna->addLayout(pulsanti);
    connect(procedi, &QPushButton::clicked, this, &QDialog::accept);
    connect(annulla, &QPushButton::clicked, this, &QDialog::reject);
}

// Fills each placeholder in place, so the wording stays in the constructor. With a filter and 12
// records, the labels end in "SI" and "12". The placeholders are used up by the first call: a
// later one finds none and leaves the texts alone, so each dialog is filled once.
void TfrmStampaAnagrafica::ImpostaStampa(dataset::Dataset *, bool filtrato, qint64 record)
{
    QString filtro = lblFiltro->text();
    const int posizione = filtro.indexOf(QLatin1String("<filtro>"));
    // The 8 is the length of "<filtro>", as the 4 below is that of "<nn>"; a renamed placeholder
    // needs its number changed too.
    if (posizione >= 0)
        filtro.replace(posizione, 8, filtrato ? QStringLiteral("SI") : QStringLiteral("NO"));
    lblFiltro->setText(filtro);
    QString righe = lblRec->text();
    const int segnaposto = righe.indexOf(QLatin1String("<nn>"));
    if (segnaposto >= 0)
        righe.replace(segnaposto, 4, QString::number(record));
    lblRec->setText(righe);
}
