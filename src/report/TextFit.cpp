#include "TextFit.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <QVector>
#include <cmath>

namespace report
{

namespace
{

// Font sizes are tried in quarters of a point: enough to fill a cell, few enough to cache.
constexpr double Step = 0.25;

// Metrics on a 96-dpi page, where report units are pixels, without hinting: glyphs as the PDF
// and the printer draw them, not as a screen rounds them.
const QFontMetricsF &metrics(const QString &family, double points, bool bold)
{
    static const QImage page = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        i.setDotsPerMeterX(qRound(96 / 0.0254));
        i.setDotsPerMeterY(qRound(96 / 0.0254));
        return i;
    }();
    static QHash<QString, QFontMetricsF> known;
    const QString key = family + QLatin1Char('|') + QString::number(qRound(points / Step)) +
                        (bold ? QLatin1Char('b') : QLatin1Char('r'));
    auto found = known.constFind(key);
    if (found == known.constEnd()) {
        QFont font(family);
        font.setPointSizeF(points);
        font.setBold(bold);
        font.setHintingPreference(QFont::PreferNoHinting);
        found = known.insert(key, QFontMetricsF(font, &page));
    }
    return *found;
}

// An amount, a rate or a short count, each line of it: "1.234,50", "€ 12,00", "-3", "22%",
// "0,333". A long run of digits (a telephone number, a bar code) is a text like any other.
bool isAmount(const QString &text)
{
    static const QRegularExpression amount(QStringLiteral(
        "^[-+]?\\s*(€\\s*)?[-+]?([0-9]{1,3}(\\.[0-9]{3})+|[0-9]{1,7})(,[0-9]+)?\\s*%?$"));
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

// With a margin for what measuring and drawing may round differently.
bool fits(const QSizeF &size, const QSizeF &room)
{
    return size.width() <= room.width() * 0.98 && size.height() <= room.height() + 0.01;
}

// At the smallest size, as many of the first words as fit, with the mark that some are missing.
QString cut(const QFontMetricsF &m, const QString &text, const QSizeF &room)
{
    const QString mark = QStringLiteral("…");
    QVector<int> ends; // where each word ends
    for (int i = 1; i < text.size(); ++i)
        if (text[i].isSpace() && !text[i - 1].isSpace())
            ends.append(i);
    int low = 0, high = int(ends.size()) - 1, best = -1;
    while (low <= high) { // the longest beginning that fits
        const int middle = (low + high) / 2;
        if (fits(needed(m, text.left(ends[middle]) + mark, room.width(), true), room)) {
            best = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    if (best >= 0)
        return text.left(ends[best]) + mark;
    const QString first = text.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    return m.elidedText(first.section(QLatin1Char('\n'), 0, 0), Qt::ElideRight,
                        room.width() * 0.98);
}

} // namespace

namespace
{

FittedText fitUncached(const QString &family, double points, bool bold, const QString &whole,
                       const QSizeF &room, bool wraps)
{
    // empty lines at the end print nothing: they take no room
    QString text = whole;
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    const QFontMetricsF &designed = metrics(family, points, bold);
    const QSizeF oneLine = needed(designed, text, room.width(), false);
    if (fits(oneLine, room))
        return {whole, points, wraps};
    if (isAmount(text)) {
        const double scale =
            qMin(room.width() * 0.98 / oneLine.width(), room.height() / oneLine.height());
        return {whole, points * qMin(1.0, scale) * 0.97, false};
    }
    // the largest size, in quarters of a point down to the smallest readable, at which the text
    // fits on its lines or broken at its words; each smaller size fits if a larger one does. On
    // its lines a text is as wide as its size: measured once.
    const double smallest = qMin(points, SmallestReadable);
    const int steps = int((points - smallest) / Step + 0.5);
    auto size = [&](int step) { return points - step * Step; };
    const double scale =
        qMin(room.width() * 0.98 / oneLine.width(), room.height() / oneLine.height());
    int low = 0, high = steps, found = -1;
    bool wrapped = false;
    if (points * scale >= smallest) { // fits on its lines from this size down
        found = qBound(0, int(std::ceil((points - points * scale) / Step - 1e-9)), steps);
        high = found - 1;
    }
    while (low <= high) { // a larger size broken at its words
        const int middle = (low + high) / 2;
        if (fits(needed(metrics(family, size(middle), bold), text, room.width(), true), room)) {
            found = middle;
            wrapped = true;
            high = middle - 1;
        } else {
            low = middle + 1;
        }
    }
    if (found >= 0)
        return {whole, size(found), wrapped};
    return {cut(metrics(family, smallest, bold), text, room), smallest, true};
}

} // namespace

FittedText fitText(const QString &family, double points, bool bold, const QString &whole,
                   const QSizeF &room, bool wraps)
{
    // a text far shorter than its cell needs no measuring
    const double pixels = points * 96.0 / 72.0;
    if (room.width() <= 0 || room.height() <= 0 ||
        (!whole.contains(QLatin1Char('\n')) && whole.size() * pixels <= room.width() * 0.9 &&
         pixels * 1.3 <= room.height()))
        return {whole, points, wraps};
    // a list repeats its texts (a supplier's name, a municipality): each is fitted once (pages
    // are laid out on the user-interface thread only)
    static QHash<QString, FittedText> fitted;
    const QString key = whole + QChar(0x1F) + family + QChar(0x1F) + QString::number(points) +
                        QChar(0x1F) + QString::number(room.width()) + QChar(0x1F) +
                        QString::number(room.height()) + QChar(bold ? 'b' : 'r') +
                        QChar(wraps ? 'w' : 'n');
    if (const auto known = fitted.constFind(key); known != fitted.constEnd())
        return *known;
    if (fitted.size() > 4096)
        fitted.clear();
    return *fitted.insert(key, fitUncached(family, points, bold, whole, room, wraps));
}

} // namespace report
