/*
 * A FieldLink carries the column's value into the editor and the user's typing back to the
 * dataset. Either way the editor emits textChanged, so m_showing marks the text set by the link
 * and keeps it from being written back as if typed.
 */
#include "DbMemo.h"

#include "BrowseHint.h"
#include "FieldLink.h"

#include <QFocusEvent>

namespace controls
{

DbMemo::DbMemo(dataset::Dataset *dataset, const QString &column, QWidget *parent)
    : QPlainTextEdit(parent)
{
    setObjectName(column);
    setTabChangesFocus(true);
    m_link = new FieldLink(
        this, dataset, column,
        [this](const db::Value &v) {
            const QString text = v.toString();
            // Setting the text again would send the cursor to the start and empty the undo
            // history, so equal text is left alone.
            if (text == toPlainText())
                return;
            m_showing = true;
            setPlainText(text);
            m_showing = false;
        },
        [this](bool editable) { setReadOnly(!editable); });
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_showing)
            m_link->write(db::Value(toPlainText()));
    });
}

void DbMemo::keyPressEvent(QKeyEvent *event)
{
    if (isReadOnly() && BrowseHint::tell(this, *m_link, *event))
        return;
    QPlainTextEdit::keyPressEvent(event);
}

void DbMemo::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    // another window or a menu taking the focus for a while is not leaving the field
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        emit exited();
}

} // namespace controls
