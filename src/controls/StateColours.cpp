/*
 * Turns a dataset's state into a background colour and puts it on a widget through the palette and
 * the auto-fill flag. applyStateColour asks stateColour for the colour, falls back to the
 * application's standard colours for that widget when there is none, and writes to the widget only
 * when something would change.
 */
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
    const QColor colour = stateColour(state);
    QColor base = colour;
    QColor button = colour;
    if (!colour.isValid()) {
        const QPalette standard = QApplication::palette(widget);
        base = standard.color(QPalette::Base);
        button = standard.color(QPalette::Button);
    }
    // every field follows every change of its dataset: most leave the colours as they are
    const QPalette &current = widget->palette();
    // The three colour groups are compared because setColor without a group, below, writes all
    // three. The fill flag counts too: it is on exactly while a state colour is shown.
    bool same = widget->autoFillBackground() == colour.isValid();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        same = same && current.color(group, QPalette::Base) == base &&
               current.color(group, QPalette::Button) == button;
    if (same)
        return;
    QPalette palette = current;
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Button, button);
    widget->setPalette(palette);
    widget->setAutoFillBackground(colour.isValid());
}

} // namespace controls
