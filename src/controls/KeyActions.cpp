/*
 * Builds one action per function key, adds it to the window and connects it straight to the
 * dataset's command. The actions are children of the window, as is this object, so they end
 * together. Nothing here follows the dataset's state: what a key does in each state is left to the
 * dataset.
 */
#include "KeyActions.h"

#include "Dataset.h"

#include <QAction>
#include <QWidget>

namespace controls
{

namespace
{
QAction *bind(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifier, const QString &caption,
              const QString &hint)
{
    auto *action = new QAction(caption, window);
    action->setShortcut(QKeySequence(QKeyCombination(modifier, key)));
    // The key works only while the focus is in this window widget or a child of it, so several
    // windows can use the same keys side by side.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    action->setToolTip(hint);
    action->setStatusTip(hint);
    window->addAction(action);
    return action;
}
} // namespace

KeyActions::KeyActions(QWidget *window, dataset::Dataset *dataset, bool withSearch,
                       Qt::KeyboardModifiers modifier)
    : QObject(window)
{
    edit = bind(window, Qt::Key_F2, modifier, QStringLiteral("Edita"),
                QStringLiteral("Modifica il record"));
    insert = bind(window, Qt::Key_F3, modifier, QStringLiteral("Nuovo"),
                  QStringLiteral("Inserisce un record"));
    remove = bind(window, Qt::Key_F4, modifier, QStringLiteral("Elimina"),
                  QStringLiteral("Cancella il record"));
    post = bind(window, Qt::Key_F5, modifier, QStringLiteral("Aggiorna"),
                QStringLiteral("Salva le modifiche"));
    cancel = bind(window, Qt::Key_F6, modifier, QStringLiteral("Cancella"),
                  QStringLiteral("Annulla le modifiche"));
    connect(edit, &QAction::triggered, dataset, &dataset::Dataset::edit);
    connect(insert, &QAction::triggered, dataset, &dataset::Dataset::insert);
    connect(remove, &QAction::triggered, dataset, &dataset::Dataset::deleteRow);
    connect(post, &QAction::triggered, dataset, [dataset] { dataset->post(); });
    connect(cancel, &QAction::triggered, dataset, &dataset::Dataset::cancel);
    // Without search the pointer stays null and F8 is not bound, so test `search` before using it.
    if (withSearch) {
        search = bind(window, Qt::Key_F8, modifier, QStringLiteral("Ricerca"),
                      QStringLiteral("Ricerca nell'archivio"));
        connect(search, &QAction::triggered, dataset, &dataset::Dataset::search);
    }
}

} // namespace controls
