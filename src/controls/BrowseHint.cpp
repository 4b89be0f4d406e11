/*
 * Answers a letter typed into a row that is only being browsed with a beep and a hint, and tells
 * the caller to drop the key.
 */
#include "BrowseHint.h"

#include "Dataset.h"
#include "FieldLink.h"
#include "MessageService.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStatusTipEvent>
#include <QWidget>

namespace controls
{

const QString BrowseHint::Text = QStringLiteral("F2 per modificare");

bool BrowseHint::tell(QWidget *field, const FieldLink &link, const QKeyEvent &event)
{
    // only where an edit could write: not in a read-only column
    const dataset::Column *c = link.columnInfo();
    return c && !c->readOnly && tell(field, link.dataset(), event);
}

bool BrowseHint::tell(QWidget *field, const dataset::Dataset *rows, const QKeyEvent &event)
{
    const QString typed = event.text();
    // Backspace, Enter and shortcuts with Ctrl or Alt are not typing, so they go on to the field.
    if (typed.size() != 1 || !typed[0].isPrint() ||
        (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    if (!rows || rows->state() != dataset::State::Browse || rows->isReadOnly() ||
        rows->currentRow() < 0)
        return false;
    services::MessageService::current().beep();
    // Sent through the field, the tip climbs its parents until a window shows it.
    QStatusTipEvent hint(Text);
    QApplication::sendEvent(field, &hint);
    return true;
}

} // namespace controls
