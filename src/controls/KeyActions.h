#pragma once

#include <QObject>

class QAction;
class QWidget;

namespace dataset
{
class Dataset;
}

namespace controls
{

// The function keys of an archive window bound to a dataset: F2 edit, F3 insert, F4 delete,
// F5 post, F6 cancel and, where the window searches, F8 search. A modifier (Shift for order
// lines) gives a second set on another dataset.
class KeyActions : public QObject
{
    Q_OBJECT
public:
    KeyActions(QWidget *window, dataset::Dataset *dataset, bool withSearch,
               Qt::KeyboardModifiers modifier = Qt::NoModifier);

    QAction *edit;
    QAction *insert;
    QAction *remove;
    QAction *post;
    QAction *cancel;
    QAction *search = nullptr;
};

} // namespace controls
