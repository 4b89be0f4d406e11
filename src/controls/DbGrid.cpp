#include "DbGrid.h"

#include "Dataset.h"
#include "GridCellDelegate.h"
#include "GridHeader.h"
#include "GridLayoutFile.h"
#include "PageNotShown.h"

#include "NumberText.h"

#include <algorithm>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QWheelEvent>

namespace controls
{

DbGrid::DbGrid(dataset::Dataset *dataset, QWidget *parent)
    : QTableView(parent), m_dataset(dataset), m_model(new dataset::DatasetModel(dataset, this)),
      m_position(new QScrollBar(Qt::Vertical))
{
    // the view's own bar still scrolls the rows held; the one shown stands for the whole list.
    // It covers the own bar inside the bar's place, which the view keeps and moves itself (a
    // margin of the rows' own was set back by the view at each layout, resizing the rows twice)
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->setUpdatesEnabled(false);
    QWidget *place = verticalScrollBar()->parentWidget();
    m_position->setParent(place);
    m_position->show();
    place->installEventFilter(this);
    setHorizontalHeader(new GridHeader(this));
    m_position->setRange(0, PositionSteps);
    m_position->setPageStep(PositionSteps / 20);
    m_position->setTracking(false);
    m_position->installEventFilter(this);
    connect(m_position, &QAbstractSlider::actionTriggered, this, &DbGrid::positionAction);
    connect(m_position, &QAbstractSlider::sliderReleased, this, [this] {
        m_dataset->moveNear(double(m_position->sliderPosition()) / PositionSteps);
        showPosition();
    });
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, this, &DbGrid::showPosition);
    connect(dataset, &dataset::Dataset::rowsFetched, this, &DbGrid::showPosition);
    setModel(m_model);
    // a grid on a page of its window not shown (another tab) reads no rows for itself: a move
    // of the window's rows would make it read a screen of them each time
    m_model->setFetchAllowed([this] { return isVisible() || !window()->isVisible(); });
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    setItemDelegate(new GridCellDelegate(this));
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(RowHeight);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &DbGrid::titleClicked);

    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &DbGrid::currentRowMoved);
    connect(dataset, &dataset::Dataset::afterScroll, this, &DbGrid::followDataset);
    connect(dataset, &dataset::Dataset::beforePost, this, [this] {
        if (m_editable)
            writeOpenEditor();
    });
    connect(dataset, &dataset::Dataset::stateChanged, this, [this](dataset::State state) {
        if (!m_editable)
            return;
        if (state != dataset::State::Edit && state != dataset::State::Insert)
            closeOpenEditor(); // posted (its text written already) or given up
        followDataset();
    });
    // the model follows the dataset's reset before this: a reset of the model sets the widths;
    // rows changed in place keep them and the layout
    connect(dataset, &dataset::Dataset::reset, this, [this] { followDataset(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, &DbGrid::applyWidths);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &DbGrid::rowsChangedInPlace);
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

void DbGrid::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    catchUp();
    updateGeometries(); // reads the rows it lacks, now that it may
}

void DbGrid::catchUp()
{
    if (m_widthsWhenShown)
        setWidths();
    else if (m_fitWhenShown)
        fitColumns(0, m_model->rowCount() - 1);
    m_fitWhenShown = false;
    if (m_followWhenShown)
        followDataset();
}

void DbGrid::updateGeometries()
{
    QTableView::updateGeometries();
    showPosition();
}

void DbGrid::showPosition()
{
    // rows being replaced: placed when the grid follows its dataset, after them
    if (m_position->isSliderDown() || m_model->isReplacingRows())
        return;
    int value = 0;
    const int top = rowAt(0);
    const QScrollBar *held = verticalScrollBar();
    if (top >= 0 && held->value() == held->maximum() && m_dataset->allFetched() &&
        held->maximum() > 0) {
        value = PositionSteps; // the last rows of the list are in view
    } else if (top >= 0) {
        value = qRound(m_dataset->estimatedPosition(top).value_or(0.0) * PositionSteps);
    }
    const QSignalBlocker quiet(m_position);
    m_position->setValue(value);
}

