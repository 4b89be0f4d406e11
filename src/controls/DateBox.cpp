#include "DateBox.h"

#include "CalendarPopup.h"
#include "DateText.h"
#include "MessageService.h"

#include <QRegularExpressionValidator>

namespace controls
{

DateBox::DateBox(const QDate &date, QWidget *parent) : QLineEdit(parent), m_date(date)
{
    setPlaceholderText(QStringLiteral("gg/mm/aaaa"));
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9/.\\- ]{0,10}")), this));
    setText(dataset::dateText(date));
    m_popup = new CalendarPopup(this);
    connect(m_popup, &CalendarPopup::chosen, this, &DateBox::setDate);
    connect(this, &QLineEdit::editingFinished, this, &DateBox::takeTypedText);
}

void DateBox::setDate(const QDate &date)
{
    const QString text = dataset::dateText(date);
    if (this->text() != text)
        setText(text);
    if (date == m_date)
        return;
    m_date = date;
    emit dateChanged(date);
}

void DateBox::takeTypedText()
{
    const QString typed = text();
    const QDate date = dataset::readDate(typed);
    if (date.isValid()) {
        setDate(date);
        return;
    }
    // the text goes back before the box is shown: showing it takes the focus away once more
    setText(dataset::dateText(m_date));
    if (typed.trimmed().isEmpty())
        return; // a box emptied by mistake: its date is simply still there
    services::MessageService::current().warning(
        QStringLiteral("\"%1\" non è una data valida: scrivere giorno, mese e anno, per esempio "
                       "31/01/2026.")
            .arg(typed.trimmed()));
}

void DateBox::showCalendar()
{
    m_popup->open();
}

QCalendarWidget *DateBox::calendar() const
{
    return m_popup->calendar();
}

} // namespace controls
