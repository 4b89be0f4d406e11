#pragma once

#include "PageList.h"

#include <QSizeF>
#include <QString>

class QIODevice;
class QPagedPaintDevice;
class QPainter;

namespace report
{

// The pages of a report ready to show, print, export or save.
class PreparedReport
{
public:
    QSizeF pageSize; // report units
    bool landscape = false;
    QString title;
    PageList pages;

    int pageCount() const { return pages.size(); }
    // The items of one page (a copy: it outlives the report's own records).
    PreparedPage page(int number) const { return pages.at(number); }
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
