#include "PreparedReport.h"

#include <QDataStream>
#include <QHash>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace report
{

namespace
{
constexpr quint32 Magic = 0x434e5652; // "CNVR"
// 2 adds the vector pictures; files of version 1 are still read.
constexpr quint16 FormatVersion = 2;

QDataStream &operator<<(QDataStream &out, const DrawItem &i)
{
    return out << i.rect << i.text << i.fontFamily << i.fontSize << i.bold << qint32(i.alignment)
               << i.wordWrap << i.fill << i.frame << qint32(i.rotation) << i.picture << i.keepAspect
               << (i.drawing ? *i.drawing : QPicture());
}

void read(QDataStream &in, DrawItem &i, quint16 version)
{
    qint32 alignment = 0, rotation = 0;
    in >> i.rect >> i.text >> i.fontFamily >> i.fontSize >> i.bold >> alignment >> i.wordWrap >>
        i.fill >> i.frame >> rotation >> i.picture >> i.keepAspect;
    if (version >= 2) {
        QPicture drawing;
        in >> drawing;
        if (!drawing.isNull())
            i.drawing = std::make_shared<const QPicture>(drawing);
    }
    i.alignment = alignment;
    i.rotation = rotation;
}

QRectF fitted(const QRectF &box, const QSizeF &size, bool keepAspect)
{
    if (!keepAspect || size.isEmpty())
        return box;
    const QSizeF scaled = size.scaled(box.size(), Qt::KeepAspectRatio);
    return QRectF(box.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
}

void drawVector(QPainter &p, const DrawItem &item)
{
    const QRectF source = item.drawing->boundingRect();
    if (source.isEmpty())
        return;
    const QRectF target = fitted(item.rect, source.size(), item.keepAspect);
    p.save();
    p.translate(target.topLeft());
    p.scale(target.width() / source.width(), target.height() / source.height());
    p.translate(-source.topLeft());
    p.drawPicture(0, 0, *item.drawing);
    p.restore();
}

void drawText(QPainter &p, const DrawItem &item, const QRectF &rect)
{
    int flags = item.alignment;
    const QRectF inner = rect.adjusted(2, 1, -2, -1);
    if (item.wordWrap)
        flags |= Qt::TextWordWrap;
    p.drawText(inner, flags, item.text);
}

} // namespace

void PreparedReport::paint(QPainter &p, int page, double unitsToDevice) const
{
    if (!pages.contains(page))
        return;
    const PreparedPage items = pages.at(page);
    p.save();
    p.scale(unitsToDevice, unitsToDevice);
    const double dpi = p.device() ? p.device()->logicalDpiY() : 96.0;

    // Fills and pictures under everything, then the texts with one pen, then every frame in one
    // call: the PDF engine pays for each change of pen.
    for (const DrawItem &item : items) {
        if (item.fill.isValid())
            p.fillRect(item.rect, item.fill);
        if (!item.picture.isNull())
            p.drawImage(fitted(item.rect, item.picture.size(), item.keepAspect), item.picture);
        if (item.drawing)
            drawVector(p, item);
    }

    QHash<QString, QFont> fonts; // building a font for every cell costs more than drawing it
    p.setPen(Qt::black);
    for (const DrawItem &item : items) {
        if (item.text.isEmpty())
            continue;
        const QString key =
            item.fontFamily + QString::number(item.fontSize) + (item.bold ? 'b' : 'r');
        auto font = fonts.find(key);
        if (font == fonts.end()) {
            QFont f(item.fontFamily);
            // points of the layout stay points of the page whatever the device's resolution
            f.setPointSizeF(item.fontSize * 96.0 / dpi);
            f.setBold(item.bold);
            font = fonts.insert(key, f);
        }
        if (p.font() != *font)
            p.setFont(*font);
        if (item.rotation == 90) {
            p.save();
            p.translate(item.rect.bottomLeft());
            p.rotate(-90);
            drawText(p, item, QRectF(0, 0, item.rect.height(), item.rect.width()));
            p.restore();
        } else {
            drawText(p, item, item.rect);
        }
    }

    QVector<QRectF> frames;
    for (const DrawItem &item : items)
        if (item.frame)
            frames.append(item.rect);
    if (!frames.isEmpty()) {
        // one report unit wide on any device; a cosmetic pen is also far cheaper for the PDF
        // engine
        QPen framePen(Qt::black, qMax(1.0, unitsToDevice));
        framePen.setCosmetic(true);
        p.setPen(framePen);
        p.setBrush(Qt::NoBrush);
        p.drawRects(frames.constData(), int(frames.size()));
    }
    p.restore();
}

bool PreparedReport::writePdf(const QString &path) const
{
    // written beside the target and put in its place only when complete: a failed write (a full
    // disk) leaves neither a half file nor a damaged earlier one
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!writePdf(file))
        return false;
    return file.commit();
}

bool PreparedReport::writePdf(QIODevice &device) const
{
    QPdfWriter writer(&device);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Carnovelta - Gestione Ordini"));
    writer.setResolution(96);
    writer.setPageSize(QPageSize(QSizeF(pageSize.width(), pageSize.height()) * 25.4 / 96.0,
                                 QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        paint(painter, i, 1.0);
    }
    return painter.end();
}

void PreparedReport::print(QPagedPaintDevice &device) const
{
    QPainter painter(&device);
    const double scale = device.logicalDpiX() / 96.0;
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0)
            device.newPage();
        paint(painter, i, scale);
    }
}

QStringList PreparedReport::texts(int page) const
{
    QStringList result;
    if (page >= 0 && page < pages.size())
        for (const DrawItem &item : pages.at(page))
            if (!item.text.isEmpty())
                result.append(item.text);
    return result;
}

QVector<int> PreparedReport::find(const QString &needle) const
{
    QVector<int> found;
    for (int i = 0; i < pages.size(); ++i)
        for (const QString &t : texts(i))
            if (t.contains(needle, Qt::CaseInsensitive)) {
                found.append(i);
                break;
            }
    return found;
}

bool PreparedReport::save(QIODevice &device) const
{
    QDataStream out(&device);
    out.setVersion(QDataStream::Qt_6_4);
    out << Magic << FormatVersion << pageSize << landscape << title << qint32(pages.size());
    for (int p = 0; p < pages.size(); ++p) {
        const PreparedPage page = pages.at(p);
        out << qint32(page.size());
        for (const DrawItem &item : page)
            out << item;
    }
    return out.status() == QDataStream::Ok;
}

bool PreparedReport::load(QIODevice &device)
{
    QDataStream in(&device);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    quint16 version = 0;
    in >> magic >> version;
    if (magic != Magic || version < 1 || version > FormatVersion)
        return false;
    PreparedReport loaded;
    qint32 count = 0;
    in >> loaded.pageSize >> loaded.landscape >> loaded.title >> count;
    if (count < 0 || count > 1000000)
        return false;
    for (int p = 0; p < count && in.status() == QDataStream::Ok; ++p) {
        qint32 items = 0;
        in >> items;
        if (items < 0 || items > 10000000)
            return false;
        PreparedPage page;
        for (int i = 0; i < items && in.status() == QDataStream::Ok; ++i) {
            DrawItem item;
            read(in, item, version);
            page.append(item);
        }
        loaded.pages.append(page);
    }
    if (in.status() != QDataStream::Ok)
        return false;
    *this = loaded;
    return true;
}

} // namespace report
