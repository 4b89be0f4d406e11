#pragma once

#include <QColor>
#include <QImage>
#include <QPicture>
#include <QRectF>
#include <QString>
#include <QVector>

#include <memory>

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
    // a vector picture, stretched to the rectangle unless keepAspect; held by pointer because
    // even an empty QPicture costs an allocation of its own for every item of every page
    std::shared_ptr<const QPicture> drawing;
    bool keepAspect = false;
};

using PreparedPage = QVector<DrawItem>;

} // namespace report
