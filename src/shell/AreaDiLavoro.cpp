/*
 * Draws the picture over the grey background, at the top-left corner until a position is set.
 */
#include "AreaDiLavoro.h"

#include "Icone.h"

#include <QPainter>

AreaDiLavoro::AreaDiLavoro(QWidget *parent) : QMdiArea(parent), m_sfondo(Icone::sfondo())
{
    setObjectName(QStringLiteral("workspace"));
    setBackground(QColor(128, 128, 128));
}

void AreaDiLavoro::setPosizioneSfondo(const QPoint &posizione)
{
    m_posizione = posizione;
    viewport()->update();
}

void AreaDiLavoro::paintEvent(QPaintEvent *event)
{
    QMdiArea::paintEvent(event);
    // A QMdiArea is a scroll area: its content is painted on the viewport.
    QPainter p(viewport());
    p.drawImage(m_posizione, m_sfondo);
}
