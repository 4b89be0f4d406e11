#include "Navigatore.h"

#include "Icone.h"

#include <QToolButton>
#include <QVBoxLayout>

Navigatore::Navigatore(QWidget *parent) : QToolBox(parent)
{
    setObjectName(QStringLiteral("Outlook"));
    setFixedWidth(100);
    setStyleSheet(QStringLiteral("QToolBox::tab { font-size: 11px; }"));
}

void Navigatore::aggiungiGruppo(const QString &caption)
{
    auto *pagina = new QWidget(this);
    auto *colonna = new QVBoxLayout(pagina);
    colonna->setContentsMargins(2, 6, 2, 6);
    colonna->setSpacing(6);
    colonna->addStretch();
    addItem(pagina, caption);
}

QToolButton *Navigatore::aggiungiVoce(const QString &caption, bool visibile)
{
    QWidget *pagina = widget(count() - 1);
    auto *colonna = static_cast<QVBoxLayout *>(pagina->layout());
    auto *pulsante = new QToolButton(pagina);
    pulsante->setText(caption);
    pulsante->setIcon(Icone::comando(caption));
    pulsante->setIconSize(QSize(32, 32));
    pulsante->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    pulsante->setAutoRaise(true);
    pulsante->setFixedWidth(90);
    pulsante->setVisible(visibile);
    const QString gruppo = itemText(count() - 1);
    connect(pulsante, &QToolButton::clicked, this,
            [this, gruppo, caption] { emit itemClicked(gruppo, caption); });
    colonna->insertWidget(colonna->count() - 1, pulsante, 0, Qt::AlignHCenter);
    return pulsante;
}

QToolButton *Navigatore::voce(const QString &gruppo, const QString &caption) const
{
    for (int i = 0; i < count(); ++i)
        if (itemText(i) == gruppo)
            for (QToolButton *b : widget(i)->findChildren<QToolButton *>())
                if (b->text() == caption)
                    return b;
    return nullptr;
}
