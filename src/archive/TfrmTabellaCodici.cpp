/*
 * Builds a whole code-table window in its constructor from the description it is handed. The
 * dataset comes first, with its key, orderings and captions; the record bar, the rows of fields
 * and the grid are then created on it and share its current row. The order counts: controls need
 * the dataset, and apri() comes last, when the fields and the state handler are in place. A
 * derived window supplies the description and adds its own settings once this constructor has
 * returned.
 */
#include "TfrmTabellaCodici.h"

#include "DbEdit.h"
#include "DbGrid.h"
#include "DbMemo.h"
#include "RecordBar.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

TfrmTabellaCodici::TfrmTabellaCodici(Sessione &sessione, const Descrizione &d, QWidget *parent)
    : TfrmArchivio(sessione, d.caption, parent)
{
    setMinimumSize(d.dimensioneMinima);
    // The table name goes into the statement as it stands, so a description must give a plain
    // identifier.
    IB_Query1 = nuovoDataset(QStringLiteral("SELECT *\nFROM %1\nFOR UPDATE").arg(d.tabella));
    IB_Query1->setObjectName(QStringLiteral("IB_Query1"));
    // With table UNITAMISURA and the default key this gives "UNITAMISURA.CODICE".
    IB_Query1->setKeyLinks({d.tabella + QLatin1Char('.') + d.chiave});
    if (!d.generatore.isEmpty())
        IB_Query1->setGeneratorLink(d.chiave, d.generatore);
    IB_Query1->setOrderingItems(d.ordinamenti);
    IB_Query1->setOrdering(d.ordinamentoIniziale);
    IB_Query1->setUpperCaseColumns(d.maiuscole);
    // messages name a field by its caption; grid titles stay as given, else the column's name
    QMap<QString, QString> etichette = d.titoliGriglia;
    QMap<QString, QString> titoli = d.titoliGriglia;
    for (const QVector<Campo> &riga : d.righeCampi)
        for (const Campo &c : riga)
            if (!etichette.contains(c.colonna)) {
                // A column met again in a later row is skipped by the test above, so its first
                // caption stands.
                etichette.insert(c.colonna, c.caption);
                titoli.insert(c.colonna, c.colonna);
            }
    IB_Query1->setLabels(etichette, titoli);
    // a code without its name is no use
    IB_Query1->setRequiredColumns({d.colonnaGriglia});
    impostaPrincipale(IB_Query1, false);

    auto *colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(4, 4, 4, 4);
    Barra = new controls::RecordBar(
        IB_Query1, controls::RecordBar::Navigation | controls::RecordBar::Update, this);
    auto *barra = new QHBoxLayout;
    barra->addWidget(Barra);
    btnEsporta = new QToolButton(this);
    btnEsporta->setObjectName(QStringLiteral("btnEsporta"));
    btnEsporta->setText(QStringLiteral("Esporta"));
    btnEsporta->setToolTip(VoceEsporta);
    // A click leaves the focus in the field being used.
    btnEsporta->setFocusPolicy(Qt::NoFocus);
    connect(btnEsporta, &QToolButton::clicked, this, &TfrmArchivio::mnuEsportaClick);
    barra->addWidget(btnEsporta);
    barra->addStretch(1);
    colonna->addLayout(barra);

    for (const QVector<Campo> &riga : d.righeCampi) {
        auto *campi = new QHBoxLayout;
        bool qualcunoCresce = false;
        // The tallest memo of the row; it stays 0 when the row has none, and then the row gets no
        // spare height below.
        int altezzaMemo = 0;
        for (const Campo &c : riga) {
            auto *blocco = new QVBoxLayout;
            blocco->setSpacing(1);
            auto *etichetta = new QLabel(c.caption, this);
            QWidget *campo = nullptr;
            if (c.altezzaMemo > 0) {
                auto *memo = new controls::DbMemo(IB_Query1, c.colonna, this);
                memo->setMinimumHeight(c.altezzaMemo);
                campo = memo;
            } else {
                campo = new controls::DbEdit(IB_Query1, c.colonna, this);
            }
            etichetta->setBuddy(campo);
            // Kept for the handler at the end, which returns here on each insert.
            if (!m_primoCampo)
                m_primoCampo = campo;
            if (c.cresce)
                campo->setMinimumWidth(c.larghezza);
            else
                campo->setFixedWidth(c.larghezza);
            blocco->addWidget(etichetta);
            blocco->addWidget(campo);
            campi->addLayout(blocco, c.cresce ? 1 : 0);
            qualcunoCresce = qualcunoCresce || c.cresce;
            altezzaMemo = qMax(altezzaMemo, c.altezzaMemo);
        }
        if (!qualcunoCresce)
            campi->addStretch(1); // fixed-width fields stay on the left
        // A row with a memo takes 1 part of the spare height against the grid's 3; the other rows
        // keep their natural height.
        colonna->addLayout(campi, altezzaMemo > 0 ? 1 : 0);
    }

    Griglia = new controls::DbGrid(IB_Query1, this);
    Griglia->setObjectName(QStringLiteral("Griglia"));
    Griglia->setColumns({{d.colonnaGriglia, 0}});
    Griglia->setStretchColumn(d.colonnaGriglia);
    colonna->addWidget(Griglia, 3);
    impostaFileGriglia(Griglia, QString());
    // every new row starts from the first field, whatever field the last one was left in
    connect(IB_Query1, &dataset::Dataset::stateChanged, this, [this](dataset::State stato) {
        // m_primoCampo is still null when the description lists no fields, hence the second test.
        if (stato == dataset::State::Insert && m_primoCampo)
            m_primoCampo->setFocus();
    });

    apri();
}