// Turns the shown bar's actions into moves of the rows or of the dataset. Steps go to the hidden
// bar, whose actionTriggered handler reads earlier rows when needed; the two ends go to the
// dataset, since the hidden bar reaches only the rows held.
void DbGrid::positionAction(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
    case QAbstractSlider::SliderSingleStepSub:
    case QAbstractSlider::SliderPageStepAdd:
    case QAbstractSlider::SliderPageStepSub:
        // steps move through the rows as the keys would; the bar then shows where they are
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderAction(action));
        break;
    case QAbstractSlider::SliderToMinimum:
        m_dataset->first();
        break;
    case QAbstractSlider::SliderToMaximum:
        m_dataset->last();
        break;
    default:
        return; // a drag moves when it is let go
    }
    // The action has already shifted the handle by the bar's own step, and after this signal the
    // bar takes the handle's place as its value. Without putting it back, a page step from 400
    // would end at 450 whatever the rows did.
    m_position->setSliderPosition(m_position->value());
    showPosition();
}

bool DbGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_position->parentWidget() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show ||
         event->type() == QEvent::LayoutRequest)) {
        m_position->setGeometry(m_position->parentWidget()->rect());
        m_position->raise(); // above the own bar
    }
    if (watched == m_position && event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent *>(event)); // the wheel scrolls the rows
        return true;
    }
    if (m_editable && watched->isWidgetType() && watched->parent() == viewport() &&
        editorEvent(static_cast<QWidget *>(watched), event))
        return true;
    return QTableView::eventFilter(watched, event);
}

int DbGrid::shownRowHeight() const
{
    // Used as a divisor when counting the rows that fit, so it is never less than 1.
    return qMax(1, verticalHeader()->defaultSectionSize());
}

void DbGrid::setColumnLinesOnly()
{
    setShowGrid(false);
    if (auto *cells = qobject_cast<GridCellDelegate *>(itemDelegate()))
        cells->setColumnLines(true);
}

void DbGrid::setEditable(bool editable)
{
    m_editable = editable;
    m_model->setEditable(editable);
    setEditTriggers(editable ? QAbstractItemView::AnyKeyPressed |
                                   QAbstractItemView::DoubleClicked |
                                   QAbstractItemView::EditKeyPressed
                             : QAbstractItemView::NoEditTriggers);
    if (auto *cells = qobject_cast<GridCellDelegate *>(itemDelegate()))
        cells->setMarksCurrentCell(editable);
    applyWidths();
    followDataset();
}

void DbGrid::setFonts(const QFont &cells, const QFont &emphasis)
{
    setFont(cells);
    horizontalHeader()->setFont(emphasis);
    if (auto *delegate = qobject_cast<GridCellDelegate *>(itemDelegate()))
        delegate->setEmphasisFont(emphasis);
}

QString DbGrid::currentColumnName() const
{
    // With no current cell the column is -1, and value() then gives a default entry instead of
    // reading outside the list.
    return m_model->gridColumns().value(currentIndex().column()).name;
}

// Opens a cell's editor, first putting the dataset into Edit if the cell is in its current row.
// Cells that cannot be written, and calls while an editor is open, go straight to the base class.
bool DbGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (!m_editable || !index.isValid() || !m_model->isEditable(index.column()) ||
        state() == QAbstractItemView::EditingState)
        return QTableView::edit(index, trigger, event);
    // The view also calls this when the current cell merely changes. Such a trigger must not start
    // editing the row, so only the enabled ones go on, along with AllEditTriggers, which the
    // one-argument edit() passes.
    if (!(editTriggers() & trigger) && trigger != QAbstractItemView::AllEditTriggers)
        return QTableView::edit(index, trigger, event);
    // typing in a cell of the current row starts editing that row
    const int row = m_model->datasetRow(index.row());
    if (m_dataset->state() == dataset::State::Browse && row >= 0 &&
        row == m_dataset->currentRow())
        m_dataset->edit();
    // Checked after edit(), which may not have started the editing: only a row the model counts as
    // being written gets an editor.
    if (!m_model->isWrittenRow(index.row()))
        return false;
    if (!QTableView::edit(index, trigger, event))
        return false;
    if (QWidget *editor = indexWidget(index)) {
        // The filter installed last is asked first, so editorEvent sees Enter before the
        // delegate's own filter can close the editor.
        editor->installEventFilter(this);
        // a text changed without a key (pasted from the menu) is told as well
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            connect(line, &QLineEdit::textEdited, this, [this, line] {
                // An editor that has been closed may live on for a moment; its text would be told
                // under the name of whichever cell is current by then.
                if (line == openEditor())
                    emit cellTyped(currentColumnName(), line->text());
            });
    }
    return true;
}

