#pragma once

#include <QFont>
#include <QString>
#include <array>

namespace controls
{

// Widths of one-line texts in a font, quick for the plain ASCII of codes, amounts and dates:
// the sum of each character's advance, kept once per font, instead of laying the text out. A
// text with any other character is laid out as the font would.
class TextWidths
{
public:
    void setFont(const QFont &font);
    int of(const QString &text) const;

private:
    QFont m_font;
    std::array<qreal, 128> m_advance{};
    bool m_ready = false;
};

} // namespace controls
