/*
 * Builds the navigator as a tool box with one page for each group and one button for each item.
 * Items go into the group added last, so a group has to be added before its items. A button keeps
 * its whole caption as its object name, because the text it shows may be broken on two lines;
 * clicks and voce() both work with that whole caption.
 */
#include "Navigatore.h"

#include "Icone.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QToolButton>
#include <QVBoxLayout>

Navigatore::Navigatore(QWidget *parent) : QToolBox(parent)
{
    setObjectName(QStringLiteral("Outlook"));
    setFixedWidth(100);
}

QString Navigatore::testoSuRighe(const QString &caption, const QFontMetrics &metrics, int width)
{
    // a caption wider than the button goes on two lines, broken at the space nearest its middle
    if (metrics.horizontalAdvance(caption) <= width)
        return caption;
    // "Crea copia sicurezza" has 20 characters and spaces at 4 and 10: the middle is 10, so it
    // becomes "Crea copia" over "sicurezza". On a tie the first space stays, and a caption without
    // spaces is returned whole.
    int best = -1;
    for (int i = caption.indexOf(QLatin1Char(' ')); i >= 0;
         i = caption.indexOf(QLatin1Char(' '), i + 1))
        if (best < 0 || qAbs(i - caption.size() / 2) < qAbs(best - caption.size() / 2))
            best = i;
    if (best < 0)
        return caption;
    QString twoLines = caption;
    twoLines[best] = QLatin1Char('\n');
    return twoLines;
}

void Navigatore::aggiungiGruppo(const QString &caption)
{
    auto *pagina = new QWidget(this);
    auto *colonna = new QVBoxLayout(pagina);
    colonna->setContentsMargins(2, 6, 2, 6);
    colonna->setSpacing(6);
    colonna->addStretch();
    addItem(pagina, caption);
    // the group tabs leave their text some 30 pixels less than the navigator's width: a smaller
    // type keeps "Strumenti" whole
    for (QAbstractButton *scheda :
         findChildren<QAbstractButton *>(QStringLiteral("qt_toolbox_toolboxbutton"))) {
        // The search also finds the tabs of the groups added earlier; they are just given the same
        // size again.
        QFont piccolo = scheda->font();
        piccolo.setPixelSize(11);
        scheda->setFont(piccolo);
        scheda->setToolTip(scheda->text());
    }
}

QToolButton *Navigatore::aggiungiVoce(const QString &caption, bool visibile)
{
    // Without a group count() - 1 is -1 and there is no page to put the button on.
    QWidget *pagina = widget(count() - 1);
    // The cast holds because aggiungiGruppo() gives each page a QVBoxLayout.
    auto *colonna = static_cast<QVBoxLayout *>(pagina->layout());
    auto *pulsante = new QToolButton(pagina);
    pulsante->setObjectName(caption);
    pulsante->setText(testoSuRighe(caption, pulsante->fontMetrics(), LarghezzaVoce - 8));
    // a click leaves no focus frame behind
    pulsante->setFocusPolicy(Qt::NoFocus);
    pulsante->setIcon(Icone::comando(caption));
    pulsante->setIconSize(QSize(32, 32));
    pulsante->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    pulsante->setAutoRaise(true);
    pulsante->setFixedWidth(LarghezzaVoce);
    pulsante->setVisible(visibile);
    const QString gruppo = itemText(count() - 1);
    connect(pulsante, &QToolButton::clicked, this,
            [this, gruppo, caption] { emit itemClicked(gruppo, caption); });
    // The last place in the column is the stretch: inserting just before it keeps the items at the
    // top, in the order they were added.
    colonna->insertWidget(colonna->count() - 1, pulsante, 0, Qt::AlignHCenter);
    return pulsante;
}

QToolButton *Navigatore::voce(const QString &gruppo, const QString &caption) const
{
    for (int i = 0; i < count(); ++i)
        if (itemText(i) == gruppo)
            for (QToolButton *b : widget(i)->findChildren<QToolButton *>())
                if (b->objectName() == caption)
                    return b;
    return nullptr;
}
