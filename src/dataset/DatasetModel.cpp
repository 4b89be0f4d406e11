/*
 * Presents the rows a Dataset holds to Qt views, and lets the row being edited or inserted be
 * typed into when the model is editable. The dataset's paired signals drive it: each "about to"
 * signal opens a change, its partner closes it, and flags such as m_resetting and m_becomingStored
 * carry state between the two, so the pairs must arrive in order. A row being inserted is not
 * among the dataset's rows yet, so it takes an extra model row at m_pending, and row numbers are
 * converted by modelRow and datasetRow. Columns go through m_map in the same way. Typed text is
 * written to the dataset by setData, and the model keeps no cell values of its own.
 */
#include "DatasetModel.h"

#include "Dataset.h"
#include "NumberText.h"

#include <QBrush>
#include <QColor>
#include <QLocale>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <cmath>

namespace dataset
{

namespace
{
constexpr int FetchBatch = 200;
}

DatasetModel::DatasetModel(Dataset *dataset, QObject *parent)
    : QAbstractTableModel(parent), m_dataset(dataset)
{
    // Rows replaced in the same columns and ordering (a detail following its master, a look-up
    // its key) change in place: the views keep their layout, header and widths. Otherwise the
    // views are reset; an editable model that is not just browsing, whose row being inserted
    // comes and goes with the state, always is, announced before its rows change.
    connect(dataset, &Dataset::aboutToReset, this, [this] {
        // Until the reset handler ends, this stops canFetchMore and makes stateChanged drop the
        // pending row without announcing it.
        m_resetting = true;
        m_columnsBefore = m_gridColumns;
        m_mapBefore = m_map;
        // Taken while the old rows are still counted; rowsReplaced later needs the number the
        // views know.
        m_rowsBefore = rowCount();
        // an editable model browsing has no row being written, nor an editor open on one
        m_resetBegun = m_editable && !browsingOnly();
        if (m_resetBegun)
            beginResetModel();
    });
    connect(dataset, &Dataset::reset, this, [this] {
        // Runs on leaving the handler by any path, after the views have been told. With
        // m_rowsBefore back at -1, a reset that was not announced beforehand cannot pass for one
        // in place.
        const auto done = qScopeGuard([this] {
            m_resetBegun = false;
            m_rowsBefore = -1;
            m_resetting = false;
        });
        // Columns given by setGridColumns outlive a new statement: only their places in the
        // dataset are looked up again.
        if (!m_explicitColumns)
            columnsFromDataset();
        else
            mapColumns();
        const QString ordering = m_dataset->orderingColumn();
        // An in-place change emits dataChanged for cells alone. A new ordering also moves the
        // coloured header, and new columns change the layout, so both need the full reset.
        const bool inPlace = !m_resetBegun && m_rowsBefore >= 0 &&
                             (!m_editable || browsingOnly()) && columnsAsBefore() &&
                             ordering == m_orderingShown;
        m_orderingShown = ordering; // a dataset takes a new ordering before its reset
        if (inPlace) {
            rowsReplaced(m_rowsBefore, rowCount());
        } else {
            if (!m_resetBegun)
                beginResetModel();
            // Worked out afresh from the dataset's state, because stateChanged clears m_pending
            // during a reset and leaves it to this line to place the new row again.
            m_pending = m_editable && m_dataset->state() == State::Insert ? insertionRow() : -1;
            endResetModel();
        }
    });
    connect(dataset, &Dataset::rowsAboutToBeFetched, this, [this](int first, int last) {
        m_resetting = true; // no fetching from inside the insertion
        // rows read before the window go above the row being inserted, as its place moves down
        const bool before = first == 0 && m_dataset->fetchedRows() > 0;
        // With the new row at 3 and ten rows held, five rows read before the window go in at 0 and
        // m_pending becomes 8. Five read at the end start at dataset row 10, model row 11, and
        // m_pending stays 3.
        const int at = before ? 0 : modelRow(first);
        beginInsertRows(QModelIndex(), at, at + last - first);
        if (m_pending >= at)
            m_pending += last - first + 1;
    });
    connect(dataset, &Dataset::rowsFetched, this, [this] {
        endInsertRows(); // views told of the rows may look at them, but not fetch yet more
        m_resetting = false;
    });
    connect(dataset, &Dataset::rowAboutToBeInserted, this, [this](int row) {
        // The posted row lands where it is already shown, so the number of model rows stays the
        // same: one more stored, one pending fewer. Announcing an insertion here would make the
        // views count it twice.
        if (m_pending >= 0 && m_pending == row) {
            m_becomingStored = true; // the row shown becomes the stored one
            return;
        }
        // The row is stored elsewhere than where it was typed. The pending row is taken out first,
        // so that model and dataset numbers agree again and `row` can be used as it is.
        if (m_pending >= 0) {
            beginRemoveRows(QModelIndex(), m_pending, m_pending);
            m_pending = -1;
            endRemoveRows();
        }
        beginInsertRows(QModelIndex(), row, row);
    });
    connect(dataset, &Dataset::rowInserted, this, [this](int row) {
        if (m_becomingStored) {
            m_becomingStored = false;
            // Cleared before the repaint, so that the views read the stored values and not those
            // of the edit.
            m_pending = -1;
            rowRepainted(row);
            return;
        }
        endInsertRows();
    });
    connect(dataset, &Dataset::rowAboutToBeRemoved, this, [this](int row) {
        // Converted before m_pending moves. With the new row at 3, removing dataset row 1 takes
        // out model row 1 and m_pending becomes 2; removing dataset row 3 takes out model row 4
        // and m_pending stays.
        const int at = modelRow(row);
        beginRemoveRows(QModelIndex(), at, at);
        if (m_pending > at)
            --m_pending;
    });
    connect(dataset, &Dataset::rowRemoved, this, [this] { endRemoveRows(); });
    connect(dataset, &Dataset::rowChanged, this, [this](int row) { rowRepainted(modelRow(row)); });
    connect(dataset, &Dataset::stateChanged, this, &DatasetModel::stateChanged);
    connect(dataset, &Dataset::fieldChanged, this, [this] {
        // The whole row is repainted, whichever field changed. A model that is not editable shows
        // stored values, which typing does not alter.
        if (m_editable)
            rowRepainted(m_pending >= 0 ? m_pending : modelRow(m_dataset->currentRow()));
    });
    columnsFromDataset();
    m_orderingShown = dataset ? dataset->orderingColumn() : QString();
}

void DatasetModel::rowsReplaced(int before, int after)
{
    // the dataset holds its new rows already: the views hear of the rows taken away or added
    // while the model still counts the rows they know. The flags fall back even when an error
    // comes out of a view's answer: the grid then follows its user again.
    const QScopedValueRollback<bool> replacing(m_replacing, true);
    if (after != before) {
        {
            // From 10 rows to 4, the model still answers 10 while the removal of rows 4 to 9 is
            // announced. The inner block ends before the closing call, so rowCount gives 4 by
            // then, as Qt requires.
            const QScopedValueRollback<int> told(m_rowsTold, before);
            if (after < before)
                beginRemoveRows(QModelIndex(), after, before - 1);
            else
                beginInsertRows(QModelIndex(), before, after - 1);
        }
        after < before ? endRemoveRows() : endInsertRows();
    }
    // Only rows present both before and after need a dataChanged; those just inserted are read by
    // the views anyway.
    const int kept = qMin(before, after);
    if (kept > 0)
        emit dataChanged(index(0, 0), index(kept - 1, qMax(0, columnCount() - 1)));
}

bool DatasetModel::browsingOnly() const
{
    return m_pending < 0 && m_dataset && m_dataset->state() == State::Browse;
}

// Both tests are needed: the same names may now stand at other places in the dataset, and the same
// places may carry other names.
bool DatasetModel::columnsAsBefore() const
{
    if (m_map != m_mapBefore || m_gridColumns.size() != m_columnsBefore.size())
        return false;
    for (int i = 0; i < m_gridColumns.size(); ++i)
        if (m_gridColumns[i].name != m_columnsBefore[i].name)
            return false;
    return true;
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

// Keeps m_map parallel to m_gridColumns, one entry for each. A negative entry marks a column
// without a counterpart in the dataset: data gives nothing for it and the header falls back on its
// name.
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

// A full reset, since the switch can add or take away the row being inserted and changes the flags
// of the cells.
void DatasetModel::setEditable(bool editable)
{
    beginResetModel();
    m_editable = editable;
    m_pending = editable && m_dataset && m_dataset->state() == State::Insert ? insertionRow() : -1;
    endResetModel();
}

// Judges the column alone. Whether the row may be written is asked by setData through
// isWrittenRow, so a cell can carry the editable flag while its row would still refuse the text.
bool DatasetModel::isEditable(int modelColumn) const
{
    const int column = datasetColumn(modelColumn);
    if (!m_editable || column < 0)
        return false;
    const Column &c = m_dataset->column(column);
    return c.isOwn() && !c.readOnly;
}

bool DatasetModel::isOrderingColumn(int modelColumn) const
{
    return m_dataset && modelColumn >= 0 && modelColumn < m_gridColumns.size() &&
           m_gridColumns[modelColumn].name.compare(m_dataset->orderingColumn(),
                                                   Qt::CaseInsensitive) == 0;
}

// The new row is shown in the current row's place, pushing that one down: with current row 4 it
// takes model row 4 and the stored row shows at 5. The bounds give 0 when no rows are held.
int DatasetModel::insertionRow() const
{
    return qBound(0, m_dataset->currentRow(), m_dataset->fetchedRows());
}

// With m_pending at 2, dataset rows 0 and 1 keep their numbers and row 2 becomes 3. A row of -1
// stays -1, which rowRepainted ignores.
int DatasetModel::modelRow(int datasetRow) const
{
    return m_pending >= 0 && datasetRow >= m_pending ? datasetRow + 1 : datasetRow;
}

// The inverse of modelRow: with m_pending at 2, model row 3 gives 2, and model row 2 gives -1,
// meaning the row not stored yet.
int DatasetModel::datasetRow(int modelRow) const
{
    if (m_pending < 0 || modelRow < m_pending)
        return modelRow;
    return modelRow == m_pending ? -1 : modelRow - 1;
}

void DatasetModel::stateChanged(State state)
{
    if (!m_editable || !m_dataset)
        return;
    if (m_resetting) {
        m_pending = -1; // the reset under way tells the views
        return;
    }
    if (state == State::Insert && m_pending < 0) {
        // Computed before the insertion is announced; m_pending is then set between the two calls,
        // so that rowCount grows by one exactly when the views expect it.
        const int at = insertionRow();
        beginInsertRows(QModelIndex(), at, at);
        m_pending = at;
        endInsertRows();
    } else if (state != State::Insert && m_pending >= 0) {
        // the new row given up
        beginRemoveRows(QModelIndex(), m_pending, m_pending);
        m_pending = -1;
        endRemoveRows();
    } else {
        // the edited row as stored again, or as it is being edited
        rowRepainted(modelRow(m_dataset->currentRow()));
    }
}

void DatasetModel::rowRepainted(int row)
{
    // The check drops the repaint when there is no current row or the row lies past the end.
    if (row >= 0 && row < rowCount())
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// A row marked for deletion does not count as written: it shows its stored values and setData
// refuses it.
bool DatasetModel::isWrittenRow(int modelRow) const
{
    if (!m_editable || !m_dataset)
        return false;
    const int row = datasetRow(modelRow);
    const State state = m_dataset->state();
    return (state == State::Insert && row < 0) ||
           (state == State::Edit && row >= 0 && row == m_dataset->currentRow());
}

// `column` is the dataset's number, not the model's. The check on the row's number matters while
// rowsReplaced announces a removal: the model may still count 10 rows when the dataset holds 4,
// and the others read as a default value.
db::Value DatasetModel::valueAt(int modelRow, int column) const
{
    const int row = datasetRow(modelRow);
    if (row < 0 || isWrittenRow(modelRow)) // the row being written, as it stands in the edit
        return m_dataset->value(column);
    return row < m_dataset->fetchedRows() ? m_dataset->rowValue(row, column) : db::Value();
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_dataset)
        return 0;
    // While rowsReplaced is announcing, this count overrides the dataset's real one.
    if (m_rowsTold >= 0)
        return m_rowsTold;
    return m_dataset->fetchedRows() + (m_pending >= 0 ? 1 : 0);
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_gridColumns.size();
}

// Money is tested ahead of the switch because a type registered at run time has no constant to use
// as a case label. A unit price of 35.216 shows as "35,216", any other amount of that value as
// "35,22".
QString DatasetModel::displayText(const QVariant &value, bool unitPrice)
{
    if (!value.isValid() || value.isNull())
        return QString();
    // amounts to the cent as the documents print them, rounded half away from zero
    if (value.metaType() == QMetaType::fromType<db::Money>())
        return value.value<db::Money>().toText(2, unitPrice ? 4 : 2, true);
    switch (value.typeId()) {
    case QMetaType::Double: {
        // quantities and rates: up to four decimals, those that are not zero ("0,333", "1,5")
        const double number = value.toDouble();
        if (std::isfinite(number) && std::fabs(number) < 1e14)
            return db::Money::fromDouble(number).toText(0, 4, true);
        // Infinities, NaN and numbers of 1e14 or more in size do not go through Money; they are
        // written with at most 12 significant digits.
        return QLocale(QLocale::Italian, QLocale::Italy).toString(number, 'g', 12);
    }
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm"));
    default: {
        // the first line of a text of many
        QString text = value.toString();
        const qsizetype newline = text.indexOf(QLatin1Char('\n'));
        if (newline >= 0)
            text.truncate(newline);
        return text;
    }
    }
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_dataset || index.row() >= rowCount())
        return QVariant();
    const int column = datasetColumn(index.column());
    if (column < 0)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return displayText(valueAt(index.row(), column).toVariant(),
                           m_dataset->column(column).unitPrice);
    case Qt::EditRole:
        // An editable grid hands its editor text, which setData reads back with readTypedText;
        // otherwise the caller gets the typed value.
        return m_editable ? QVariant(editText(valueAt(index.row(), column)))
                          : valueAt(index.row(), column).toVariant();
    case Qt::TextAlignmentRole: {
        const Column &c = m_dataset->column(column);
        return c.isNumeric() ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                             : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    }
    default:
        return QVariant();
    }
}

