#pragma once

#include "DbEdit.h"

class QCalendarWidget;

namespace controls
{

// A date field with a drop-down calendar (the button at its right, or Alt+Down).
class DbDateEdit : public DbEdit
{
    Q_OBJECT
public:
    DbDateEdit(dataset::Dataset *dataset, const QString &column, QWidget *parent = nullptr);

    void showCalendar();
    QCalendarWidget *calendar() const { return m_calendar; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QCalendarWidget *m_calendar = nullptr;
};

} // namespace controls
