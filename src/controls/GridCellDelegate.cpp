#include "GridCellDelegate.h"

#include <QPainter>

namespace controls
{

void GridCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (option.state & QStyle::State_Active) ? QPalette::Active
                                                                               : QPalette::Inactive;
    const bool selected = option.state & QStyle::State_Selected;
    if (selected) {
        painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
    } else {
        const QVariant background = index.data(Qt::BackgroundRole);
        if (background.canConvert<QBrush>())
            painter->fillRect(option.rect, background.value<QBrush>());
    }

    const QString text = index.data(Qt::DisplayRole).toString();
    const QRect room = option.rect.adjusted(TextMargin, 0, -TextMargin, 0);
    if (text.isEmpty() || room.width() <= 0)
        return;
    const QStaticText &shown = laidOut(text, option.font, room.width());
    const QSizeF size = shown.size();
    const QVariant alignment = index.data(Qt::TextAlignmentRole);
    const Qt::Alignment align = alignment.isValid() ? Qt::Alignment(alignment.toInt())
                                                    : Qt::Alignment(Qt::AlignLeft);
    qreal x = room.left();
    if (align & Qt::AlignRight)
        x = room.right() + 1 - size.width();
    else if (align & Qt::AlignHCenter)
        x = room.left() + (room.width() - size.width()) / 2;
    const qreal y = room.top() + (room.height() - size.height()) / 2;

    painter->save();
    painter->setClipRect(room, Qt::IntersectClip);
    painter->setFont(option.font);
    painter->setPen(
        option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawStaticText(QPointF(x, y), shown);
    painter->restore();
}

const QStaticText &GridCellDelegate::laidOut(const QString &text, const QFont &font,
                                             int width) const
{
    if (font != m_font) {
        m_texts.clear();
        m_font = font;
    }
    if (m_texts.size() >= TextsKept)
        m_texts.clear();
    // a text cut to fit is kept under its own key, one per width it was cut for
    const QString cutKey = QString::number(width) + QChar(0) + text;
    auto cut = m_texts.constFind(cutKey);
    if (cut != m_texts.constEnd())
        return *cut;
    auto whole = m_texts.find(text);
    if (whole == m_texts.end()) {
        QStaticText laid(text);
        laid.setTextFormat(Qt::PlainText);
        laid.prepare(QTransform(), font);
        whole = m_texts.insert(text, laid);
    }
    if (whole->size().width() <= width)
        return *whole;
    QStaticText elided(QFontMetrics(font).elidedText(text, Qt::ElideRight, width));
    elided.setTextFormat(Qt::PlainText);
    elided.prepare(QTransform(), font);
    return *m_texts.insert(cutKey, elided);
}

} // namespace controls
