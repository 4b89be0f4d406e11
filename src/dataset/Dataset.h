#pragma once

#include "Attachment.h"
#include "DbError.h"
#include "Keyset.h"
#include "SqlParts.h"
#include "Statement.h"
#include "Transaction.h"
#include "Value.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

namespace dataset
{

enum class State { Inactive, Browse, Edit, Insert, DeletePending, Search };

struct Column {
    QString name;        // the name the result gives it
    QString tableColumn; // its name in the update table; empty when it is not the table's own
    short type = 0;      // SQL_* type of the client library
    short scale = 0;
    bool upperCase = false;
    bool emptyIsNull = false;
    bool readOnly = false;
    bool yesNo = false; // "S" / "N"
    int maxBytes = 0;   // text columns: the most the table column holds (UTF-8 bytes)
    QString displayLabel;
    QString gridLabel;

    bool isOwn() const { return !tableColumn.isEmpty(); }
    bool isText() const;
    bool isNumeric() const;
    bool isDate() const;
};

// One ordering item: a column with its ascending and descending forms.
struct OrderingItem {
    QString column;
    QString ascending;
    QString descending;
};

// A statement with its parameter values, ready for another query (the print statements).
struct BoundStatement {
    QString sql;
    QMap<QString, db::Value> parameters;
};

// A live query over one table: fetches rows as they are needed, edits one row at a time, writes
// it back by key and commits at once. Reads through a read-only transaction of its own; writes
// through the window's transaction.
//
// The rows held are a window of the list: it starts at the first row when opened, and grows
// forward and backward as the views ask. Far rows (the last one, a search's match, a row sought
// by key) are reached by their ordering values and key, never by counting rows: the window is
// then replaced by the rows from there on, so that every jump costs the same however big the
// table is and wherever the row stands. Look-ups read their lists from the top, so that a
// drop-down shows the list from its first row; following their source to a row not held, they
// too move to it by key.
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

    Dataset(db::Attachment &connection, db::Transaction &writeTransaction,
            QObject *parent = nullptr);
    ~Dataset() override;

