/*
 * Adds a calendar button and Alt+Down to a line edit. It never writes into the field: the chosen
 * day goes out by signal and the owner decides what to do with it.
 */
#include "CalendarPopup.h"

#include "DateText.h"

#include <QAction>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>

namespace controls
{

CalendarPopup::CalendarPopup(QLineEdit *field) : QObject(field), m_field(field)
{
    QAction *button = field->addAction(field->style()->standardIcon(QStyle::SP_ArrowDown),
                                       QLineEdit::TrailingPosition);
    button->setToolTip(QStringLiteral("Calendario"));
    connect(button, &QAction::triggered, this, &CalendarPopup::open);
    field->installEventFilter(this);

    m_calendar = new QCalendarWidget(field);
    // The popup flag makes the calendar a window of its own, though the field still owns it.
    m_calendar->setWindowFlags(Qt::Popup);
    m_calendar->setLocale(QLocale(QLocale::Italian, QLocale::Italy));
    connect(m_calendar, &QCalendarWidget::activated, this, [this](const QDate &date) {
        // Hidden first, so that it is out of the way if a receiver opens a message.
        m_calendar->hide();
        emit chosen(date);
    });
}

bool CalendarPopup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier)) {
            open();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void CalendarPopup::open()
{
    // Guards the button, Alt+Down and direct calls alike, since they all come through here.
    if (m_field->isReadOnly())
        return;
    const QDate current = dataset::readDate(m_field->text());
    m_calendar->setSelectedDate(current.isValid() ? current : QDate::currentDate());
    m_calendar->move(m_field->mapToGlobal(QPoint(0, m_field->height())));
    m_calendar->show();
    m_calendar->setFocus();
}

} // namespace controls
