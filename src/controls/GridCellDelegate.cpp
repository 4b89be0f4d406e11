/*
 * Paints a cell in layers: background, column line, focus frame, then text. paint() picks the font
 * and asks laidOut() for a prepared text, which comes from a store per font and is shaped only
 * when it is not there yet. The stores are mutable because painting is const, and they are emptied
 * when full rather than trimmed.
 */
#include "GridCellDelegate.h"

#include "DatasetModel.h"

#include <QPainter>
#include <algorithm>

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

    if (m_columnLines) {
        painter->save();
        painter->setPen(option.palette.color(group, QPalette::Mid));
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }

    if (m_marksCurrentCell && (option.state & QStyle::State_HasFocus)) {
        painter->save();
        painter->setPen(QPen(option.palette.color(group, QPalette::Text), 1, Qt::DotLine));
        // With a one-pixel pen drawRect reaches one pixel past the rectangle's width and height,
        // hence 2 off the right and bottom: in a cell 100 wide the frame runs from pixel 1 to 98.
        painter->drawRect(option.rect.adjusted(1, 1, -2, -2));
        painter->restore();
    }

    const QString text = index.data(Qt::DisplayRole).toString();
    const QRect room = option.rect.adjusted(TextMargin, 0, -TextMargin, 0);
    if (text.isEmpty() || room.width() <= 0)
        return;
    QFont font = option.font;
    if (m_hasEmphasis) {
        const auto *model = qobject_cast<const dataset::DatasetModel *>(index.model());
        // With a model of another class the ordering column is unknown, and only selected cells
        // get the emphasis.
        if (selected || (model && model->isOrderingColumn(index.column())))
            font = m_emphasis;
    }
    const QStaticText &shown = laidOut(text, font, room.width());
    const QSizeF size = shown.size();
    const QVariant alignment = index.data(Qt::TextAlignmentRole);
    const Qt::Alignment align = alignment.isValid() ? Qt::Alignment(alignment.toInt())
                                                    : Qt::Alignment(Qt::AlignLeft);
    qreal x = room.left();
    // QRect::right() is the last pixel inside, hence the 1: with room from 3 and 94 wide, right()
    // is 96 and a text 40 wide starts at 57.
    if (align & Qt::AlignRight)
        x = room.right() + 1 - size.width();
    else if (align & Qt::AlignHCenter)
        x = room.left() + (room.width() - size.width()) / 2;
    const qreal y = room.top() + (room.height() - size.height()) / 2;

    painter->save();
    painter->setClipRect(room, Qt::IntersectClip);
    painter->setFont(font);
    painter->setPen(
        option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawStaticText(QPointF(x, y), shown);
    painter->restore();
}

// The reference points into the store and holds only until the next call, which may insert or
// clear.
const QStaticText &GridCellDelegate::laidOut(const QString &text, const QFont &font,
                                             int width) const
{
    auto store = std::find_if(m_texts.begin(), m_texts.end(),
                              [&](const Texts &t) { return t.font == font; });
    if (store == m_texts.end()) {
        if (m_texts.size() >= 4)
            m_texts.clear();
        m_texts.append({font, {}});
        store = m_texts.end() - 1;
    }
    QHash<QString, QStaticText> &texts = store->laidOut;
    // Cleared before the look-ups, so no iterator below is lost to it. A call can add two entries,
    // the whole text and the cut one.
    if (texts.size() >= TextsKept)
        texts.clear();
    // a text cut to fit is kept under its own key, one per width it was cut for
    const QString cutKey = QString::number(width) + QChar(0) + text;
    auto cut = texts.constFind(cutKey);
    if (cut != texts.constEnd())
        return *cut;
    auto whole = texts.find(text);
    if (whole == texts.end()) {
        QStaticText laid(text);
        // Otherwise a value that looks like markup would be drawn as rich text.
        laid.setTextFormat(Qt::PlainText);
        laid.prepare(QTransform(), font);
        whole = texts.insert(text, laid);
    }
    // The whole text serves every width it fits: one 80 wide is shared by columns of 90 and 100,
    // while a column of 50 gets its own cut entry.
    if (whole->size().width() <= width)
        return *whole;
    QStaticText elided(QFontMetrics(font).elidedText(text, Qt::ElideRight, width));
    elided.setTextFormat(Qt::PlainText);
    elided.prepare(QTransform(), font);
    return *texts.insert(cutKey, elided);
}

} // namespace controls
