#pragma once

#include <QColor>
#include <QImage>
#include <QPicture>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>

class QIODevice;
class QPagedPaintDevice;
class QPainter;

namespace report
{

// One thing drawn on a prepared page, in report units of 1/96 inch.
struct DrawItem {
    QRectF rect;
    QString text;
    QString fontFamily;
    double fontSize = 10; // points
    bool bold = false;
    int alignment = 0; // Qt::Alignment
    bool wordWrap = false;
    QColor fill;
    bool frame = false;
    int rotation = 0;
    QImage picture;
    QPicture drawing; // a vector picture, stretched to the rectangle unless keepAspect
    bool keepAspect = false;
};

using PreparedPage = QVector<DrawItem>;

// The pages of a report ready to show, print, export or save.
class PreparedReport
{
public:
    QSizeF pageSize; // report units
    bool landscape = false;
    QString title;
    QVector<PreparedPage> pages;

    int pageCount() const { return pages.size(); }
    // Paints one page on a device of any resolution.
    void paint(QPainter &painter, int page, double unitsToDevice) const;
    // Every page to a PDF file with its fonts embedded.
    // False when the file could not be written whole; the target is then left as it was.
    bool writePdf(const QString &path) const;
    bool writePdf(QIODevice &device) const;
    // Every page on a printer or other paged device, already set up.
    void print(QPagedPaintDevice &device) const;
    // The texts of a page, in drawing order (for searching and tests).
    QStringList texts(int page) const;
    // Pages (from 0) whose texts contain `needle`, ignoring case.
    QVector<int> find(const QString &needle) const;

    // The program's own saved-report form.
    bool save(QIODevice &device) const;
    bool load(QIODevice &device);
};

} // namespace report