QWidget *DbGrid::openEditor() const
{
    if (state() != QAbstractItemView::EditingState)
        return nullptr;
    return indexWidget(currentIndex());
}

// The text is committed before the editor closes, as closing alone drops it. With no editor open
// nothing happens, so a second call is harmless: currentRowMoved calls this and its post() does so
// again through beforePost.
void DbGrid::writeOpenEditor()
{
    if (QWidget *editor = openEditor()) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void DbGrid::closeOpenEditor()
{
    if (QWidget *editor = openEditor())
        closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// Returns true when the key has been dealt with and must not reach the editor.
bool DbGrid::editorEvent(QWidget *editor, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const QString column = currentColumnName();
            writeOpenEditor();
            // Focus returns to the grid before the signal, so that a listener moving it elsewhere
            // has the last word.
            setFocus();
            emit enterPressed(column);
            return true;
        }
        // the keypad's decimal key gives the decimal comma, as in the fields
        const int column = m_model->datasetColumn(currentIndex().column());
        auto *line = qobject_cast<QLineEdit *>(editor);
        if (line && column >= 0 &&
            (key->key() == Qt::Key_Period || key->key() == Qt::Key_Comma)) {
            const dataset::NumberKind kind = dataset::numberKind(m_dataset->column(column));
            if (kind == dataset::NumberKind::Decimal || kind == dataset::NumberKind::Amount) {
                // A second comma is swallowed: "37" becomes "37,", while "37,5" stays as it is.
                // Columns of other kinds get the key as typed.
                if (!line->text().contains(QLatin1Char(',')))
                    line->insert(QStringLiteral(","));
                return true;
            }
        }
    } else if (event->type() == QEvent::KeyRelease) {
        // the release of a key that closed an editor may reach that editor after another opened
        auto *line = qobject_cast<QLineEdit *>(editor);
        // A typed character has already been told through textEdited, so listeners hear the same
        // text again here and must bear the repeat.
        if (line && editor == openEditor())
            emit cellTyped(currentColumnName(), line->text());
    }
    return false;
}

void DbGrid::currentRowMoved(const QModelIndex &current)
{
    if (m_following || !current.isValid() || m_model->isReplacingRows())
        return;
    const int row = m_model->datasetRow(current.row());
    const dataset::State state = m_dataset->state();
    // leaving the row being written posts it
    if (m_editable && (state == dataset::State::Edit || state == dataset::State::Insert)) {
        if (m_model->isWrittenRow(current.row()))
            return;
        writeOpenEditor();
        const int column = current.column();
        if (!m_dataset->post()) {
            followDataset();
            return;
        }
        // the rows stand as before: the inserted one is stored where it was shown
        const QModelIndex target = m_model->index(current.row(), column);
        const int stored = m_model->datasetRow(target.row());
        if (stored >= 0)
            m_dataset->moveTo(stored);
        followDataset();
        return;
    }
    if (row < 0 || !m_dataset->moveTo(row))
        followDataset(); // the dataset refuses to move while a row is edited
}

bool DbGrid::atTop() const
{
    return verticalScrollBar()->value() == verticalScrollBar()->minimum();
}

