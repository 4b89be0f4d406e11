#pragma once

#include "Dataset.h"

#include <QColor>

namespace controls
{

// Background of a data control by the state of its dataset: edit yellow, insert lime, delete
// pending red, search aqua; an invalid colour (the normal window colour) otherwise.
QColor stateColour(dataset::State state);

// Paints the widget's base colour for the state, or gives back its own palette.
void applyStateColour(class QWidget *widget, dataset::State state);

} // namespace controls
