#include "DbGrid.h"

#include "Dataset.h"
#include "GridLayoutFile.h"

#include <QHeaderView>
#include <QKeyEvent>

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
    followDataset();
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
    QTableView::keyPressEvent(event);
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
