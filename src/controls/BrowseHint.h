#pragma once

#include <QString>

class QKeyEvent;
class QWidget;

namespace dataset
{
class Dataset;
}

namespace controls
{

class FieldLink;

// One rule for every field: a letter typed into a field of a row that is only browsed is not
// lost without a sign. The program beeps and the hint line says how to edit the row.
class BrowseHint
{
public:
    static const QString Text; // "F2 per modificare"

    // True when `event` is such a letter for `field` (then told, and to be dropped).
    static bool tell(QWidget *field, const FieldLink &link, const QKeyEvent &event);
    // The same for a field that writes into the current row of `rows` (a look-up's source).
    static bool tell(QWidget *field, const dataset::Dataset *rows, const QKeyEvent &event);
};

} // namespace controls