void DbGrid::readRowsAbove()
{
    if (!m_dataset->canFetchBackward())
        return;
    // The number of the first row in view is taken before the fetch, since the rows that come push
    // it down: with row 0 on top and 50 rows come, row 50 goes back to the top.
    const int top = qMax(0, rowAt(0));
    // At least two views' worth: 680 pixels of 17-pixel rows ask for 80 rows, a smaller view for
    // PageRows.
    const int came = m_dataset->fetchBackward(qMax(PageRows, 2 * viewport()->height() / shownRowHeight()));
    if (came <= 0)
        return;
    // The scroll range has to count the new rows before scrollTo picks a place in it.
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
    widthsNow();
    QVector<dataset::DatasetModel::GridColumn> result = m_model->gridColumns();
    for (int i = 0; i < result.size(); ++i)
        result[i].width = columnWidth(i);
    return result;
}

QVector<dataset::CsvExport::Column> DbGrid::shownColumns() const
{
    widthsNow();
    QVector<dataset::CsvExport::Column> shown;
    const QHeaderView *header = horizontalHeader();
    const auto &columns = m_model->gridColumns();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int section = header->logicalIndex(visual);
        if (section < 0 || section >= columns.size() || header->isSectionHidden(section))
            continue;
        const dataset::Dataset *d = m_model->dataset();
        const int index = d->columnIndex(columns[section].name);
        shown.append({columns[section].name,
                      m_model->headerData(section, Qt::Horizontal).toString(),
                      header->sectionSize(section), index >= 0 && d->column(index).unitPrice});
    }
    return shown;
}

void DbGrid::setStretchColumn(const QString &column)
{
    // applyWidths compares names exactly, so the name is put in capitals here.
    m_stretch = column.toUpper();
    applyWidths();
}

void DbGrid::applyWidths()
{
    if (onPageNotShown(this))
        m_widthsWhenShown = true;
    else
        setWidths();
}

void DbGrid::widthsNow() const
{
    if (m_widthsWhenShown)
        const_cast<DbGrid *>(this)->setWidths();
}

void DbGrid::setWidths()
{
    m_widthsWhenShown = false;
    const auto &columns = m_model->gridColumns();
    for (int i = 0; i < columns.size(); ++i) {
        const bool stretch = columns[i].name == m_stretch;
        horizontalHeader()->setSectionResizeMode(i, stretch ? QHeaderView::Stretch
                                                            : QHeaderView::Interactive);
        if (!stretch && columns[i].width > 0)
            setColumnWidth(i, columns[i].width);
    }
    fitColumns(0, m_model->rowCount() - 1);
}

bool DbGrid::loadColumns(const QString &path)
{
    const std::optional<GridColumns> read = readGridLayout(path);
    if (!read)
        return false;
    GridColumns known;
    for (auto c : *read) {
        const QString renamed = m_renamed.value(c.name.toUpper());
        if (!renamed.isEmpty() && std::none_of(read->begin(), read->end(), [&](const auto &o) {
                return o.name.compare(renamed, Qt::CaseInsensitive) == 0;
            }))
            c.name = renamed;
        if (m_dataset->columnIndex(c.name) >= 0)
            known.append(c);
    }
    if (known.isEmpty())
        return false;
    setColumns(known);
    return true;
}

bool DbGrid::saveColumns(const QString &path) const
{
    return writeGridLayout(path, columns());
}

void DbGrid::setFittedColumns(const QStringList &columns)
{
    // Tested before the new list is stored, so replacing one list of names with another does not
    // connect twice. The handler reads m_fitted at each call and measures only the rows that came.
    if (m_fitted.isEmpty())
        connect(m_model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &, int first, int last) { fitColumns(first, last); });
    m_fitted = columns;
    fitColumns(0, m_model->rowCount() - 1);
}

void DbGrid::rowsChangedInPlace(const QModelIndex &top, const QModelIndex &bottom)
{
    if (!m_fitted.isEmpty()) {
        if (onPageNotShown(this))
            m_fitWhenShown = true; // the widths the user gave stay
        else
            fitColumns(top.row(), bottom.row());
    }
    // all the rows new: with room below them and more to read, the view reads on, as after a reset
    if (m_model->isReplacingRows() && top.row() == 0 && bottom.row() == m_model->rowCount() - 1 &&
        !m_dataset->allFetched() && isVisible())
        updateGeometries();
}

