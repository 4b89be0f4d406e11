#include "StateColours.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace controls
{

QColor stateColour(dataset::State state)
{
    switch (state) {
    case dataset::State::Edit:
        return QColor(255, 255, 0);
    case dataset::State::Insert:
        return QColor(0, 255, 0);
    case dataset::State::DeletePending:
        return QColor(255, 0, 0);
    case dataset::State::Search:
        return QColor(0, 255, 255);
    default:
        return QColor();
    }
}

void applyStateColour(QWidget *widget, dataset::State state)
{
    QPalette palette = widget->palette();
    const QColor colour = stateColour(state);
    const QColor base =
        colour.isValid() ? colour : QApplication::palette(widget).color(QPalette::Base);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Button, colour.isValid()
                                           ? colour
                                           : QApplication::palette(widget).color(QPalette::Button));
    widget->setPalette(palette);
    widget->setAutoFillBackground(colour.isValid());
}

} // namespace controls
