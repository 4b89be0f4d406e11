#pragma once

#include "Attachment.h"
#include "Column.h"
#include "ColumnSet.h"
#include "DbError.h"
#include "EditBuffer.h"
#include "LookupLink.h"
#include "MasterLink.h"
#include "OperationGuard.h"
#include "RowQuery.h"
#include "RowWindow.h"
#include "SearchCriteria.h"
#include "Statement.h"
#include "Transaction.h"
#include "Value.h"

#include <QMap>
#include <QObject>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

namespace dataset
{

enum class State { Inactive, Browse, Edit, Insert, DeletePending, Search };

// A live query over one table: fetches rows as they are needed, edits one row at a time, writes
// it back by key and commits at once. Reads through a read-only transaction of its own; writes
// through the window's transaction.
//
// The one class windows and controls talk to. It keeps the state (browse, edit, insert, delete
// pending, search), announces moves, and runs every operation that reaches the archive through
// one guard that reports a database error once; a lost connection is attached again at the next
// command. The work is done by
// its parts: the statement it reads by (RowQuery), the rows it holds (RowWindow), the row being
// edited (EditBuffer), the criteria (SearchCriteria), and its ties to a master (MasterLink) and
// to a look-up's source (LookupLink). Look-ups read their lists from the top, so that a
// drop-down shows the list from its first row; following their source to a row not held, they
// move to it by key.
class Dataset : public QObject
{
    Q_OBJECT
public:
    static const QString MessageConnectionLost;
    static const QString MessageChangedByOther;
    static const QString MessageDeletedByOther;
    static const QString MessageInUse;
    static const QString MessageOverflow;
    static const QString MessageTooLong;
    static const QString MessageDatabaseError; // %1: the server's own text
    static const QString MessageRequired;      // %1: the field's label

    Dataset(db::Attachment &connection, db::Transaction &writeTransaction,
            QObject *parent = nullptr);
    ~Dataset() override;

    // Settings, given before opening.
    void setSql(const QString &sql);
    const QString &sql() const { return m_query.sql(); }
    // The table rows are written to: the first of the FROM.
    const QString &tableName() const { return m_query.parts().table; }
    void setKeyLinks(const QStringList &keys) { m_columns.setKeys(keys); } // "COMUNI.CODICE"
    QStringList keyColumns() const { return m_columns.keys(); }
    void setGeneratorLink(const QString &column, const QString &generator)
    {
        m_edit.setGenerator(column, generator);
    }
    void setDefaultValue(const QString &column, const db::Value &value)
    {
        m_edit.setDefault(column, value);
    }
    // "DESCRIZIONE=DESCRIZIONE;DESCRIZIONE DESC"; an item may order its column by a copy of it
    // kept in capitals ("DOCUMENTO=ORD_DOCUMENTO;ORD_DOCUMENTO DESC"), which a search by typing
    // then seeks
    void setOrderingItems(const QStringList &items) { m_query.setOrderingItems(items); }
    void setUpperCaseColumns(const QStringList &columns) { m_columns.setUpperCase(columns); }
    void setEmptyIsNullColumns(const QStringList &columns) { m_columns.setEmptyIsNull(columns); }
    void setYesNoColumns(const QStringList &columns) { m_columns.setYesNo(columns); }
    void setReadOnlyColumns(const QStringList &columns) { m_columns.setReadOnly(columns); }
    // A row with one of these empty (null or blank) is refused, in words naming the field.
    void setRequiredColumns(const QStringList &columns) { m_columns.setRequired(columns); }
    // Prices of one unit: shown with the decimals they have beyond two ("35,216").
    void setUnitPriceColumns(const QStringList &columns) { m_columns.setUnitPrice(columns); }
    void setLabels(const QMap<QString, QString> &display, const QMap<QString, QString> &grid = {})
    {
        m_columns.setLabels(display, grid);
    }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }
    void setDeletePrompt(const QString &prompt) { m_deletePrompt = prompt; }
    // Rows are fetched this many at a time, as the view asks for them.
    void setFetchBatch(int rows) { m_window.setBatch(rows); }

    // Parameters of the statement (":ANNO"), set by hand or from a master.
    void setParameter(const QString &name, const db::Value &value)
    {
        m_query.setParameter(name, value);
    }
    db::Value parameter(const QString &name) const { return m_query.parameter(name); }
    // Rows follow the master's current row: {"ANNO", "ANNO"} keeps this dataset's ANNO equal to the
    // master's ANNO, binding the parameter :ANNO where the statement has one and adding the
    // condition otherwise. The rows are read again whenever the master moves, and a new row takes
    // the master's values.
    void setMasterLink(Dataset *master, const QMap<QString, QString> &columnToMasterColumn);
    // Criteria entered here while the master searches select master rows that have a matching row
    // here; this dataset's own rows stay unfiltered.
    void setMasterSearch(bool on);
    // A detail out of sight leaves its master's moves for later: asleep, it opens without
    // reading and only lets go of the rows it holds when the master moves; it reads the current
    // ones when woken or when it is next moved, edited or searched. Scrolling the master then
    // costs no read here.
    void setAsleep(bool asleep)
    {
        m_masterLink.setAsleep(asleep);
        if (!asleep)
            wakeIfLeft();
    }
    bool isAsleep() const { return m_masterLink.isAsleep(); }

