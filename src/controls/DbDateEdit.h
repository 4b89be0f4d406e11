#pragma once

#include "DbEdit.h"

class QCalendarWidget;

namespace controls
{

class CalendarPopup;

// A date field with a drop-down calendar (the button at its right, or Alt+Down). A date can be
// typed whole, with or without separators ("31/01/2026", "310126").
class DbDateEdit : public DbEdit
{
    Q_OBJECT
public:
    DbDateEdit(dataset::Dataset *dataset, const QString &column, QWidget *parent = nullptr);

    void showCalendar();
    QCalendarWidget *calendar() const;

private:
    CalendarPopup *m_popup = nullptr;
};

} // namespace controls
