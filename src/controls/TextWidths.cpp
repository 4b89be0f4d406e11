#include "TextWidths.h"

#include <QFontMetricsF>
#include <cmath>

namespace controls
{

void TextWidths::setFont(const QFont &font)
{
    if (m_ready && font == m_font)
        return;
    m_font = font;
    const QFontMetricsF metrics(font);
    for (int c = 32; c < int(m_advance.size()); ++c)
        m_advance[size_t(c)] = metrics.horizontalAdvance(QChar(c));
    m_ready = true;
}

int TextWidths::of(const QString &text) const
{
    qreal width = 0;
    for (const QChar c : text) {
        if (c.unicode() < 32 || c.unicode() >= 128)
            return int(std::ceil(QFontMetricsF(m_font).horizontalAdvance(text)));
        width += m_advance[c.unicode()];
    }
    return int(std::ceil(width));
}

} // namespace controls
