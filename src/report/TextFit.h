#pragma once

#include <QSizeF>
#include <QString>

namespace report
{

// How a text is drawn in a cell whose size is fixed.
struct FittedText {
    QString text;  // the text itself, or its first words and "…" when even the smallest size
                   // cannot hold it
    double points; // the font size
    bool wrapped;  // broken into lines at its words
};

// The text as it fits `room` (the cell's inside, report units): at the largest size from
// `points` down to the smallest readable, on one line when it fits so, else broken at its words
// (a cell that wraps by design always may). An amount never wraps and shrinks as far as it takes
// to show every digit: a hidden digit is a wrong document.
FittedText fitText(const QString &family, double points, bool bold, const QString &text,
                   const QSizeF &room, bool wraps);

// The size below which a text is cut rather than made smaller.
constexpr double SmallestReadable = 6; // points

} // namespace report