    // Look-up: this dataset stands on the row whose key equals the source's column (key seeking),
    // and a move made here while the source is edited writes the key into the source (while it
    // searches, the key becomes the column's criterion).
    void setKeySource(Dataset *source, const QString &sourceColumn,
                      const QString &keyColumn = QString());
    // Off, the look-up stays where it is when the source moves; turned on again it catches up.
    void setKeySeeking(bool on);
    // A look-up that never follows its source (it only gives criteria) keeps its row when read
    // again.
    void setNeverFollows(bool never) { m_lookup.setNeverFollows(never); }
    // Stands on the source's row now, even while key seeking is off.
    void followSourceNow();
    // A look-up's list browsed before a choice (a name being typed into its box): moves to the
    // first row whose ordering column starts with `prefix`, as locateIncremental does, writing
    // nothing into the source; the move is announced as following, nobody's choice yet.
    bool seekBeforeChoosing(const QString &prefix);
    // The current row becomes the choice: its key goes into the source being edited (a criterion
    // while the source searches), announced as a move of the user's.
    void chooseCurrent();
    // The move now being announced follows the source: it is nobody's choice.
    bool isFollowingSource() const { return m_lookup.isFollowing(); }
    Dataset *keySource() const { return m_lookup.source(); }
    // The source's column the look-up's key goes into.
    const QString &keySourceColumn() const { return m_lookup.sourceColumn(); }
    // When off, opening reads no row until one is asked for.
    void setAutoFetchFirst(bool on) { m_autoFetchFirst = on; }

    // Ordering: item n (from 1) ascending is n, descending is -n.
    void setOrdering(int item);
    int ordering() const { return m_query.ordering(); }
    QString orderingColumn() const { return m_query.orderingColumn(); }
    // What the rows are sorted by first: the ordering's column, or its copy in capitals.
    QString orderingExpression() const
    {
        return m_query.hasTerms() ? m_columns.at(m_query.terms().first().column).tableColumn
                                  : orderingColumn();
    }
    bool orderingDescending() const { return m_query.orderingDescending(); }
    const QVector<OrderingItem> &orderingItems() const { return m_query.orderingItems(); }
    // Switches to this column's ascending form, or flips the direction if it is already current.
    void toggleOrdering(const QString &column);

    void open();
    void close();
    // Reads again from the server and returns to the same row (by key) when it still exists.
    void refresh();
    // Reads only the current row again, in place: the other rows held stay as they are. A row
    // no longer in the list is taken out, unless `keepOutOfList`: the row being worked on then
    // stays in view, as it now is, until the user leaves it (a deleted row goes all the same).
    // False when there was no row or it is gone.
    bool refreshCurrentRow(bool keepOutOfList = false);
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    bool isEditing() const
    {
        return m_state == State::Edit || m_state == State::Insert ||
               m_state == State::DeletePending;
    }

    // Rows.
    int columnCount() const { return m_columns.count(); }
    const Column &column(int index) const { return m_columns.at(index); }
    int columnIndex(const QString &name) const { return m_columns.indexOf(name); }
    // Rows held now, numbered from the first row of the window.
    int fetchedRows() const { return m_window.size(); }
    // The window reaches the last row of the list.
    bool allFetched() const { return m_window.allFetched(); }
    // Fetches up to `rows` more at the end of the window; returns how many came.
    int fetchMore(int rows)
    {
        return m_guard.run<int>(0, [&] { return m_window.fetchMore(rows); });
    }
    void fetchAll()
    {
        while (!allFetched() && fetchMore(1000) > 0) {
        }
    }
    // The window does not start at the first row of the list: rows before it can be read.
    bool canFetchBackward() const { return isOpen() && !m_window.atStart(); }
    // Reads up to `rows` rows before the window and puts them at its start (the current row's
    // number grows by as many); returns how many came.
    int fetchBackward(int rows)
    {
        return m_guard.run<int>(0, [&] { return isOpen() ? m_window.fetchBackward(rows) : 0; });
    }
    int currentRow() const { return m_window.current(); }
    // Its rows are being replaced (the events delivered while the server is waited for come then).
    bool isResetting() const { return m_window.isResetting(); }
    // Where row `row` of the window stands in the whole list, from 0 (first) to 1 (last): exact
    // when the whole list is held, otherwise estimated from its ordering value between the
    // list's first and last ones (nothing is counted); nullopt when it cannot be told.
    std::optional<double> estimatedPosition(int row)
    {
        return m_guard.run<std::optional<double>>(std::nullopt,
                                                  [&] { return m_window.position(row); });
    }
    // Moves to about `fraction` of the list (0 first, 1 last), estimated the same way.
    bool moveNear(double fraction);
    // On the first row of the whole list.
    bool onFirstRow() const { return m_window.current() == 0 && m_window.atStart(); }
    bool isEmpty() const { return m_window.isEmpty(); }
    const db::Value &rowValue(int row, int column) const { return m_window.row(row)[column]; }

