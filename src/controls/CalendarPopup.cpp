#include "CalendarPopup.h"

#include "DateText.h"

#include <QAction>
#include <QCalendarWidget>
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

    m_calendar = new QCalendarWidget(field);
    m_calendar->setWindowFlags(Qt::Popup);
    m_calendar->setLocale(QLocale(QLocale::Italian, QLocale::Italy));
    connect(m_calendar, &QCalendarWidget::activated, this, [this](const QDate &date) {
        m_calendar->hide();
        emit chosen(date);
    });
}

void CalendarPopup::open()
{
    if (m_field->isReadOnly())
        return;
    const QDate current = dataset::readDate(m_field->text());
    m_calendar->setSelectedDate(current.isValid() ? current : QDate::currentDate());
    m_calendar->move(m_field->mapToGlobal(QPoint(0, m_field->height())));
    m_calendar->show();
    m_calendar->setFocus();
}

} // namespace controls