QString DatasetModel::editText(const db::Value &value)
{
    if (value.isNull())
        return QString();
    switch (value.kind()) {
    case db::Value::Kind::Integer:
    case db::Value::Kind::Double:
    case db::Value::Kind::Money:
        return numberEditText(value);
    default:
        return displayText(value.toVariant());
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers, and sections out of range, are left to Qt's default.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_gridColumns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const int column = datasetColumn(section);
    switch (role) {
    case Qt::DisplayRole:
        return column >= 0 ? m_dataset->column(column).gridLabel : m_gridColumns[section].name;
    case Qt::BackgroundRole:
        // the column the rows are ordered by
        if (isOrderingColumn(section))
            return QBrush(QColor(0, 255, 255));
        return QVariant();
    default:
        return QVariant();
    }
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (isEditable(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool DatasetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !isEditable(index.column()) || !isWrittenRow(index.row()))
        return false;
    const Column &c = m_dataset->column(datasetColumn(index.column()));
    const QString text = value.toString();
    db::Value read;
    if (!readTypedText(c, text, &read)) {
        // The field keeps its earlier value, and the error recorded under its name blocks posting
        // until a readable text clears it or the edit ends.
        m_dataset->setInputError(c.name, unreadableTextMessage(text, c.displayLabel));
        return false;
    }
    m_dataset->clearInputError(c.name);
    m_dataset->setValue(c.name, read);
    return true;
}

bool DatasetModel::canFetchMore(const QModelIndex &parent) const
{
    // A view may ask from inside a row insertion or a reset, and a nested fetch would open a
    // second change within the first. An unset m_fetchAllowed permits fetching.
    return !parent.isValid() && !m_resetting && m_dataset && m_dataset->isOpen() &&
           !m_dataset->allFetched() && (!m_fetchAllowed || m_fetchAllowed());
}

void DatasetModel::fetchMore(const QModelIndex &parent)
{
    // Asked again because a caller may not have checked. The rows are announced to the views by
    // the handlers of rowsAboutToBeFetched and rowsFetched, so nothing is announced here.
    if (canFetchMore(parent))
        m_dataset->fetchMore(FetchBatch);
}

} // namespace dataset
