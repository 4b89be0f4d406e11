#pragma once

#include <QDate>
#include <QLineEdit>

class QCalendarWidget;

namespace controls
{

class CalendarPopup;

// A date box of its own, tied to no column: the date is typed whole ("01/01/2026", "010126",
// "1/1/26") or chosen on the drop-down calendar (Alt+Down). Left with a text that is no date, the
// box says so and gives the previous date back.
class DateBox : public QLineEdit
{
    Q_OBJECT
public:
    explicit DateBox(const QDate &date, QWidget *parent = nullptr);

    QDate date() const { return m_date; }
    void setDate(const QDate &date);

    void showCalendar();
    QCalendarWidget *calendar() const;

signals:
    void dateChanged(const QDate &date);

private:
    void takeTypedText();

    QDate m_date;
    CalendarPopup *m_popup = nullptr;
};

} // namespace controls
