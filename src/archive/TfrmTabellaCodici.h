#pragma once

#include "TfrmArchivio.h"

class QToolButton;

namespace controls
{
class RecordBar;
}

// A small code table: a panel of fields above a read-only grid, the record bar, F2 to F6.
class TfrmTabellaCodici : public TfrmArchivio
{
    Q_OBJECT
public:
    struct Campo {
        QString caption;
        QString colonna;
        int larghezza = 0;   // pixels
        bool cresce = false; // grows with the window
        int altezzaMemo = 0; // a memo when not zero
    };

    struct Descrizione {
        QString caption;
        QString tabella;
        QString chiave = QStringLiteral("CODICE");
        QString generatore; // empty: the key is typed
        QStringList ordinamenti;
        int ordinamentoIniziale = 1;
        QStringList maiuscole;
        QMap<QString, QString> titoliGriglia;
        QString colonnaGriglia; // the one grid column, stretching
        QVector<QVector<Campo>> righeCampi;
        QSize dimensioneMinima;
    };

    TfrmTabellaCodici(Sessione &sessione, const Descrizione &descrizione,
                      QWidget *parent = nullptr);

    dataset::Dataset *IB_Query1 = nullptr;
    controls::DbGrid *Griglia = nullptr;
    controls::RecordBar *Barra = nullptr;
    QToolButton *btnEsporta = nullptr;

private:
    QWidget *m_primoCampo = nullptr;
};
