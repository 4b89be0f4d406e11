#pragma once

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

namespace controls
{

// Paints a grid cell as one line of text on a plain background: the selection colours when
// selected, the model's alignment, and an ellipsis when the text does not fit. It skips the
// style's item panel and keeps the laid-out texts it drew, since shaping the same texts again on
// every repaint is most of what a grid's repaint costs; editing stays the styled delegate's.
class GridCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    // Room left between the cell's edges and its text.
    static constexpr int TextMargin = 3;
    // Laid-out texts kept; past this the store starts again empty.
    static constexpr int TextsKept = 4000;

private:
    const QStaticText &laidOut(const QString &text, const QFont &font, int width) const;

    mutable QHash<QString, QStaticText> m_texts;
    mutable QFont m_font;
};

} // namespace controls
