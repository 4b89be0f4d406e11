#include "DbDateEdit.h"

#include "FieldLink.h"

#include <QAction>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QStyle>

namespace controls
{

DbDateEdit::DbDateEdit(dataset::Dataset *dataset, const QString &column, QWidget *parent)
    : DbEdit(dataset, column, parent)
{
    setPlaceholderText(QStringLiteral("gg/mm/aaaa"));
    QAction *open =
        addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    open->setToolTip(QStringLiteral("Calendario"));
    connect(open, &QAction::triggered, this, &DbDateEdit::showCalendar);

    m_calendar = new QCalendarWidget(this);
    m_calendar->setWindowFlags(Qt::Popup);
    m_calendar->setLocale(QLocale(QLocale::Italian, QLocale::Italy));
    connect(m_calendar, &QCalendarWidget::activated, this, [this](const QDate &date) {
        m_calendar->hide();
        if (isReadOnly())
            return;
        const QString text = date.toString(QStringLiteral("dd/MM/yyyy"));
        setText(text);
        emit textEdited(text);
    });
}

void DbDateEdit::showCalendar()
{
    if (isReadOnly())
        return;
    const QDate current = QDate::fromString(text().trimmed(), QStringLiteral("d/M/yyyy"));
    m_calendar->setSelectedDate(current.isValid() ? current : QDate::currentDate());
    m_calendar->move(mapToGlobal(QPoint(0, height())));
    m_calendar->show();
    m_calendar->setFocus();
}

void DbDateEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) {
        showCalendar();
        return;
    }
    DbEdit::keyPressEvent(event);
}

} // namespace controls
