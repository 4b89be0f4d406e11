#pragma once

#include <QFrame>

class QPushButton;

// The line a newcomer's main window shows while the business's own name is still empty: where
// it is set (it heads every list and document) and where the municipalities and fiscal years are
// kept, with the button that opens the options.
class GuidaPrimoAvvio : public QFrame
{
    Q_OBJECT
public:
    static const QString Testo;

    explicit GuidaPrimoAvvio(QWidget *parent = nullptr);
    QPushButton *pulsanteOpzioni() const { return m_opzioni; }

signals:
    void opzioniRichieste();

private:
    QPushButton *m_opzioni = nullptr;
};
