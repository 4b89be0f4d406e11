#include "FieldLink.h"

#include "PageNotShown.h"
#include "ShownAtNextTurn.h"
#include "StateColours.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QWidget>

namespace controls
{

FieldLink::FieldLink(QWidget *widget, dataset::Dataset *dataset, const QString &column, Show show,
                     SetEditable setEditable)
    : QObject(widget), m_widget(widget), m_dataset(dataset), m_column(column.toUpper()),
      m_show(std::move(show)), m_setEditable(std::move(setEditable))
{
    // the rows moved: browsing, the new row waits for the next turn; the row changed (read
    // again after a save, a value set): shown at once
    auto moved = [this] { follow(true); };
    auto changed = [this] { follow(false); };
    connect(dataset, &dataset::Dataset::afterScroll, this, moved);
    connect(dataset, &dataset::Dataset::reset, this, moved);
    connect(dataset, &dataset::Dataset::stateChanged, this, changed);
    connect(dataset, &dataset::Dataset::rowChanged, this, changed);
    connect(dataset, &dataset::Dataset::fieldChanged, this, [this](const QString &column) {
        if (column == m_column && !m_writing)
            follow(false);
    });
    widget->installEventFilter(this);
    // a notes box takes its clicks in its viewport
    if (auto *area = qobject_cast<QAbstractScrollArea *>(widget))
        area->viewport()->installEventFilter(this);
    follow(false);
}

FieldLink::~FieldLink()
{
    ShownAtNextTurn::drop(this);
}

const dataset::Column *FieldLink::columnInfo() const
{
    const int index = m_dataset ? m_dataset->columnIndex(m_column) : -1;
    return index >= 0 ? &m_dataset->column(index) : nullptr;
}

bool FieldLink::isEditable() const
{
    if (!m_dataset)
        return false;
    const dataset::State state = m_dataset->state();
    // browsing, no field is: the column need not be sought at every move
    if (state != dataset::State::Edit && state != dataset::State::Insert &&
        state != dataset::State::Search)
        return false;
    const dataset::Column *c = columnInfo();
    if (!c)
        return false;
    return state == dataset::State::Search ? c->isOwn() : !c->readOnly;
}

void FieldLink::setColourExempt(bool exempt)
{
    m_colourExempt = exempt;
    m_appliedFor.reset();
    follow(false);
}

void FieldLink::setColourOnlyInSearch(bool on)
{
    m_colourOnlyInSearch = on;
    m_appliedFor.reset();
    follow(false);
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
    ShownAtNextTurn::drop(this);
    m_waiting = false;
    showValue();
    applyState();
}

namespace
{
bool hiddenInAWindowShown(const QWidget *widget)
{
    return !widget->isVisible() && widget->window()->isVisible();
}
} // namespace

void FieldLink::follow(bool rowsMoved)
{
    if (!m_dataset)
        return;
    const bool browsing = m_dataset->state() == dataset::State::Browse;
    // a field on a page not shown, or hidden in a window shown, takes its row when shown
    m_waiting = browsing && (onPageNotShown(m_widget) || hiddenInAWindowShown(m_widget));
    // a row just saved or given up is shown at once, not at the next turn
    const bool stillBrowsing =
        browsing && m_appliedFor && m_appliedFor->state == dataset::State::Browse;
    if (rowsMoved && stillBrowsing && !m_waiting && m_widget->isVisible()) {
        ShownAtNextTurn::putOff(this, [this] {
            // rows half replaced (a server waited for): the reset's end puts the show off again
            if (m_dataset && !m_dataset->isResetting())
                showValue();
        });
    } else {
        ShownAtNextTurn::drop(this);
        if (!m_waiting)
            showValue();
    }
    applyState();
}

void FieldLink::applyState()
{
    // a move of the rows leaves the state as it was: editability and colour stay
    const dataset::State state = m_dataset->state();
    const bool editable = isEditable();
    if (m_appliedFor && m_appliedFor->state == state && m_appliedFor->editable == editable)
        return;
    m_appliedFor = Applied{state, editable};
    m_setEditable(editable);
    if (m_colourOnlyInSearch)
        applyStateColour(m_widget, state == dataset::State::Search ? state : dataset::State::Browse);
    else if (!m_colourExempt)
        applyStateColour(m_widget, state);
}

void FieldLink::showValue()
{
    if (m_dataset)
        m_show(m_dataset->value(m_column));
}

bool FieldLink::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_widget) {
        if (event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::MouseButtonDblClick ||
            event->type() == QEvent::ContextMenu)
            ShownAtNextTurn::runNow(this); // in the widget's viewport
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::Show:
        if (m_waiting)
            refresh();
        break;
    case QEvent::Hide:
        if (ShownAtNextTurn::isPutOff(this)) {
            ShownAtNextTurn::drop(this);
            m_waiting = true;
        }
        break;
    case QEvent::FocusIn:
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
        ShownAtNextTurn::runNow(this); // the user acts on the row the dataset stands on
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace controls
