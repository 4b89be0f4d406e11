#include "DbGrid.h"

#include "Dataset.h"
#include "GridLayoutFile.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace controls
{

DbGrid::DbGrid(dataset::Dataset *dataset, QWidget *parent)
    : QTableView(parent), m_dataset(dataset), m_model(new dataset::DatasetModel(dataset, this))
{
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(RowHeight);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &DbGrid::titleClicked);

    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (m_following || !current.isValid())
                    return;
                if (!m_dataset->moveTo(current.row()))
                    followDataset(); // the dataset refuses to move while a row is edited
            });
    connect(dataset, &dataset::Dataset::afterScroll, this, &DbGrid::followDataset);
    connect(dataset, &dataset::Dataset::reset, this, [this] {
        applyWidths();
        followDataset();
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, &DbGrid::applyWidths);
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this](int action) {
        QScrollBar *bar = verticalScrollBar();
        if (!atTop() || action == QAbstractSlider::SliderSingleStepAdd ||
            action == QAbstractSlider::SliderPageStepAdd ||
            action == QAbstractSlider::SliderToMaximum)
            return;
        readRowsAbove();
        // the step asked for still happens, from where the rows in view now are
        if (action == QAbstractSlider::SliderSingleStepSub)
            bar->setSliderPosition(bar->value() - bar->singleStep());
        else if (action == QAbstractSlider::SliderPageStepSub)
            bar->setSliderPosition(bar->value() - bar->pageStep());
    });
    followDataset();
}

bool DbGrid::atTop() const
{
    return verticalScrollBar()->value() == verticalScrollBar()->minimum();
}

void DbGrid::readRowsAbove()
{
    if (!m_dataset->canFetchBackward())
        return;
    const int top = qMax(0, rowAt(0));
    const int came = m_dataset->fetchBackward(qMax(PageRows, 2 * viewport()->height() / RowHeight));
    if (came <= 0)
        return;
    updateGeometries();
    scrollTo(m_model->index(top + came, qMax(0, currentIndex().column())),
             QAbstractItemView::PositionAtTop);
}

void DbGrid::setColumns(const QVector<dataset::DatasetModel::GridColumn> &columns)
{
    m_model->setGridColumns(columns);
    applyWidths();
    followDataset();
}

QVector<dataset::DatasetModel::GridColumn> DbGrid::columns() const
{
    QVector<dataset::DatasetModel::GridColumn> result = m_model->gridColumns();
    for (int i = 0; i < result.size(); ++i)
        result[i].width = columnWidth(i);
    return result;
}

void DbGrid::setStretchColumn(const QString &column)
{
    m_stretch = column.toUpper();
    applyWidths();
}

void DbGrid::applyWidths()
{
    const auto &columns = m_model->gridColumns();
    for (int i = 0; i < columns.size(); ++i) {
        const bool stretch = columns[i].name == m_stretch;
        horizontalHeader()->setSectionResizeMode(i, stretch ? QHeaderView::Stretch
                                                            : QHeaderView::Interactive);
        if (!stretch && columns[i].width > 0)
            setColumnWidth(i, columns[i].width);
    }
}

bool DbGrid::loadColumns(const QString &path)
{
    const std::optional<GridColumns> read = readGridLayout(path);
    if (!read)
        return false;
    GridColumns known;
    for (const auto &c : *read)
        if (m_dataset->columnIndex(c.name) >= 0)
            known.append(c);
    if (known.isEmpty())
        return false;
    setColumns(known);
    return true;
}

bool DbGrid::saveColumns(const QString &path) const
{
    return writeGridLayout(path, columns());
}

void DbGrid::followDataset()
{
    m_following = true;
    const int row = m_dataset->currentRow();
    if (row >= 0 && row < m_model->rowCount()) {
        const int column = qMax(0, currentIndex().column());
        setCurrentIndex(m_model->index(row, column));
        scrollTo(m_model->index(row, column));
    } else {
        selectionModel()->clearCurrentIndex();
        clearSelection();
    }
    m_following = false;
}

void DbGrid::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        event->ignore(); // the window decides what a copy means
        return;
    }
    // the first and last rows of the whole list, not of the rows read so far
    if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_Home) {
        m_dataset->first();
        return;
    }
    if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_End) {
        m_dataset->last();
        return;
    }
    const int visibleRows = qMax(1, viewport()->height() / RowHeight);
    if ((event->key() == Qt::Key_Up && currentIndex().row() <= 0) ||
        (event->key() == Qt::Key_PageUp && currentIndex().row() < visibleRows))
        readRowsAbove();
    QTableView::keyPressEvent(event);
}

void DbGrid::wheelEvent(QWheelEvent *event)
{
    if (event->angleDelta().y() > 0 && atTop())
        readRowsAbove();
    QTableView::wheelEvent(event);
}

void DbGrid::titleClicked(int section)
{
    if (m_dataset->state() != dataset::State::Browse)
        return;
    const QString name = m_model->gridColumns().value(section).name;
    m_dataset->toggleOrdering(name);
    m_model->headerDataChanged(Qt::Horizontal, 0, m_model->columnCount() - 1);
}

} // namespace controls
