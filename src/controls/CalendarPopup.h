#pragma once

#include <QDate>
#include <QObject>

class QCalendarWidget;
class QLineEdit;

namespace controls
{

// The drop-down calendar of a date field: a button at the field's right, or Alt+Down in the
// field, opens it on the field's date; a day chosen in it is reported with `chosen`.
class CalendarPopup : public QObject
{
    Q_OBJECT
public:
    explicit CalendarPopup(QLineEdit *field);

    // Opens the calendar on the date the field's text stands for, today when it stands for none.
    void open();
    QCalendarWidget *calendar() const { return m_calendar; }

signals:
    void chosen(const QDate &date);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_field;
    QCalendarWidget *m_calendar;
};

} // namespace controls
