#pragma once

#include "NumberFormat.h"

#include <QColor>
#include <QImage>
#include <QPicture>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

namespace report
{

// One object of a band. Positions and sizes in report units of 1/96 inch, from the page's
// top-left corner as in the designer; the band's own top is subtracted when it prints.
struct ReportObject {
    enum class Type { Memo, Picture };
    QString name;
    Type type = Type::Memo;
    double x = 0, y = 0, width = 0, height = 0;
    bool frame = false;
    QColor fill; // invalid: no fill
    QString fontFamily = QStringLiteral("Arial");
    double fontSize = 10; // points
    bool bold = false;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool justify = false;
    bool wordWrap = false;
    bool grow = false; // grows downwards with its text
    int rotation = 0;  // 90: text runs upwards
    NumberFormat format;
    QStringList lines;    // texts with bracketed expressions
    bool literal = false; // printed as written, brackets included
    bool visible = true;
    // pictures
    QImage picture;
    std::shared_ptr<const QPicture> drawing; // vector pictures (charts) print as vectors
    bool keepAspect = false;
};

struct Band {
    enum class Kind {
        Title,
        PageHeader,
        MasterHeader,
        MasterData,
        MasterFooter,
        PageFooter,
        Summary
    };
    QString name;
    Kind kind = Kind::MasterData;
    double top = 0;
    double height = 0;
    QString dataset;             // for master data
    QString rowsPerPageVariable; // a master data band may break the page after so many rows
    QVector<ReportObject> objects;
};

struct Layout {
    QString name;
    QString title;
    double paperWidthMm = 210, paperHeightMm = 297;
    bool landscape = false;
    double marginLeft = 36, marginTop = 36, marginRight = 36, marginBottom = 36;
    QVector<Band> bands;

    // Paper size in report units for the orientation chosen.
    QSizeF pageSize() const;
    Band *band(const QString &name);
    // Rows of the master data band one page holds between its top bands (title, page and master
    // header) and its page footer; 0 without such a band.
    int masterRowsPerPage() const;
    ReportObject *object(const QString &name);

    // Reads a layout file; on failure returns false and says why in `error`.
    static bool fromJson(const QByteArray &json, Layout *layout, QString *error);
};

} // namespace report
