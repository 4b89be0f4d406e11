#include "DatasetModel.h"

#include "Dataset.h"

#include <QBrush>
#include <QColor>
#include <QLocale>

namespace dataset
{

namespace
{
constexpr int FetchBatch = 200;
}

DatasetModel::DatasetModel(Dataset *dataset, QObject *parent)
    : QAbstractTableModel(parent), m_dataset(dataset)
{
    connect(dataset, &Dataset::aboutToReset, this, [this] {
        m_resetting = true;
        beginResetModel();
    });
    connect(dataset, &Dataset::reset, this, [this] {
        if (!m_explicitColumns)
            columnsFromDataset();
        else
            mapColumns();
        endResetModel();
        m_resetting = false;
    });
    connect(dataset, &Dataset::rowsAboutToBeFetched, this, [this](int first, int last) {
        m_resetting = true; // no fetching from inside the insertion
        beginInsertRows(QModelIndex(), first, last);
    });
    connect(dataset, &Dataset::rowsFetched, this, [this] {
        endInsertRows(); // views told of the rows may look at them, but not fetch yet more
        m_resetting = false;
    });
    connect(dataset, &Dataset::rowAboutToBeInserted, this,
            [this](int row) { beginInsertRows(QModelIndex(), row, row); });
    connect(dataset, &Dataset::rowInserted, this, [this] { endInsertRows(); });
    connect(dataset, &Dataset::rowAboutToBeRemoved, this,
            [this](int row) { beginRemoveRows(QModelIndex(), row, row); });
    connect(dataset, &Dataset::rowRemoved, this, [this] { endRemoveRows(); });
    connect(dataset, &Dataset::rowChanged, this,
            [this](int row) { emit dataChanged(index(row, 0), index(row, columnCount() - 1)); });
    connect(dataset, &Dataset::reset, this,
            [this] { emit headerDataChanged(Qt::Horizontal, 0, qMax(0, columnCount() - 1)); });
    columnsFromDataset();
}

void DatasetModel::columnsFromDataset()
{
    m_gridColumns.clear();
    m_map.clear();
    if (!m_dataset)
        return;
    for (int i = 0; i < m_dataset->columnCount(); ++i) {
        m_gridColumns.append({m_dataset->column(i).name, 0});
        m_map.append(i);
    }
}

void DatasetModel::setGridColumns(const QVector<GridColumn> &columns)
{
    beginResetModel();
    m_explicitColumns = true;
    m_gridColumns = columns;
    mapColumns();
    endResetModel();
}

void DatasetModel::mapColumns()
{
    m_map.clear();
    for (const GridColumn &c : m_gridColumns)
        m_map.append(m_dataset ? m_dataset->columnIndex(c.name) : -1);
}

int DatasetModel::datasetColumn(int modelColumn) const
{
    return modelColumn >= 0 && modelColumn < m_map.size() ? m_map[modelColumn] : -1;
}

int DatasetModel::modelColumn(const QString &name) const
{
    for (int i = 0; i < m_gridColumns.size(); ++i)
        if (m_gridColumns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_dataset ? 0 : m_dataset->fetchedRows();
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_gridColumns.size();
}

QString DatasetModel::displayText(const QVariant &value)
{
    const QLocale locale(QLocale::Italian, QLocale::Italy);
    if (!value.isValid() || value.isNull())
        return QString();
    if (value.metaType() == QMetaType::fromType<db::Money>())
        return locale.toString(value.value<db::Money>().toDouble(), 'f', 2);
    switch (value.typeId()) {
    case QMetaType::Double:
        return locale.toString(value.toDouble(), 'g', 12);
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm"));
    default:
        return value.toString().section(QLatin1Char('\n'), 0, 0);
    }
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_dataset || index.row() >= m_dataset->fetchedRows())
        return QVariant();
    const int column = datasetColumn(index.column());
    if (column < 0)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return displayText(m_dataset->rowValue(index.row(), column).toVariant());
    case Qt::EditRole:
        return m_dataset->rowValue(index.row(), column).toVariant();
    case Qt::TextAlignmentRole: {
        const Column &c = m_dataset->column(column);
        return c.isNumeric() ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                             : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    }
    default:
        return QVariant();
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_gridColumns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const int column = datasetColumn(section);
    switch (role) {
    case Qt::DisplayRole:
        return column >= 0 ? m_dataset->column(column).gridLabel : m_gridColumns[section].name;
    case Qt::BackgroundRole:
        // the column the rows are ordered by
        if (m_dataset && m_gridColumns[section].name.compare(m_dataset->orderingColumn(),
                                                             Qt::CaseInsensitive) == 0)
            return QBrush(QColor(0, 255, 255));
        return QVariant();
    default:
        return QVariant();
    }
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren
                           : Qt::NoItemFlags;
}

bool DatasetModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_resetting && m_dataset && m_dataset->isOpen() &&
           !m_dataset->allFetched();
}

void DatasetModel::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent))
        m_dataset->fetchMore(FetchBatch);
}

} // namespace dataset
