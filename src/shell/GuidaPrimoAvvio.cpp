#include "GuidaPrimoAvvio.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

const QString GuidaPrimoAvvio::Testo = QStringLiteral(
    "Il nome e l'indirizzo del negozio, stampati in testa a ogni elenco e documento, non sono "
    "ancora impostati: si scrivono in Opzioni. Comuni ed esercizi si tengono nel menu Archivi.");

GuidaPrimoAvvio::GuidaPrimoAvvio(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("pnlPrimoAvvio"));
    setFrameShape(QFrame::StyledPanel);
    setStyleSheet(QStringLiteral("QFrame#pnlPrimoAvvio { background: rgb(255, 248, 205); }"));
    auto *riga = new QHBoxLayout(this);
    riga->setContentsMargins(8, 4, 8, 4);
    auto *testo = new QLabel(Testo, this);
    testo->setWordWrap(true);
    riga->addWidget(testo, 1);
    m_opzioni = new QPushButton(QStringLiteral("&Opzioni…"), this);
    m_opzioni->setObjectName(QStringLiteral("btnOpzioniPrimoAvvio"));
    riga->addWidget(m_opzioni);
    connect(m_opzioni, &QPushButton::clicked, this, &GuidaPrimoAvvio::opzioniRichieste);
    hide(); // shown once the archive says the name is empty
}