void DbGrid::fitColumns(int first, int last)
{
    m_widths.setFont(font());
    for (const QString &name : m_fitted) {
        const int column = m_model->modelColumn(name);
        if (column < 0)
            continue;
        int widest = 0;
        for (int row = first; row <= last; ++row)
            widest = qMax(widest, m_widths.of(m_model->index(row, column).data().toString()));
        const int wanted = widest + 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8;
        if (columnWidth(column) < wanted)
            setColumnWidth(column, wanted);
    }
}

void DbGrid::fillAboveTheLastRows()
{
    // Reads only while browsing, with the end of the list held and earlier rows left to fetch. A
    // hidden grid is passed over, as its height does not yet tell how many rows will show.
    if (m_dataset->state() != dataset::State::Browse || !m_dataset->allFetched() ||
        !m_dataset->canFetchBackward() || m_dataset->currentRow() < 0 || !isVisible())
        return;
    // the window holds every row from its start to the end of the list: too few of them to
    // fill the view, the rows before come too
    const int visibleRows = viewport()->height() / shownRowHeight();
    // A view of 340 pixels fits 20 rows of 17; with 5 held, 15 more are asked for.
    if (m_dataset->fetchedRows() < visibleRows)
        m_dataset->fetchBackward(visibleRows - m_dataset->fetchedRows());
}

void DbGrid::followDataset()
{
    m_followWhenShown = onPageNotShown(this);
    if (m_followWhenShown)
        return;
    fillAboveTheLastRows();
    m_following = true;
    const int row = m_dataset->state() == dataset::State::Insert && m_model->pendingRow() >= 0
                        ? m_model->pendingRow()
                        : m_model->modelRow(m_dataset->currentRow());
    // rows just replaced are laid out at the next turn: scrolled to before that, the row would
    // be sought in the old layout's range, and the position bar would read the old offsets
    executeDelayedItemsLayout();
    if (row >= 0 && row < m_model->rowCount()) {
        const int column = qMax(0, currentIndex().column());
        setCurrentIndex(m_model->index(row, column));
        scrollTo(m_model->index(row, column));
    } else {
        selectionModel()->clearCurrentIndex();
        clearSelection();
    }
    m_following = false;
    showPosition(); // rows replaced may stand where the old ones stood in the view
}

void DbGrid::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        event->ignore(); // the window decides what a copy means
        return;
    }
    if (m_editable && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        emit enterPressed(currentColumnName());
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
    const int visibleRows = qMax(1, viewport()->height() / shownRowHeight());
    // Earlier rows are read before the base class handles the key, so that it has somewhere to go:
    // with 20 rows in view, PageUp from row 7 would otherwise stop at the first row held.
    if ((event->key() == Qt::Key_Up && currentIndex().row() <= 0) ||
        (event->key() == Qt::Key_PageUp && currentIndex().row() < visibleRows))
        readRowsAbove();
    QTableView::keyPressEvent(event);
}

void DbGrid::wheelEvent(QWheelEvent *event)
{
    // A positive delta is a turn upwards. Wheel events over the position bar come here too,
    // through eventFilter.
    if (event->angleDelta().y() > 0 && atTop())
        readRowsAbove();
    QTableView::wheelEvent(event);
}

void DbGrid::titleClicked(int section)
{
    // The ordering stays as it is while a row is being written or a search is open.
    if (m_dataset->state() != dataset::State::Browse)
        return;
    const QString name = m_model->gridColumns().value(section).name;
    m_dataset->toggleOrdering(name);
    // All titles are told, not just the one clicked, since the column that gave the ordering
    // before changes its look as well.
    m_model->headerDataChanged(Qt::Horizontal, 0, m_model->columnCount() - 1);
}

} // namespace controls
