/*
 * Adds the calendar to a column's text field and passes a chosen day on as if it had been typed.
 */
#include "DbDateEdit.h"

#include "CalendarPopup.h"
#include "DateText.h"


namespace controls
{

DbDateEdit::DbDateEdit(dataset::Dataset *dataset, const QString &column, QWidget *parent)
    : DbEdit(dataset, column, parent)
{
    setPlaceholderText(QStringLiteral("gg/mm/aaaa"));
    m_popup = new CalendarPopup(this);
    connect(m_popup, &CalendarPopup::chosen, this, [this](const QDate &date) {
        if (isReadOnly())
            return;
        const QString text = dataset::dateText(date);
        setText(text);
        // setText does not emit textEdited, and without that signal DbEdit::userEdited would not
        // write the date to the column.
        emit textEdited(text);
    });
}

void DbDateEdit::showCalendar()
{
    m_popup->open();
}

QCalendarWidget *DbDateEdit::calendar() const
{
    return m_popup->calendar();
}

} // namespace controls
