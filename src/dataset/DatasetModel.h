#pragma once

#include "Dataset.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <functional>

namespace dataset
{

// A grid's view of a dataset: the fetched rows, more fetched only as the view scrolls to them.
// A grid that edits shows the row being inserted, where the dataset will put it, and the row
// being edited as it stands in the edit; its editable columns take texts as the fields do.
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

    // Views fetch more rows only while `allowed` says so (a drop-down's list while it is open);
    // always when unset.
    void setFetchAllowed(std::function<bool()> allowed) { m_fetchAllowed = std::move(allowed); }
    // Shows the row being inserted and lets the dataset's own writable columns be edited.
    void setEditable(bool editable);
    bool isEditable(int modelColumn) const;
    // The model row of a dataset row and back; the row being inserted has no dataset row (-1).
    int modelRow(int datasetRow) const;
    int datasetRow(int modelRow) const;
    // The model row is the one being inserted or edited, as it stands in the edit.
    bool isWrittenRow(int modelRow) const;
    // The column the rows are ordered by.
    bool isOrderingColumn(int modelColumn) const;
    // The row standing for the one being inserted, -1 when none.
    int pendingRow() const { return m_pending; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // A text for an editable column, read as the column's fields read it: an unreadable number
    // keeps the row from being posted, with a message naming the column.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // While the views hear of rows replaced in place: a view's current row moved by rows taken
    // away is not the user's choice.
    bool isReplacingRows() const { return m_replacing; }

    // The text a value shows in a grid: Italian number and date forms.
    // `unitPrice`: an amount keeps the decimals it has beyond two.
    static QString displayText(const QVariant &value, bool unitPrice = false);
    // The text a value shows while it is edited: numbers without grouping, decimal comma.
    static QString editText(const db::Value &value);

private:
    // The views were told of `before` rows; the dataset holds `after` new ones in their place.
    void rowsReplaced(int before, int after);
    // The views lay out the same columns as before the rows' reset: each grid column and the
    // dataset column it shows.
    bool columnsAsBefore() const;
    // Browsing, with no row being inserted shown.
    bool browsingOnly() const;
    void columnsFromDataset();
    void mapColumns();
    void stateChanged(State state);
    // Views paint the model row `row` again (nothing when there is no such row).
    void rowRepainted(int row);
    // Where the dataset puts the row it inserts.
    int insertionRow() const;
    db::Value valueAt(int modelRow, int column) const;

    QPointer<Dataset> m_dataset;
    QVector<GridColumn> m_gridColumns;
    QVector<int> m_map;
    bool m_explicitColumns = false;
    bool m_resetting = false; // views must not fetch while the rows are being replaced
    std::function<bool()> m_fetchAllowed;
    bool m_editable = false;
    int m_pending = -1;
    bool m_becomingStored = false; // the inserted row is being stored where it was shown
    QVector<GridColumn> m_columnsBefore; // the columns before the rows' reset
    QVector<int> m_mapBefore;
    int m_rowsBefore = -1;         // the rows before it, -1 outside a reset
    bool m_resetBegun = false;     // the views were told at its announcement
    QString m_orderingShown;
    int m_rowsTold = -1;           // while rows replaced are told as taken away or added
    bool m_replacing = false;
};

} // namespace dataset