    bool first();
    bool last();
    bool next() { return moveTo(currentRow() + 1); } // from rows left for later: the first row read
    bool prior();
    bool moveTo(int row);
    // Moves to a row whose column equals the value: one held already, else the first of the
    // list, sought by the server.
    bool locate(const QString &column, const db::Value &value);
    // Moves to the first row whose value in the current ordering column starts with `prefix`
    // (ASCII letters compared without case), asking the server where it stands.
    bool locateIncremental(const QString &prefix);

    // The current row's values, or the row being edited, or the criteria in search.
    db::Value value(const QString &column) const { return value(columnIndex(column)); }
    db::Value value(int column) const;
    // Only in edit, insert or search; applies upper case and empty-is-null.
    void setValue(const QString &column, const db::Value &value);
    bool isModified() const;
    // A field whose typed text cannot be read says so here; posting is refused with that message
    // until the field holds a readable text again or the edit ends.
    void setInputError(const QString &column, const QString &message)
    {
        m_edit.setInputError(column, message);
    }
    void clearInputError(const QString &column) { m_edit.clearInputError(column); }
    bool hasInputErrors() const { return m_edit.hasInputErrors(); }
    // An operation of this dataset is running (a reconnection must not re-enter it).
    bool isBusy() const { return m_guard.isBusy(); }

    // Commands.
    void edit();
    void insert();
    void deleteRow(); // marks the row delete pending
    bool post();
    void cancel();
    void search();

    // Search criteria, kept as the user typed them.
    bool hasCriteria() const { return !m_search.isEmpty(); }
    QMap<QString, QString> criteria() const { return m_search.applied(); }
    void clearCriteria();
    // The current statement with criteria (and ordering, unless told not to), and its parameter
    // values.
    BoundStatement boundStatement(bool withOrdering = true) const
    {
        return m_query.boundStatement(withOrdering);
    }
    // The statement that reads the current row again by its key (after a post, when a look-up
    // follows its source); empty when there is no current row.
    BoundStatement currentRowStatement() const
    {
        const QVector<db::Value> *shown = m_window.currentRow();
        return shown ? m_query.rowByKeyStatement(*shown, true) : BoundStatement();
    }
    // Rows the current statement gives, counted by the server; -1 when it could not be counted
    // (the failure was reported).
    qint64 countRows()
    {
        return m_guard.run<qint64>(-1, [&] { return m_query.countRows(); });
    }

    // Errors of post and delete. A handler returns true when it has told the user itself: the
    // operation is then abandoned silently. Otherwise the default error box shows the server's
    // text.
    void setErrorHandler(std::function<bool(const db::DbError &)> handler)
    {
        m_edit.setErrorHandler(std::move(handler));
    }
    void setDeleteErrorHandler(std::function<bool(const db::DbError &)> handler)
    {
        m_edit.setDeleteErrorHandler(std::move(handler));
    }

signals:
    void stateChanged(dataset::State state);
    void afterScroll();
    void newRecord();
    void beforePost();
    void afterPost();
    // Row changes, each announced before and after, as item models need them.
    void rowsAboutToBeFetched(int first, int last);
    void rowsFetched(int first, int last);
    void rowChanged(int row);
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void aboutToReset();
    void reset();
    void fieldChanged(const QString &column);

private:
    // Its criteria lead its details in and out of search state.
    friend class SearchCriteria;

    // Gives the views a consistent list after an operation stopped half-way.
    void endInterruptedChange();
    void connectionLost(const db::DbError &error);
    // What the master link and the criteria (this dataset's and its details') add to the
    // statement.
    QStringList filterConditions(QMap<QString, db::Value> *parameters) const;
    void describe();
    void setState(State state);
    // Reads the rows afresh and stands on the first, announced (a look-up's source being edited
    // takes its key).
    void requery();
    void masterMoved();
    // Reads the rows left for later, if any; false when they could not be read.
    bool wakeIfLeft();
    void followKeySource();
    // The move now announced follows the source.
    void announceFollowing();
    // Makes the row found current.
    bool goTo(const RowWindow::Seek &seek);
    // Writes the row edited and puts it, as the archive now has it, in the window.
    bool writeRow();
    // The criteria typed here and in the details come into force; false when one cannot be read.
    bool applySearch();

    db::Attachment &m_connection;
    ColumnSet m_columns;
    RowQuery m_query;
    RowWindow m_window;
    EditBuffer m_edit;
    SearchCriteria m_search;
    MasterLink m_masterLink;
    LookupLink m_lookup;
    OperationGuard m_guard;
    State m_state = State::Inactive;
    bool m_readOnly = false;
    bool m_autoFetchFirst = true;
    QString m_deletePrompt =
        QStringLiteral("Sei sicuro di voler cancellare la registrazione corrente?");
};

} // namespace dataset

Q_DECLARE_METATYPE(dataset::State)
