#pragma once

#include "CsvExport.h"
#include "DatasetModel.h"
#include "TextWidths.h"

#include <QMap>
#include <QScrollBar>
#include <QTableView>

namespace dataset
{
class Dataset;
}

namespace controls
{

// A read-only grid over a dataset: whole-row selection that follows the current row, fixed rows of
// 17 pixels, one stretching column, the ordering column's title in aqua, a title click switching
// the ordering, and a column list that can be saved to and loaded from a layout file. The rows
// shown are the dataset's window: scrolling past either end of it reads on. The scroll bar stands
// for the whole list: it shows where the rows in view are (estimated, nothing is counted), and
// dragging it moves to about that place of the list.
//
// A grid can also edit its rows (setEditable): typing in a writable cell starts editing the row,
// the row being inserted shows where it will be stored, the cell's text reaches the dataset when
// the cell is left or the row is posted, and leaving the row posts it.
class DbGrid : public QTableView
{
    Q_OBJECT
public:
    static constexpr int RowHeight = 17;
    // Rows read at a time before the first one held.
    static constexpr int PageRows = 50;
    // Steps of the scroll bar from the first row of the list to the last.
    static constexpr int PositionSteps = 1000;

    explicit DbGrid(dataset::Dataset *dataset, QWidget *parent = nullptr);

    dataset::DatasetModel *datasetModel() const { return m_model; }
    QScrollBar *positionBar() const { return m_position; }
    void setColumns(const QVector<dataset::DatasetModel::GridColumn> &columns);
    QVector<dataset::DatasetModel::GridColumn> columns() const;
    // The columns a user sees, in the order shown, with their headings.
    QVector<dataset::CsvExport::Column> shownColumns() const;
    void setStretchColumn(const QString &column);
    // Columns of codes: each grows to its widest value among the rows read, never cut short.
    void setFittedColumns(const QStringList &columns);

    // Cells in `cells`; titles, the current row and the ordering column in `emphasis`.
    void setFonts(const QFont &cells, const QFont &emphasis);
    void setEditable(bool editable);
    // Lines between the columns only, none between the rows.
    void setColumnLinesOnly();
    bool isEditable() const { return m_editable; }
    // The dataset column of the current cell.
    QString currentColumnName() const;
    // Writes the text of a cell being edited into the row and closes its editor.
    void commitOpenEditor() { writeOpenEditor(); }

    // Replaces the column list with the file's; a missing or unusable file changes nothing.
    bool loadColumns(const QString &path);
    // Columns a file of an earlier version names by another name: shown by the new one.
    void setRenamedColumns(const QMap<QString, QString> &oldToNew) { m_renamed = oldToNew; }
    bool saveColumns(const QString &path) const;

signals:
    // Enter in an editing grid, in a cell or in its editor (the cell's text written first).
    void enterPressed(const QString &column);
    // A key released in a cell's editor (or a text pasted there), with the editor's text as it
    // now stands.
    void cellTyped(const QString &column, const QString &text);

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void updateGeometries() override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // On a page not shown, the grid follows its rows and sets its widths when the page is shown,
    // not at every move of them.
    void catchUp();
    void followDataset();
    int shownRowHeight() const;
    void currentRowMoved(const QModelIndex &current);
    // The cell's editor when one is open.
    QWidget *openEditor() const;
    void writeOpenEditor();
    void closeOpenEditor();
    bool editorEvent(QWidget *editor, QEvent *event);
    void applyWidths();
    void setWidths();
    // The widths waiting for the page, set before anyone reads them.
    void widthsNow() const;
    void titleClicked(int section);
    // Reads the rows before the first one held, keeping the rows in view where they are.
    void readRowsAbove();
    // After a jump near the end of the list, the rows before the current one fill the view
    // instead of blank lines below the last row.
    void fillAboveTheLastRows();
    void rowsChangedInPlace(const QModelIndex &top, const QModelIndex &bottom);
    // Widens the fitted columns to the values of rows `first` to `last`.
    void fitColumns(int first, int last);
    bool atTop() const;
    // Puts the scroll bar where the first row in view stands in the list.
    void showPosition();
    void positionAction(int action);

    dataset::Dataset *m_dataset;
    dataset::DatasetModel *m_model;
    QScrollBar *m_position;
    QString m_stretch;
    bool m_following = false;
    bool m_followWhenShown = false;
    bool m_widthsWhenShown = false;
    bool m_fitWhenShown = false; // rows changed in place meanwhile: fitted, the widths kept
    bool m_editable = false;
    QStringList m_fitted;
    TextWidths m_widths; // of the fitted columns' values
    QMap<QString, QString> m_renamed;
};

} // namespace controls
