/*
 * Scrolls the text by one pixel per 30 ms tick, moving the offset at which paintEvent draws it.
 */
#include "Banner.h"

#include <QPainter>

Banner::Banner(const QString &testo, QWidget *parent) : QWidget(parent), m_testo(testo)
{
    setObjectName(QStringLiteral("ScrTxt"));
    setFixedSize(201, 18);
    QFont carattere(QStringLiteral("Arial"));
    carattere.setBold(true);
    carattere.setPixelSize(11);
    setFont(carattere);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        const int larghezzaTesto = fontMetrics().horizontalAdvance(m_testo);
        // A text 300 pixels wide goes from 201 down to -300, wholly out on the left, then starts
        // again at 201, just past the right edge.
        m_scostamento = m_scostamento > -larghezzaTesto ? m_scostamento - 1 : width();
        update();
    });
    m_scostamento = width();
    m_timer.start(30);
}

void Banner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawText(QRect(m_scostamento, 0, fontMetrics().horizontalAdvance(m_testo) + 4, height()),
               Qt::AlignVCenter | Qt::AlignLeft, m_testo);
}
