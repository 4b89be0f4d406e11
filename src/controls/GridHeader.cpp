#include "GridHeader.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QIcon>
#include <QStyle>

namespace controls
{

GridHeader::GridHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {}

QSize GridHeader::sizeHint() const
{
    QString key = contentKey();
    if (!m_hint.isValid() || key != m_key) {
        m_hint = QHeaderView::sizeHint();
        m_key = std::move(key);
    }
    return m_hint;
}

void GridHeader::changeEvent(QEvent *event)
{
    // a style sheet changed in place keeps the style's address
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) {
        m_hint = QSize();
        m_fontKey.clear();
    }
    QHeaderView::changeEvent(event);
}

// What the size of the titles depends on: the font and style, and each section's text, font,
// icon and size hint as the model gives them.
QString GridHeader::contentKey() const
{
    const QAbstractItemModel *m = model();
    if (m_fontKey.isEmpty())
        m_fontKey = font().key();
    QString key = m_fontKey + QLatin1Char('\x1e') +
                  QString::number(quintptr(style()), 16) + QLatin1Char('\x1e') +
                  QString::number(isSortIndicatorShown());
    if (!m)
        return key;
    const Qt::Orientation o = orientation();
    for (int section = 0; section < count(); ++section) {
        key += QLatin1Char('\x1e');
        if (isSectionHidden(section)) {
            key += QLatin1Char('\x1d'); // not the same as a title left empty
            continue;
        }
        key += m->headerData(section, o, Qt::DisplayRole).toString();
        const QVariant font = m->headerData(section, o, Qt::FontRole);
        if (font.isValid())
            key += QLatin1Char('\x1f') + font.value<QFont>().key();
        const QVariant icon = m->headerData(section, o, Qt::DecorationRole);
        if (icon.isValid())
            key += QLatin1Char('\x1f') + QString::number(icon.value<QIcon>().cacheKey()) +
                   QLatin1Char('/') + QString::number(icon.value<QPixmap>().cacheKey());
        const QVariant hint = m->headerData(section, o, Qt::SizeHintRole);
        if (hint.isValid()) {
            const QSize size = hint.toSize();
            key += QStringLiteral("\x1f%1x%2").arg(size.width()).arg(size.height());
        }
    }
    return key;
}

} // namespace controls
