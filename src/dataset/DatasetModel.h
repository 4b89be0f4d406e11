#pragma once

#include "Dataset.h"

#include <QAbstractTableModel>
#include <QPointer>

namespace dataset
{

// A grid's view of a dataset: the fetched rows, more fetched only as the view scrolls to them.
class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct GridColumn {
        QString name;
        int width = 0; // pixels; 0 leaves the view's default
    };

    explicit DatasetModel(Dataset *dataset, QObject *parent = nullptr);

    Dataset *dataset() const { return m_dataset; }
    // The columns shown, in order; empty shows every column of the dataset.
    void setGridColumns(const QVector<GridColumn> &columns);
    const QVector<GridColumn> &gridColumns() const { return m_gridColumns; }
    // Dataset column behind a model column, -1 if none.
    int datasetColumn(int modelColumn) const;
    int modelColumn(const QString &name) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // The text a value shows in a grid: Italian number and date forms.
    static QString displayText(const QVariant &value);

private:
    void columnsFromDataset();
    void mapColumns();

    QPointer<Dataset> m_dataset;
    QVector<GridColumn> m_gridColumns;
    QVector<int> m_map;
    bool m_explicitColumns = false;
    bool m_resetting = false; // views must not fetch while the rows are being replaced
};

} // namespace dataset