    // Settings, given before opening.
    void setSql(const QString &sql);
    const QString &sql() const { return m_sql; }
    void setKeyLinks(const QStringList &keys); // "COMUNI.CODICE" or "CODICE"
    QStringList keyColumns() const { return m_keys; }
    void setGeneratorLink(const QString &column, const QString &generator);
    void setDefaultValue(const QString &column, const db::Value &value);
    void setOrderingItems(const QStringList &items); // "DESCRIZIONE=DESCRIZIONE;DESCRIZIONE DESC"
    void setUpperCaseColumns(const QStringList &columns);
    void setEmptyIsNullColumns(const QStringList &columns);
    void setYesNoColumns(const QStringList &columns);
    void setReadOnlyColumns(const QStringList &columns);
    void setLabels(const QMap<QString, QString> &display, const QMap<QString, QString> &grid = {});
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }
    void setDeletePrompt(const QString &prompt) { m_deletePrompt = prompt; }
    // Rows are fetched this many at a time, as the view asks for them.
    void setFetchBatch(int rows) { m_batch = qMax(1, rows); }

    // Parameters of the statement (":ANNO"), set by hand or from a master.
    void setParameter(const QString &name, const db::Value &value);
    db::Value parameter(const QString &name) const { return m_parameters.value(name.toUpper()); }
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
    void setAsleep(bool asleep);
    bool isAsleep() const { return m_asleep; }

    // Look-up: this dataset stands on the row whose key equals the source's column (key seeking),
    // and a move made here while the source is edited writes the key into the source (while it
    // searches, the key becomes the column's criterion).
    void setKeySource(Dataset *source, const QString &sourceColumn,
                      const QString &keyColumn = QString());
    // Off, the look-up stays where it is when the source moves; turned on again it catches up.
    void setKeySeeking(bool on);
    // A look-up that never follows its source (it only gives criteria) keeps its row when read
    // again.
    void setNeverFollows(bool never) { m_neverFollows = never; }
    // Stands on the source's row now, even while key seeking is off.
    void followSourceNow();
    // The move now being announced follows the source: it is nobody's choice.
    bool isFollowingSource() const { return m_following; }
    Dataset *keySource() const { return m_keySource; }
    // The source's column the look-up's key goes into.
    const QString &keySourceColumn() const { return m_keySourceColumn; }
    // When off, opening reads no row until one is asked for.
    void setAutoFetchFirst(bool on) { m_autoFetchFirst = on; }

    // Ordering: item n (from 1) ascending is n, descending is -n.
    void setOrdering(int item);
    int ordering() const { return m_ordering; }
    QString orderingColumn() const;
    bool orderingDescending() const { return m_ordering < 0; }
    const QVector<OrderingItem> &orderingItems() const { return m_orderingItems; }
    // Switches to this column's ascending form, or flips the direction if it is already current.
    void toggleOrdering(const QString &column);

    void open();
    void close();
    // Reads again from the server and returns to the same row (by key) when it still exists.
    void refresh();
    // Reads only the current row again, in place: the other rows held stay as they are. A row
    // no longer in the list is taken out. False when there was no row or it is gone.
    bool refreshCurrentRow();
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    bool isEditing() const
    {
        return m_state == State::Edit || m_state == State::Insert ||
               m_state == State::DeletePending;
    }

    // Rows.
    int columnCount() const { return m_columns.size(); }
    const Column &column(int index) const { return m_columns[index]; }
    int columnIndex(const QString &name) const;
    // Rows held now, numbered from the first row of the window.
    int fetchedRows() const { return m_rows.size(); }
    // The window reaches the last row of the list.
    bool allFetched() const { return !m_cursor && m_pending.isEmpty(); }
    // Fetches up to `rows` more at the end of the window; returns how many came.
    int fetchMore(int rows);
    void fetchAll();
    // The window does not start at the first row of the list: rows before it can be read.
    bool canFetchBackward() const { return isOpen() && !m_atStart; }
    // Reads up to `rows` rows before the window and puts them at its start (the current row's
    // number grows by as many); returns how many came.
    int fetchBackward(int rows);
    int currentRow() const { return m_current; }
    // Where row `row` of the window stands in the whole list, from 0 (first) to 1 (last): exact
    // when the whole list is held, otherwise estimated from its ordering value between the
    // list's first and last ones (nothing is counted); nullopt when it cannot be told.
    std::optional<double> estimatedPosition(int row);
    // Moves to about `fraction` of the list (0 first, 1 last), estimated the same way.
    bool moveNear(double fraction);
    // On the first row of the whole list.
    bool onFirstRow() const { return m_current == 0 && m_atStart; }
    bool isEmpty() const { return m_rows.isEmpty(); }
    const db::Value &rowValue(int row, int column) const { return m_rows[row][column]; }

    bool first();
    bool last();
    bool next();
    bool prior();
    bool moveTo(int row);
    // Moves to a row whose column equals the value: one held already, else the first of the
    // list, sought by the server.
    bool locate(const QString &column, const db::Value &value);
    // Moves to the first row whose value in the current ordering column starts with `prefix`
    // (ASCII letters compared without case), asking the server where it stands.
    bool locateIncremental(const QString &prefix);

    // The current row's values, or the row being edited, or the criteria in search.
    db::Value value(const QString &column) const;
    db::Value value(int column) const;
    // Only in edit, insert or search; applies upper case and empty-is-null.
    void setValue(const QString &column, const db::Value &value);
    bool isModified() const;
    // A field whose typed text cannot be read says so here; posting is refused with that message
    // until the field holds a readable text again or the edit ends.
    void setInputError(const QString &column, const QString &message);
    void clearInputError(const QString &column);
    bool hasInputErrors() const { return !m_inputErrors.isEmpty(); }
    // An operation of this dataset is running (a reconnection must not re-enter it).
    bool isBusy() const { return m_guardDepth > 0; }

    // Commands.
    void edit();
    void insert();
    void deleteRow(); // marks the row delete pending
    bool post();
    void cancel();
    void search();

    // Search criteria, kept as the user typed them.
    bool hasCriteria() const { return !m_criteria.isEmpty() || !m_detailCriteria.isEmpty(); }
    QMap<QString, QString> criteria() const { return m_criteria; }
    void clearCriteria();
    // The current statement with criteria (and ordering, unless told not to), and its parameter
    // values.
    BoundStatement boundStatement(bool withOrdering = true) const;
    // Rows the current statement gives, counted by the server; -1 when it could not be counted
    // (the failure was reported).
    qint64 countRows();

    // Errors of post and delete. A handler returns true when it has told the user itself: the
    // operation is then abandoned silently. Otherwise the default error box shows the server's
    // text.
    void setErrorHandler(std::function<bool(const db::DbError &)> handler)
    {
        m_onError = std::move(handler);
    }
    void setDeleteErrorHandler(std::function<bool(const db::DbError &)> handler)
    {
        m_onDeleteError = std::move(handler);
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
    // Runs one operation called from outside: a database error ends here, reported once (a lost
    // connection is dropped and told), and the operation gives `failed`. Nested calls pass the
    // error on to the outermost.
    template <typename Result, typename Operation>
    Result guarded(Result failed, Operation operation);
    void failure(const db::DbError &error);
    // Gives the views a consistent list after an operation stopped half-way.
    void endInterruptedChange();
    void connectionLost(const db::DbError &error);
    // The connection, attached again first if it was lost; abandons the operation silently when
    // that fails (the reconnection reported it).
    db::Attachment &server() const;
    void dropStaleCursor();
    // The row's record version; nullopt when the row no longer exists, null when the table
    // does not give one.
    std::optional<db::Value> readVersion(const QVector<db::Value> &key) const;
    void removeVanishedRow();
    void removeCurrentRow();
    QString keyCondition(const QVector<db::Value> &key, QMap<QString, db::Value> *parameters) const;
    void describe();
    // The ordering as terms with the key last, so that every row has one place; empty when
    // rows can only be read from the top (no key, an ordering that is not a column, a look-up).
    void computeTerms();
    QVector<db::Value> termValues(const QVector<db::Value> &row) const;
    void startCursor();
    // Rows read when a list opens or jumps: one screen, or the batch when smaller.
    int firstPiece() const;
    // Keeps `cursor` as the one the rows come from, with the connection it was opened on.
    void setCursor(std::unique_ptr<db::Statement> cursor);
    // Opens a cursor over the rows of the statement that also satisfy `part`, in the ordering
    // or its reverse; `limit` > 0 reads at most that many.
    std::unique_ptr<db::Statement> openPart(const KeysetPart &part, bool reversed,
                                            int limit = 0) const;
    // Moves to the first row of the list satisfying `part`; false when there is none.
    bool showFirstWhere(const KeysetPart &part);
    // The first row of the list satisfying `part`, or an empty row.
    QVector<db::Value> firstRowWhere(const KeysetPart &part) const;
    // Replaces the window with `row` and the rows after it (`after` of them, a screen when
    // negative); `row` becomes current.
    void showFrom(const QVector<db::Value> &row, int after = -1);
    // Reads the list's first and last ordering values once; false when there are none.
    bool readBounds();
    // The first row of the list after `boundary`, or an empty row.
    QVector<db::Value> firstRowAfter(const QVector<db::Value> &boundary) const;
    // Replaces the window with the last rows of the list.
    void showLastRows();
    // Makes `row` (by key) current: near the top the window starts at the first row, otherwise
    // at the row itself. False when the row is not in the list.
    bool showRow(const QVector<db::Value> &row);
    const QVector<db::Value> &rowAt(int row) const { return m_rows[row]; }
    QStringList conditions(QMap<QString, db::Value> *parameters) const;
    QString orderingSql() const;
    void bind(db::Statement &statement, const QMap<QString, db::Value> &parameters) const;
    QMap<QString, db::Value> allParameters() const;
    // The condition that picks the row by its key, in the statement's own names.
    KeysetPart rowByKey(const QVector<db::Value> &row) const;
    QVector<db::Value> readRowByKey(const QVector<db::Value> &row);
    // The row as the list has it now; nullopt when it is no longer in the list.
    std::optional<QVector<db::Value>> rereadRow(const QVector<db::Value> &row) const;
    bool writeRow();
    bool deleteCurrent();
    // Writes through the window's transaction and commits; a failure is reported and rolled back.
    // Gives the rows the statement touched, or -1 after a failure.
    qint64 runAndCommit(const QString &sql, const QMap<QString, db::Value> &parameters,
                        bool deleting);
    void reportError(const db::DbError &error, bool deleting);
    void setState(State state);
    db::Value normalised(const Column &column, const db::Value &value) const;
    QVector<db::Value> keyOf(const QVector<db::Value> &row) const;
    // The first row of the list that satisfies `wanted`, read from the top.
    bool locateByScan(const std::function<bool(const QVector<db::Value> &)> &wanted);
    void masterMoved();
    void leaveRowsForLater();
    // The rows are to be read at the next use: no cursor, nothing pending, the window at the top.
    void markRowsLeft();
    // Reads the rows left for later, if any; false when they could not be read.
    bool wakeIfLeft();
    void requery();
    // Reads the rows afresh from the server, with no current row yet.
    void reread();
    // The first row of the window that satisfies `wanted`, fetching as far as needed.
    int findRow(const std::function<bool(const QVector<db::Value> &)> &wanted);
    void clearRows();
    void finishReset();
    void followKeySource();
    // The row holding the source's key, NotFound for none. One not held is read by key, with
    // `rowsAfter` more (-1: the rest of a screen).
    int sourceKeyRow(int rowsAfter);
    // Reads a look-up's rows again, standing on the source's row.
    void refreshLookup();
    // A look-up moved by a command (not by following) while its source is edited: the source
    // takes the key of the row it now stands on.
    // The current row's key into the source being edited; into the source searching only for
    // a row chosen (`choice`).
    void writeKeyToSource(bool choice = false);
    QStringList criteriaConditions(const SqlParts &parts, const QVector<Column> &columns,
                                   const QMap<QString, QString> &criteria, const QString &prefix,
                                   QMap<QString, db::Value> *parameters) const;
    QString masterSearchCondition(Dataset &detail, const QMap<QString, QString> &criteria, int n,
                                  QMap<QString, db::Value> *parameters) const;
    int requireColumn(const QString &name) const;

    db::Attachment &m_connection;
    db::Transaction &m_write;
    mutable db::Transaction m_read;
    std::unique_ptr<db::Statement> m_cursor;
    quint64 m_cursorGeneration = 0;
    QVector<SortTerm> m_terms;
    bool m_atStart = true;         // the window starts at the first row of the list
    QVector<KeysetPart> m_pending; // after the cursor, the rest of the list, read in this order
    // The first and last values of the ordering column in the list (nulls aside), once read.
    std::optional<QPair<db::Value, db::Value>> m_bounds;
    int m_cursorLeft = -1; // rows a limited cursor may still give; -1: not limited
    int m_guardDepth = 0;

    QString m_sql;
    SqlParts m_parts;
    QStringList m_keys;
    QString m_generatorColumn;
    QString m_generator;
    QMap<QString, db::Value> m_defaults;
    QStringList m_upperCase, m_emptyIsNull, m_yesNo, m_readOnlyColumns;
    QMap<QString, QString> m_displayLabels, m_gridLabels;
    bool m_readOnly = false;
    QString m_deletePrompt =
        QStringLiteral("Sei sicuro di voler cancellare la registrazione corrente?");
    int m_batch = 100;

    QMap<QString, db::Value> m_parameters;
    QPointer<Dataset> m_master;
    QMap<QString, QString> m_masterLinks;
    QStringList m_statementParameters;
    bool m_masterSearch = false;
    bool m_asleep = false;
    bool m_rowsLeftForLater = false; // asleep when the master moved: the rows are to be read
    QVector<QPointer<Dataset>> m_searchDetails;
    QVector<QPair<QPointer<Dataset>, QMap<QString, QString>>> m_detailCriteria;
    QPointer<Dataset> m_keySource;
    QString m_keySourceColumn;
    QString m_lookupKey;
    bool m_keySeeking = true;
    bool m_neverFollows = false;
    bool m_following = false;
    bool m_autoFetchFirst = true;
    bool m_resetting = false;    // rows are being replaced: no row-by-row signals
    bool m_changingRows = false; // between the announcement of new rows and their arrival

    QVector<OrderingItem> m_orderingItems;
    int m_ordering = 0;

    QVector<Column> m_columns;
    QHash<QString, int> m_columnByName; // the columns' positions by their names in capitals
    QVector<QVector<db::Value>> m_rows;
    int m_current = -1;
    State m_state = State::Inactive;
    QVector<db::Value> m_buffer; // the row being edited or inserted
    db::Value m_editVersion;     // record version of the edited row when the edit began
    QMap<QString, QString> m_inputErrors;
    QMap<QString, QString> m_criteria;
    QMap<QString, QString> m_searchBuffer;

    std::function<bool(const db::DbError &)> m_onError;
    std::function<bool(const db::DbError &)> m_onDeleteError;
};

// Upper-cases the ASCII letters only, as the archive's comparisons do.
QString asciiUpper(const QString &text);

} // namespace dataset

Q_DECLARE_METATYPE(dataset::State)
