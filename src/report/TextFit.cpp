#include "TextFit.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QRegularExpression>
#include <QStringList>

namespace report
{

namespace
{

// Metrics on a 96-dpi page: report units are its pixels.
QFontMetricsF metrics(const QString &family, double points, bool bold)
{
    static const QImage page = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        i.setDotsPerMeterX(qRound(96 / 0.0254));
        i.setDotsPerMeterY(qRound(96 / 0.0254));
        return i;
    }();
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    return QFontMetricsF(font, &page);
}

bool isAmount(const QString &text)
{
    static const QRegularExpression amount(
        QStringLiteral("^[-+]?\\s*(€\\s*)?[-+]?[0-9][0-9.,]*\\s*%?$"));
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines)
        if (!amount.match(line.trimmed()).hasMatch())
            return false;
    return !lines.isEmpty();
}

// The room a text takes laid out in `width`: on its own lines, or broken at its words.
QSizeF needed(const QFontMetricsF &m, const QString &text, double width, bool wrapped)
{
    const int flags = wrapped ? int(Qt::TextWordWrap) : 0;
    return m.boundingRect(QRectF(0, 0, width, 1e6), flags, text).size();
}

bool fits(const QSizeF &size, const QSizeF &room)
{
    return size.width() <= room.width() + 0.01 && size.height() <= room.height() + 0.01;
}

// At the smallest size, the first words that fit with the mark that some are missing.
QString cut(const QFontMetricsF &m, const QString &text, const QSizeF &room)
{
    const QString mark = QStringLiteral("…");
    QStringList words = text.simplified().split(QLatin1Char(' '));
    while (words.size() > 1) {
        words.removeLast();
        const QString shorter = words.join(QLatin1Char(' ')) + mark;
        if (fits(needed(m, shorter, room.width(), true), room))
            return shorter;
    }
    return m.elidedText(words.value(0), Qt::ElideRight, room.width());
}

} // namespace

FittedText fitText(const QString &family, double points, bool bold, const QString &whole,
                   const QSizeF &room, bool wraps)
{
    // empty lines at the end print nothing: they take no room
    QString text = whole;
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    const bool severalLines = text.contains(QLatin1Char('\n'));
    // a text far shorter than its cell needs no measuring
    const double pixels = points * 96.0 / 72.0;
    if (room.width() <= 0 || room.height() <= 0 ||
        (!severalLines && text.size() * pixels <= room.width() && pixels * 1.3 <= room.height()))
        return {whole, points, wraps};
    const QFontMetricsF designed = metrics(family, points, bold);
    if (fits(needed(designed, text, room.width(), false), room))
        return {whole, points, wraps};
    if (isAmount(text)) {
        const QSizeF size = needed(designed, text, room.width(), false);
        const double scale = qMin(room.width() / size.width(), room.height() / size.height());
        return {whole, points * qMin(1.0, scale) * 0.98, false};
    }
    for (double size = points; size >= SmallestReadable - 0.01; size -= 0.5) {
        const QFontMetricsF m = size == points ? designed : metrics(family, size, bold);
        if (fits(needed(m, text, room.width(), false), room))
            return {whole, size, false};
        if (fits(needed(m, text, room.width(), true), room))
            return {whole, size, true};
    }
    const double smallest = qMin(points, SmallestReadable);
    return {cut(metrics(family, smallest, bold), text, room), smallest, true};
}

} // namespace report
