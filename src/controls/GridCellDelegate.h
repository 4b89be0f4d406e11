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

    // The current row and the ordering column in this font; the grid's own font otherwise.
    void setEmphasisFont(const QFont &font) { m_emphasis = font; m_hasEmphasis = true; }
    // A frame round the current cell, for grids whose cells are edited.
    void setMarksCurrentCell(bool on) { m_marksCurrentCell = on; }
    // Draws the line between columns itself (for a view without its grid).
    void setColumnLines(bool on) { m_columnLines = on; }

    // Room left between the cell's edges and its text.
    static constexpr int TextMargin = 3;
    // Laid-out texts kept; past this the store starts again empty.
    static constexpr int TextsKept = 4000;

private:
    const QStaticText &laidOut(const QString &text, const QFont &font, int width) const;

    struct Texts {
        QFont font;
        QHash<QString, QStaticText> laidOut;
    };
    mutable QVector<Texts> m_texts; // one store a font
    QFont m_emphasis;
    bool m_hasEmphasis = false;
    bool m_marksCurrentCell = false;
    bool m_columnLines = false;
};

} // namespace controls
