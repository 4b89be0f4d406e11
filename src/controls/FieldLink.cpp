#include "FieldLink.h"

#include "PageNotShown.h"
#include "StateColours.h"

#include <QEvent>
#include <QWidget>

namespace controls
{

FieldLink::FieldLink(QWidget *widget, dataset::Dataset *dataset, const QString &column, Show show,
                     SetEditable setEditable)
    : QObject(widget), m_widget(widget), m_dataset(dataset), m_column(column.toUpper()),
      m_show(std::move(show)), m_setEditable(std::move(setEditable))
{
    connect(dataset, &dataset::Dataset::afterScroll, this, &FieldLink::refresh);
    connect(dataset, &dataset::Dataset::stateChanged, this, &FieldLink::refresh);
    connect(dataset, &dataset::Dataset::reset, this, &FieldLink::refresh);
    connect(dataset, &dataset::Dataset::rowChanged, this, &FieldLink::refresh);
    connect(dataset, &dataset::Dataset::fieldChanged, this, [this](const QString &changed) {
        if (changed == m_column && !m_writing)
            refresh();
    });
    widget->installEventFilter(this);
    refresh();
}

const dataset::Column *FieldLink::columnInfo() const
{
    const int index = m_dataset ? m_dataset->columnIndex(m_column) : -1;
    return index >= 0 ? &m_dataset->column(index) : nullptr;
}

bool FieldLink::isEditable() const
{
    const dataset::Column *c = columnInfo();
    if (!c)
        return false;
    switch (m_dataset->state()) {
    case dataset::State::Edit:
    case dataset::State::Insert:
        return !c->readOnly;
    case dataset::State::Search:
        return c->isOwn();
    default:
        return false;
    }
}

void FieldLink::setColourExempt(bool exempt)
{
    m_colourExempt = exempt;
    refresh();
}

void FieldLink::setColourOnlyInSearch(bool on)
{
    m_colourOnlyInSearch = on;
    refresh();
}

void FieldLink::write(const db::Value &value)
{
    if (!isEditable())
        return;
    m_writing = true;
    m_dataset->setValue(m_column, value);
    m_writing = false;
}

void FieldLink::refresh()
{
    if (!m_dataset)
        return;
    m_waiting = m_dataset->state() == dataset::State::Browse && onPageNotShown(m_widget);
    if (!m_waiting)
        m_show(m_dataset->value(m_column));
    m_setEditable(isEditable());
    const dataset::State state = m_dataset->state();
    if (m_colourOnlyInSearch)
        applyStateColour(m_widget, state == dataset::State::Search ? state : dataset::State::Browse);
    else if (!m_colourExempt)
        applyStateColour(m_widget, state);
}

bool FieldLink::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_widget && event->type() == QEvent::Show && m_waiting)
        refresh();
    return QObject::eventFilter(watched, event);
}

} // namespace controls
