#include "DbLookupCombo.h"

#include "Dataset.h"
#include "FieldLink.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>

namespace controls
{

DbLookupCombo::DbLookupCombo(dataset::Dataset *lookup, const QString &shownColumn, QWidget *parent)
    : QComboBox(parent), m_lookup(lookup), m_model(new dataset::DatasetModel(lookup, this)),
      m_shown(shownColumn.toUpper())
{
    auto *list = new QTableView(this);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->horizontalHeader()->hide();
    list->verticalHeader()->hide();
    list->verticalHeader()->setMinimumSectionSize(1);
    list->verticalHeader()->setDefaultSectionSize(17);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setModel(m_model);
    setView(list);
    // a list of its own colours (not the box's state colour), at most 15 rows high: a drop-down,
    // not a list over the whole screen
    list->setPalette(QApplication::palette(list));
    setMaxVisibleItems(MostRowsShown);
    setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    setDropDownColumns({{m_shown, 0}});

    // colours and editability follow the source row that the look-up serves
    if (dataset::Dataset *source = lookup->keySource()) {
        m_link = new FieldLink(
            this, source, QString(), [](const db::Value &) {}, [](bool) {});
        connect(source, &dataset::Dataset::stateChanged, m_link, &FieldLink::refresh);
    }
    connect(lookup, &dataset::Dataset::afterScroll, this, &DbLookupCombo::followLookup);
    connect(lookup, &dataset::Dataset::reset, this, &DbLookupCombo::followLookup);
    connect(this, QOverload<int>::of(&QComboBox::activated), this, &DbLookupCombo::chosen);
    if (lookup->keySource())
        lookup->setKeySeeking(false); // until the box is shown
    followLookup();
}

void DbLookupCombo::setFollowsSource(bool follows)
{
    m_followsSource = follows;
    m_lookup->setNeverFollows(!follows);
    if (m_lookup->keySource())
        m_lookup->setKeySeeking(follows && isVisible());
}

void DbLookupCombo::showEvent(QShowEvent *event)
{
    QComboBox::showEvent(event);
    if (m_lookup->keySource() && m_followsSource)
        m_lookup->setKeySeeking(true);
}

void DbLookupCombo::hideEvent(QHideEvent *event)
{
    QComboBox::hideEvent(event);
    if (m_lookup->keySource())
        m_lookup->setKeySeeking(false);
}

void DbLookupCombo::setDropDownColumns(const QVector<dataset::DatasetModel::GridColumn> &columns)
{
    m_model->setGridColumns(columns);
    setModelColumn(qMax(0, m_model->modelColumn(m_shown)));
    auto *list = static_cast<QTableView *>(view());
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].width > 0)
            list->setColumnWidth(i, columns[i].width);
        list->horizontalHeader()->setSectionResizeMode(
            i, columns[i].name == m_shown ? QHeaderView::Stretch : QHeaderView::Interactive);
    }
    followLookup();
}

bool DbLookupCombo::isEditable() const
{
    const dataset::Dataset *source = m_lookup->keySource();
    if (!source)
        return m_lookup->state() == dataset::State::Browse;
    return source->state() == dataset::State::Edit || source->state() == dataset::State::Insert ||
           source->state() == dataset::State::Search;
}

void DbLookupCombo::followLookup()
{
    m_following = true;
    const int row = m_lookup->currentRow();
    setCurrentIndex(row < m_model->rowCount() ? row : -1);
    m_following = false;
}

void DbLookupCombo::chosen(int row)
{
    if (m_following || !isEditable()) {
        followLookup();
        return;
    }
    if (!m_lookup->moveTo(row))
        followLookup();
}

void DbLookupCombo::showPopup()
{
    if (!isEditable())
        return;
    // rows added meanwhile in another window appear in the list
    m_lookup->refresh();
    followLookup();
    emit droppedDown();
    view()->setMinimumWidth(width());
    view()->setMaximumWidth(width());
    QComboBox::showPopup();
    if (QWidget *popup = view()->window(); popup != window())
        popup->setFixedWidth(width());
}

void DbLookupCombo::hidePopup()
{
    QComboBox::hidePopup();
    emit closedUp();
}

void DbLookupCombo::keyPressEvent(QKeyEvent *event)
{
    dataset::Dataset *source = m_lookup->keySource();
    if (source && source->state() == dataset::State::Search &&
        (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)) {
        // no criterion on the column any more, and the box says so
        source->setValue(m_lookup->keySourceColumn(), db::Value());
        m_lookup->followSourceNow();
        followLookup();
        return;
    }
    if (!isEditable() && event->key() != Qt::Key_Tab && event->key() != Qt::Key_Backtab) {
        event->ignore();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void DbLookupCombo::wheelEvent(QWheelEvent *event)
{
    if (isEditable())
        QComboBox::wheelEvent(event);
}

} // namespace controls
