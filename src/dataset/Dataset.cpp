#include "Dataset.h"

#include "CommandGuard.h"

#include "MessageService.h"
#include "NumberText.h"
#include "SqlParameters.h"
#include "TextCompare.h"

#include <QRegularExpression>
#include <QTimer>
#include <ibase.h>

namespace dataset
{

namespace
{

constexpr int NotFound = -1;
// Rows read at a jump: a screen; a view that shows more asks for them.
constexpr int ScreenRows = 50;

QString keyParameter(int i)
{
    return QStringLiteral("KEY_%1").arg(i);
}

QString columnParameter(int i)
{
    return QStringLiteral("COL_%1").arg(i);
}

QString quoted(const QString &identifier)
{
    return QLatin1Char('"') + identifier + QLatin1Char('"');
}

QDate parseDate(const QString &text)
{
    for (const char *format : {"d/M/yyyy", "d/M/yy", "d.M.yyyy", "yyyy-MM-dd"}) {
        const QDate d = QDate::fromString(text.trimmed(), QString::fromLatin1(format));
        if (d.isValid())
            return d.year() < 100 ? d.addYears(2000) : d;
    }
    return QDate();
}

// A criterion that cannot be read or cannot fit its column, with the message that says so.
class InvalidCriterion
{
public:
    QString message;
};

// Leaves the operation at once: the reason was already told to the user.
class Abandoned
{
};

InvalidCriterion unreadable(const QString &label, const QString &text)
{
    return {QStringLiteral("Valore di ricerca non valido per \"%1\": %2").arg(label, text)};
}

} // namespace

const QString Dataset::MessageConnectionLost = QStringLiteral(
    "La connessione con l'archivio si è interrotta. I dati non ancora salvati restano nella "
    "finestra: il programma si ricollegherà al prossimo comando.");
const QString Dataset::MessageChangedByOther =
    QStringLiteral("La registrazione è stata modificata da un altro utente: premere F6 per "
                   "annullare le modifiche, poi F2 per modificarla come è ora.");
const QString Dataset::MessageDeletedByOther =
    QStringLiteral("La registrazione è stata cancellata da un altro utente.");
const QString Dataset::MessageInUse =
    QStringLiteral("La registrazione è in uso da un altro utente: riprovare tra qualche istante.");
const QString Dataset::MessageOverflow = QStringLiteral(
    "Un importo o un totale supererebbe il massimo che l'archivio può contenere: l'operazione "
    "non è stata eseguita.");
const QString Dataset::MessageTooLong = QStringLiteral(
    "Un testo è più lungo di quanto l'archivio possa contenere: l'operazione non è stata "
    "eseguita.");
const QString Dataset::MessageDatabaseError = QStringLiteral("Errore dell'archivio: %1");

QString asciiUpper(const QString &text)
{
    QString result = text;
    for (QChar &c : result)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return result;
}

bool Column::isText() const
{
    return type == SQL_TEXT || type == SQL_VARYING || (type == SQL_BLOB);
}

bool Column::isNumeric() const
{
    return type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64 || type == SQL_FLOAT ||
           type == SQL_DOUBLE || type == SQL_D_FLOAT;
}

bool Column::isDate() const
{
    return type == SQL_TYPE_DATE || type == SQL_TIMESTAMP;
}

Dataset::Dataset(db::Attachment &connection, db::Transaction &writeTransaction, QObject *parent)
    : QObject(parent), m_connection(connection), m_write(writeTransaction),
      m_read(connection, db::Transaction::Access::ReadOnly)
{
}

template <typename Result, typename Operation>
Result Dataset::guarded(Result failed, Operation operation)
{
    struct Depth {
        int &n;
        explicit Depth(int &depth) : n(depth) { ++n; }
        ~Depth() { --n; }
    } depth(m_guardDepth);
    try {
        return operation();
    } catch (const db::DbError &error) {
        if (m_guardDepth > 1)
            throw;
        failure(error);
    } catch (const Abandoned &) {
        if (m_guardDepth > 1)
            throw;
        endInterruptedChange();
    }
    return failed;
}

void Dataset::endInterruptedChange()
{
    m_changingRows = false;
    if (m_resetting) {
        // the rows were being read afresh: the views get the (empty) result
        m_current = NotFound;
        finishReset();
        emit afterScroll();
    }
}

void Dataset::failure(const db::DbError &error)
{
    endInterruptedChange();
    if (error.isConnectionLost())
        connectionLost(error);
    else
        reportError(error, false);
}

void Dataset::connectionLost(const db::DbError &error)
{
    m_cursor.reset();
    CommandGuard::tell(m_connection, error);
}

db::Attachment &Dataset::server() const
{
    if (!m_connection.ensureConnected())
        throw Abandoned();
    return m_connection;
}

void Dataset::dropStaleCursor()
{
    // rows still to come from a connection that was dropped meanwhile will not come
    if (m_cursor && m_cursorGeneration != m_connection.generation())
        m_cursor.reset();
}

Dataset::~Dataset()
{
    m_cursor.reset();
    try {
        m_read.commit();
    } catch (const db::DbError &) {
    }
}

void Dataset::setSql(const QString &sql)
{
    m_sql = sql;
    m_parts = SqlParts::parse(sql);
    m_statementParameters = db::toPositional(sql).names;
}

void Dataset::setKeyLinks(const QStringList &keys)
{
    m_keys.clear();
    for (const QString &k : keys)
        m_keys.append(k.section(QLatin1Char('.'), -1).trimmed().toUpper());
}

void Dataset::setGeneratorLink(const QString &column, const QString &generator)
{
    m_generatorColumn = column.toUpper();
    m_generator = generator.toUpper();
}

void Dataset::setDefaultValue(const QString &column, const db::Value &value)
{
    m_defaults.insert(column.toUpper(), value);
}

void Dataset::setOrderingItems(const QStringList &items)
{
    m_orderingItems.clear();
    for (const QString &item : items) {
        OrderingItem o;
        o.column = item.section(QLatin1Char('='), 0, 0).trimmed().toUpper();
        const QString forms = item.section(QLatin1Char('='), 1);
        o.ascending = forms.section(QLatin1Char(';'), 0, 0).trimmed();
        o.descending = forms.section(QLatin1Char(';'), 1).trimmed();
        if (o.ascending.isEmpty())
            o.ascending = o.column;
        if (o.descending.isEmpty())
            o.descending = o.ascending + QStringLiteral(" DESC");
        m_orderingItems.append(o);
    }
}

namespace
{
QStringList upperCased(const QStringList &names)
{
    QStringList result;
    for (const QString &n : names)
        result.append(n.toUpper());
    return result;
}
} // namespace

void Dataset::setUpperCaseColumns(const QStringList &columns)
{
    m_upperCase = upperCased(columns);
}

void Dataset::setEmptyIsNullColumns(const QStringList &columns)
{
    m_emptyIsNull = upperCased(columns);
}

void Dataset::setYesNoColumns(const QStringList &columns)
{
    m_yesNo = upperCased(columns);
}

void Dataset::setReadOnlyColumns(const QStringList &columns)
{
    m_readOnlyColumns = upperCased(columns);
}

void Dataset::setLabels(const QMap<QString, QString> &display, const QMap<QString, QString> &grid)
{
    m_displayLabels = display;
    m_gridLabels = grid;
}

void Dataset::setParameter(const QString &name, const db::Value &value)
{
    m_parameters.insert(name.toUpper(), value);
}

void Dataset::setMasterLink(Dataset *master, const QMap<QString, QString> &columnToMasterColumn)
{
    if (m_master)
        disconnect(m_master, nullptr, this, nullptr);
    m_master = master;
    m_masterLinks.clear();
    for (auto it = columnToMasterColumn.begin(); it != columnToMasterColumn.end(); ++it)
        m_masterLinks.insert(it.key().section(QLatin1Char('.'), -1).toUpper(),
                             it.value().section(QLatin1Char('.'), -1).toUpper());
    if (m_master)
        connect(m_master, &Dataset::afterScroll, this, &Dataset::masterMoved);
}

void Dataset::setMasterSearch(bool on)
{
    m_masterSearch = on;
    if (m_master && on && !m_master->m_searchDetails.contains(this))
        m_master->m_searchDetails.append(this);
}

void Dataset::masterMoved()
{
    guarded(false, [&] {
        if (!isOpen() || isEditing())
            return true;
        if (m_state == State::Search)
            m_searchBuffer.clear();
        setState(State::Browse);
        if (m_asleep)
            leaveRowsForLater();
        else
            requery();
        return true;
    });
}

void Dataset::setAsleep(bool asleep)
{
    m_asleep = asleep;
    if (!asleep)
        wakeIfLeft();
}

void Dataset::leaveRowsForLater()
{
    if (m_rowsLeftForLater)
        return; // let go of already
    m_bounds.reset();
    clearRows();
    markRowsLeft();
    m_current = NotFound;
    finishReset();
    emit afterScroll();
}

void Dataset::markRowsLeft()
{
    m_rowsLeftForLater = true;
    m_cursor.reset();
    m_pending.clear();
    m_atStart = true;
}

bool Dataset::wakeIfLeft()
{
    // while the master searches, its values are criteria, not a row to read by
    if (!m_rowsLeftForLater || m_state != State::Browse ||
        (m_master && m_master->state() == State::Search))
        return true;
    const bool read = guarded<bool>(false, [&] {
        requery();
        return true;
    });
    if (!read)
        markRowsLeft(); // nothing to read on from; tried again at the next use
    return read;
}

void Dataset::clearRows()
{
    emit aboutToReset();
    m_resetting = true;
    m_cursor.reset();
    m_rows.clear();
}

void Dataset::finishReset()
{
    m_resetting = false;
    emit reset();
}

void Dataset::reread()
{
    m_bounds.reset();
    clearRows();
    m_current = NotFound;
    startCursor();
    fetchMore(firstPiece());
    m_rowsLeftForLater = false;
    finishReset();
}

void Dataset::requery()
{
    reread();
    m_current = m_rows.isEmpty() ? NotFound : 0;
    writeKeyToSource();
    emit afterScroll();
}

int Dataset::findRow(const std::function<bool(const QVector<db::Value> &)> &wanted)
{
    for (int row = 0;; ++row) {
        if (row >= m_rows.size() && (allFetched() || fetchMore(m_batch) == 0))
            return NotFound;
        if (wanted(rowAt(row)))
            return row;
    }
}

void Dataset::setKeySource(Dataset *source, const QString &sourceColumn, const QString &keyColumn)
{
    if (m_keySource)
        disconnect(m_keySource, nullptr, this, nullptr);
    m_keySource = source;
    m_keySourceColumn = sourceColumn.section(QLatin1Char('.'), -1).toUpper();
    m_lookupKey = keyColumn.section(QLatin1Char('.'), -1).toUpper();
    computeTerms();
    if (!m_keySource)
        return;
    connect(m_keySource, &Dataset::afterScroll, this, &Dataset::followKeySource);
    connect(m_keySource, &Dataset::stateChanged, this, &Dataset::followKeySource);
    connect(m_keySource, &Dataset::reset, this, &Dataset::followKeySource);
    connect(m_keySource, &Dataset::fieldChanged, this, [this](const QString &column) {
        if (column == m_keySourceColumn)
            followKeySource();
    });
}

int Dataset::sourceKeyRow(int rowsAfter)
{
    const QString keyColumn = m_lookupKey.isEmpty() ? m_keys.value(0) : m_lookupKey;
    const int index = columnIndex(keyColumn);
    if (index < 0)
        return m_current;
    const db::Value wanted = m_keySource->value(m_keySourceColumn);
    if (wanted.isNull())
        return NotFound;
    const auto matches = [&](const QVector<db::Value> &r) {
        return r[index] == wanted || r[index].toString() == wanted.toString();
    };
    for (int r = 0; r < m_rows.size(); ++r)
        if (matches(m_rows[r]))
            return r;
    if (allFetched() && m_atStart)
        return NotFound;
    // not among the rows held: the window moves to the row, sought by its key, instead of
    // reading the list down to it
    if (!m_terms.isEmpty() && m_keys.size() == 1 && m_keys.first() == keyColumn) {
        QVector<db::Value> probe(m_columns.size());
        probe[index] = wanted;
        const std::optional<QVector<db::Value>> found = rereadRow(probe);
        if (!found)
            return NotFound;
        showFrom(*found, rowsAfter);
        return m_current;
    }
    return findRow(matches);
}

void Dataset::refreshLookup()
{
    const QVector<db::Value> before =
        m_current >= 0 ? keyOf(rowAt(m_current)) : QVector<db::Value>();
    reread();
    // a drop-down shows the list from its top when the row stands near it
    while (m_rows.size() < 2 * m_batch && !allFetched() &&
           fetchMore(2 * m_batch - m_rows.size()) > 0) {
    }
    if (m_keySeeking) {
        m_current = sourceKeyRow(-1); // a drop-down opening: a screen from the row
    } else {
        // a look-up that only gives criteria keeps its row when that one is still held; one that
        // will follow again stands on none, not on a row its source has left
        m_current = NotFound;
        for (int r = 0; r < m_rows.size() && m_neverFollows && !before.isEmpty(); ++r)
            if (keyOf(m_rows[r]) == before) {
                m_current = r;
                break;
            }
    }
    const QVector<db::Value> after =
        m_current >= 0 ? keyOf(rowAt(m_current)) : QVector<db::Value>();
    // the same row read again is not a move; another one is the look-up catching up
    if (after != before) {
        m_following = true;
        emit afterScroll();
        m_following = false;
    }
}

void Dataset::setKeySeeking(bool on)
{
    const bool catchUp = on && !m_keySeeking;
    m_keySeeking = on;
    if (catchUp)
        followKeySource();
}

void Dataset::followSourceNow()
{
    if (m_keySeeking) {
        followKeySource();
        return;
    }
    m_keySeeking = true;
    followKeySource();
    m_keySeeking = false;
}

void Dataset::followKeySource()
{
    guarded(false, [&] {
        if (!m_keySeeking || !m_keySource || !isOpen() || m_state != State::Browse || m_following)
            return true;
        const QVector<db::Value> before =
            m_current >= 0 ? keyOf(rowAt(m_current)) : QVector<db::Value>();
        // following: only the row shown; the rows after it wait until somebody looks at them
        const int row = sourceKeyRow(0);
        const QVector<db::Value> after = row >= 0 ? keyOf(rowAt(row)) : QVector<db::Value>();
        if (row == m_current && after == before)
            return true; // not a real move: no after-scroll
        m_following = true;
        m_current = row;
        emit afterScroll();
        m_following = false;
        return true;
    });
}

void Dataset::writeKeyToSource(bool choice)
{
    if (!m_keySource || m_following || m_current < 0)
        return;
    const State s = m_keySource->state();
    // a criterion comes only from a row chosen, never from the look-up reading its list
    if (s != State::Edit && s != State::Insert && !(s == State::Search && choice))
        return;
    const QString keyColumn = m_lookupKey.isEmpty() ? m_keys.value(0) : m_lookupKey;
    const int index = columnIndex(keyColumn);
    if (index < 0)
        return;
    m_following = true; // the source's change must not move us again
    m_keySource->setValue(m_keySourceColumn, rowAt(m_current)[index]);
    m_following = false;
}

QString Dataset::orderingColumn() const
{
    const int index = qAbs(m_ordering) - 1;
    return index >= 0 && index < m_orderingItems.size() ? m_orderingItems[index].column : QString();
}

void Dataset::setOrdering(int item)
{
    guarded(false, [&] {
        if (qAbs(item) > m_orderingItems.size())
            return true;
        m_ordering = item;
        computeTerms();
        m_bounds.reset();
        if (!isOpen() || m_state != State::Browse)
            return true;
        const QVector<db::Value> row = m_current >= 0 ? rowAt(m_current) : QVector<db::Value>();
        if (row.isEmpty() || !showRow(row))
            requery();
        else
            emit afterScroll();
        return true;
    });
}

void Dataset::toggleOrdering(const QString &column)
{
    for (int i = 0; i < m_orderingItems.size(); ++i) {
        if (m_orderingItems[i].column.compare(column, Qt::CaseInsensitive) == 0) {
            const int item = i + 1;
            setOrdering(qAbs(m_ordering) == item ? -m_ordering : item);
            return;
        }
    }
}

QString Dataset::orderingSql() const
{
    // The column and the key, so that the server walks an index on both and gives the first
    // rows at once however big the table is.
    if (!m_terms.isEmpty())
        return keysetOrdering(m_terms, false);
    const int index = qAbs(m_ordering) - 1;
    if (index >= 0 && index < m_orderingItems.size()) {
        const OrderingItem &o = m_orderingItems[index];
        return m_ordering > 0 ? o.ascending : o.descending;
    }
    return m_parts.orderBy;
}

void Dataset::describe()
{
    db::Statement probe(server(), m_read, m_parts.compose({}, QString()));
    m_columns.clear();
    m_columnByName.clear();
    for (int i = 0; i < probe.columnCount(); ++i) {
        const db::ColumnInfo &info = probe.column(i);
        Column c;
        c.name = info.alias.toUpper();
        if (info.relation.compare(m_parts.table, Qt::CaseInsensitive) == 0)
            c.tableColumn = info.name.toUpper();
        c.type = info.type;
        c.scale = info.scale;
        if (info.type == SQL_TEXT || info.type == SQL_VARYING)
            c.maxBytes = info.length;
        c.upperCase = m_upperCase.contains(c.name);
        c.emptyIsNull = m_emptyIsNull.contains(c.name);
        c.yesNo = m_yesNo.contains(c.name);
        c.readOnly = m_readOnly || m_readOnlyColumns.contains(c.name) || !c.isOwn();
        c.displayLabel = m_displayLabels.value(c.name, c.name);
        c.gridLabel = m_gridLabels.value(c.name, c.displayLabel);
        if (!m_columnByName.contains(c.name)) // a repeated name means its first column
            m_columnByName.insert(c.name, m_columns.size());
        m_columns.append(c);
    }
    computeTerms();
}

void Dataset::computeTerms()
{
    m_terms.clear();
    if (m_keys.isEmpty() || m_columns.isEmpty())
        return;
    QVector<SortTerm> terms;
    const bool descending = m_ordering < 0;
    auto addColumn = [&](const QString &name) {
        const int index = columnIndex(name);
        if (index < 0 || !m_columns[index].isOwn())
            return false;
        for (const SortTerm &t : terms)
            if (t.column == index)
                return true;
        terms.append({m_parts.qualified(m_columns[index].tableColumn), index, descending});
        return true;
    };
    const int item = qAbs(m_ordering) - 1;
    if (item >= 0 && item < m_orderingItems.size()) {
        const OrderingItem &o = m_orderingItems[item];
        // an item ordering by more than its column keeps its own text and is read from the top
        if (o.ascending.compare(o.column, Qt::CaseInsensitive) != 0 || !addColumn(o.column))
            return;
    } else if (!m_parts.orderBy.isEmpty()) {
        return;
    }
    for (const QString &key : m_keys)
        if (!addColumn(key))
            return;
    m_terms = terms;
}

QVector<db::Value> Dataset::termValues(const QVector<db::Value> &row) const
{
    QVector<db::Value> values;
    for (const SortTerm &t : m_terms)
        values.append(row.value(t.column));
    return values;
}

QMap<QString, db::Value> Dataset::allParameters() const
{
    QMap<QString, db::Value> p = m_parameters;
    if (m_master)
        for (auto it = m_masterLinks.begin(); it != m_masterLinks.end(); ++it)
            p.insert(m_statementParameters.contains(it.key())
                         ? it.key()
                         : QStringLiteral("MASTER_") + it.key(),
                     m_master->value(it.value()));
    return p;
}

QStringList Dataset::conditions(QMap<QString, db::Value> *parameters) const
{
    QStringList result;
    if (m_master)
        for (auto it = m_masterLinks.begin(); it != m_masterLinks.end(); ++it)
            if (!m_statementParameters.contains(it.key()))
                result.append(
                    QStringLiteral("%1 = :MASTER_%2").arg(m_parts.qualified(it.key()), it.key()));
    result +=
        criteriaConditions(m_parts, m_columns, m_criteria, QStringLiteral("CRIT"), parameters);
    int n = 0;
    for (const auto &detail : m_detailCriteria)
        if (detail.first)
            result.append(masterSearchCondition(*detail.first, detail.second, ++n, parameters));
    return result;
}

QString Dataset::masterSearchCondition(Dataset &detail, const QMap<QString, QString> &criteria,
                                       int n, QMap<QString, db::Value> *parameters) const
{
    SqlParts inner = detail.m_parts;
    inner.alias = QStringLiteral("MS%1").arg(n);
    QStringList where;
    for (auto it = detail.m_masterLinks.begin(); it != detail.m_masterLinks.end(); ++it)
        where.append(QStringLiteral("%1 = %2").arg(inner.qualified(it.key()),
                                                   m_parts.qualified(it.value())));
    where += criteriaConditions(inner, detail.m_columns, criteria,
                                QStringLiteral("MS%1_CRIT").arg(n), parameters);
    return QStringLiteral("EXISTS (SELECT 1 FROM %1 %2 WHERE %3)")
        .arg(inner.table, inner.alias, where.join(QStringLiteral(" AND ")));
}

QStringList Dataset::criteriaConditions(const SqlParts &parts, const QVector<Column> &columns,
                                        const QMap<QString, QString> &criteria,
                                        const QString &prefix,
                                        QMap<QString, db::Value> *parameters) const
{
    QStringList result;
    int n = 0;
    for (auto it = criteria.begin(); it != criteria.end(); ++it) {
        const Column *found = nullptr;
        for (const Column &c : columns)
            if (c.name.compare(it.key(), Qt::CaseInsensitive) == 0)
                found = &c;
        if (!found || !found->isOwn())
            continue;
        const Column &c = *found;
        const QString name = QStringLiteral("%1_%2").arg(prefix).arg(++n);
        const QString target = parts.qualified(c.tableColumn);
        const QString text = it.value().trimmed();
        if (c.yesNo) {
            result.append(QStringLiteral("%1 = :%2").arg(target, name));
            parameters->insert(name, asciiUpper(text.left(1)));
        } else if (c.isNumeric()) {
            db::Value number;
            if (!readNumber(c, text, &number))
                throw unreadable(c.displayLabel, text);
            result.append(QStringLiteral("%1 = :%2").arg(target, name));
            parameters->insert(name, number);
        } else if (c.isDate()) {
            const QDate d = parseDate(text);
            if (!d.isValid())
                throw unreadable(c.displayLabel, text);
            if (c.type == SQL_TIMESTAMP)
                result.append(QStringLiteral("CAST(%1 AS DATE) = :%2").arg(target, name));
            else
                result.append(QStringLiteral("%1 = :%2").arg(target, name));
            parameters->insert(name, d);
        } else {
            // a leading star or percent asks for the text anywhere in the value
            const bool anywhere =
                text.startsWith(QLatin1Char('*')) || text.startsWith(QLatin1Char('%'));
            const QString wanted = asciiUpper(anywhere ? text.mid(1) : text);
            if (c.maxBytes > 0 && wanted.toUtf8().size() > c.maxBytes)
                throw InvalidCriterion{
                    QStringLiteral("Valore di ricerca troppo lungo per \"%1\": può contenere al "
                                   "massimo %2 caratteri.")
                        .arg(c.displayLabel)
                        .arg(c.maxBytes)};
            result.append(
                QStringLiteral("UPPER(%1) %2 :%3")
                    .arg(target,
                         anywhere ? QStringLiteral("CONTAINING") : QStringLiteral("STARTING WITH"),
                         name));
            parameters->insert(name, wanted);
        }
    }
    return result;
}

void Dataset::bind(db::Statement &statement, const QMap<QString, db::Value> &parameters) const
{
    for (const QString &name : statement.parameterNames())
        statement.setParameter(name, parameters.value(name));
}

BoundStatement Dataset::boundStatement(bool withOrdering) const
{
    BoundStatement b;
    b.parameters = allParameters();
    const QStringList where = conditions(&b.parameters);
    SqlParts parts = m_parts;
    if (!withOrdering)
        parts.orderBy.clear();
    b.sql = parts.compose(where, withOrdering ? orderingSql() : QString());
    return b;
}

void Dataset::startCursor()
{
    m_pending.clear();
    m_atStart = true;
    // With a keyset the first rows come in one bounded piece, a screen, the rest by key after
    // them: a cursor left open on the server would stream rows that a jump then has to wait for.
    m_cursorLeft = m_terms.isEmpty() ? -1 : firstPiece();
    setCursor(openPart({}, false, qMax(0, m_cursorLeft)));
}

int Dataset::firstPiece() const
{
    return qMin(m_batch, ScreenRows);
}

void Dataset::setCursor(std::unique_ptr<db::Statement> cursor)
{
    m_cursor = std::move(cursor);
    m_cursorGeneration = m_connection.generation();
}

std::unique_ptr<db::Statement> Dataset::openPart(const KeysetPart &part, bool reversed,
                                                 int limit) const
{
    BoundStatement b;
    b.parameters = allParameters();
    QStringList where = conditions(&b.parameters);
    if (!part.condition.isEmpty())
        where.append(part.condition);
    for (auto it = part.parameters.begin(); it != part.parameters.end(); ++it)
        b.parameters.insert(it.key(), it.value());
    SqlParts parts = m_parts;
    QString sql = parts.compose(where, reversed ? keysetOrdering(m_terms, true) : orderingSql());
    if (limit > 0)
        sql += QStringLiteral("\nROWS %1").arg(limit);
    db::Attachment &connection = server();
    m_read.ensureStarted();
    auto cursor = std::make_unique<db::Statement>(connection, m_read, sql);
    bind(*cursor, b.parameters);
    cursor->execute();
    return cursor;
}

QVector<db::Value> Dataset::firstRowWhere(const KeysetPart &part) const
{
    const std::unique_ptr<db::Statement> probe = openPart(part, false, 1);
    return probe->fetch() ? probe->row() : QVector<db::Value>();
}

void Dataset::showFrom(const QVector<db::Value> &row, int after)
{
    clearRows();
    m_cursorLeft = -1;
    m_rows.append(row);
    m_atStart = false; // found out when the rows before are asked for
    m_pending = keysetRowsAfter(m_terms, termValues(row), false);
    if (after != 0)
        fetchMore(after > 0 ? after : firstPiece() - 1);
    m_current = 0;
    finishReset();
}

QVector<db::Value> Dataset::firstRowAfter(const QVector<db::Value> &boundary) const
{
    for (const KeysetPart &part : keysetRowsAfter(m_terms, termValues(boundary), false)) {
        const QVector<db::Value> found = firstRowWhere(part);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

bool Dataset::readBounds()
{
    if (m_bounds)
        return true;
    if (m_terms.isEmpty())
        return false;
    const SortTerm &t = m_terms.first();
    const KeysetPart present{t.expression + QStringLiteral(" IS NOT NULL"), {}};
    const QVector<db::Value> first = firstRowWhere(present);
    if (first.isEmpty())
        return false;
    const std::unique_ptr<db::Statement> last = openPart(present, true, 1);
    if (!last->fetch())
        return false;
    m_bounds = qMakePair(first[t.column], last->row()[t.column]);
    return true;
}

std::optional<double> Dataset::estimatedPosition(int row)
{
    return guarded<std::optional<double>>(std::nullopt, [&]() -> std::optional<double> {
        if (row < 0 || row >= m_rows.size())
            return std::nullopt;
        if (m_atStart && allFetched())
            return m_rows.size() > 1 ? double(row) / (m_rows.size() - 1) : 0.0;
        if (!readBounds())
            return std::nullopt;
        const db::Value &value = m_rows[row][m_terms.first().column];
        if (value.isNull()) // nulls come first ascending, last descending
            return orderingDescending() ? 1.0 : 0.0;
        return interpolatedPosition(m_bounds->first, m_bounds->second, value);
    });
}

bool Dataset::moveNear(double fraction)
{
    if (!wakeIfLeft())
        return false;
    return guarded<bool>(false, [&]() -> bool {
        if (m_state != State::Browse)
            return false;
        if (fraction <= 0)
            return first();
        if (fraction >= 1)
            return last();
        if (m_atStart && allFetched())
            return moveTo(qRound(fraction * (m_rows.size() - 1)));
        if (!readBounds())
            return false;
        // a row holding only the value: its key left open, ties with the value come too
        QVector<db::Value> boundary(m_columns.size());
        const int column = m_terms.first().column;
        boundary[column] = interpolatedValue(m_bounds->first, m_bounds->second, fraction);
        if (boundary[column].isNull())
            return false;
        const QVector<db::Value> found = firstRowAfter(boundary);
        if (found.isEmpty())
            showLastRows();
        else
            showFrom(found);
        writeKeyToSource();
        emit afterScroll();
        return true;
    });
}

void Dataset::showLastRows()
{
    if (m_terms.isEmpty()) {
        reread();
        fetchAll();
        m_current = m_rows.size() - 1;
        return;
    }
    clearRows();
    m_pending.clear();
    const int wanted = firstPiece();
    const std::unique_ptr<db::Statement> tail = openPart({}, true, wanted);
    while (tail->fetch())
        m_rows.prepend(tail->row());
    m_atStart = m_rows.size() < wanted;
    m_current = m_rows.size() - 1;
    finishReset();
}

bool Dataset::showRow(const QVector<db::Value> &row)
{
    const std::optional<QVector<db::Value>> fresh = rereadRow(row);
    if (!fresh)
        return false;
    const QVector<db::Value> key = keyOf(*fresh);
    // near the top the list keeps its first rows in view
    reread();
    while (m_rows.size() < 2 * m_batch && !allFetched() &&
           fetchMore(2 * m_batch - m_rows.size()) > 0) {
    }
    for (int r = 0; r < m_rows.size(); ++r) {
        if (keyOf(m_rows[r]) == key) {
            m_current = r;
            return true;
        }
    }
    if (m_terms.isEmpty()) {
        const int r =
            findRow([&](const QVector<db::Value> &candidate) { return keyOf(candidate) == key; });
        m_current = r;
        return r != NotFound;
    }
    showFrom(*fresh);
    return true;
}

KeysetPart Dataset::rowByKey(const QVector<db::Value> &row) const
{
    KeysetPart byKey;
    const QVector<db::Value> key = keyOf(row);
    QStringList where;
    for (int k = 0; k < m_keys.size(); ++k) {
        where.append(QStringLiteral("%1 = :%2").arg(m_parts.qualified(m_keys[k]), keyParameter(k)));
        byKey.parameters.insert(keyParameter(k), key[k]);
    }
    byKey.condition = where.join(QStringLiteral(" AND "));
    return byKey;
}

std::optional<QVector<db::Value>> Dataset::rereadRow(const QVector<db::Value> &row) const
{
    const QVector<db::Value> found = firstRowWhere(rowByKey(row));
    if (found.isEmpty())
        return std::nullopt;
    return found;
}

int Dataset::fetchBackward(int rows)
{
    return guarded<int>(0, [&]() -> int {
        if (!canFetchBackward() || m_changingRows || m_resetting)
            return 0;
        if (m_rows.isEmpty() || m_terms.isEmpty()) {
            m_atStart = true;
            return 0;
        }
        QVector<QVector<db::Value>> arrived; // nearest first
        for (const KeysetPart &part : keysetRowsAfter(m_terms, termValues(m_rows.first()), true)) {
            const std::unique_ptr<db::Statement> before =
                openPart(part, true, rows - arrived.size());
            while (arrived.size() < rows && before->fetch())
                arrived.append(before->row());
            if (arrived.size() == rows)
                break;
        }
        if (arrived.size() < rows)
            m_atStart = true;
        if (arrived.isEmpty())
            return 0;
        std::reverse(arrived.begin(), arrived.end());
        m_changingRows = true;
        emit rowsAboutToBeFetched(0, arrived.size() - 1);
        m_rows = arrived + m_rows;
        if (m_current >= 0)
            m_current += arrived.size();
        m_changingRows = false;
        emit rowsFetched(0, arrived.size() - 1);
        return arrived.size();
    });
}

void Dataset::open()
{
    guarded(false, [&] {
        if (isOpen())
            return true;
        describe();
        clearRows();
        m_rowsLeftForLater = false;
        if (m_asleep && m_master) {
            markRowsLeft();
        } else {
            startCursor();
            if (m_autoFetchFirst)
                fetchMore(firstPiece());
        }
        // a look-up stands on its source's row, or on none until it follows
        m_current = m_rows.isEmpty() || m_keySource ? NotFound : 0;
        setState(State::Browse);
        finishReset();
        emit afterScroll();
        followKeySource();
        return true;
    });
}

void Dataset::close()
{
    if (!isOpen())
        return;
    clearRows();
    m_buffer.clear();
    m_current = NotFound;
    m_rowsLeftForLater = false;
    try {
        m_read.commit();
    } catch (const db::DbError &) {
    }
    setState(State::Inactive);
    finishReset();
    emit afterScroll();
}

void Dataset::refresh()
{
    if (m_rowsLeftForLater) {
        wakeIfLeft(); // rows read just now
        return;
    }
    guarded(false, [&] {
        if (m_state != State::Browse)
            return true;
        if (m_keySource) {
            // a look-up stays on the source's row, or on none
            refreshLookup();
            return true;
        }
        const QVector<db::Value> row = m_current >= 0 ? rowAt(m_current) : QVector<db::Value>();
        if (row.isEmpty()) {
            requery();
            return true;
        }
        if (!showRow(row)) {
            // gone meanwhile: the row that took its place, or the last one
            const QVector<db::Value> next =
                m_terms.isEmpty() ? QVector<db::Value>() : firstRowAfter(row);
            if (next.isEmpty() || !showRow(next))
                showLastRows();
        }
        emit afterScroll();
        return true;
    });
}

bool Dataset::refreshCurrentRow()
{
    return guarded(false, [&] {
        if (m_state != State::Browse || m_current < 0)
            return false;
        const std::optional<QVector<db::Value>> fresh = rereadRow(rowAt(m_current));
        if (!fresh) {
            removeVanishedRow();
            return false;
        }
        if (*fresh != rowAt(m_current)) {
            m_rows[m_current] = *fresh;
            emit rowChanged(m_current);
        }
        return true;
    });
}

int Dataset::fetchMore(int rows)
{
    return guarded<int>(0, [&]() -> int {
        dropStaleCursor();
        // a listener of a row change must not fetch in the middle of it
        if (allFetched() || m_changingRows)
            return 0;
        const int first = m_rows.size();
        QVector<QVector<db::Value>> arrived;
        while (arrived.size() < rows) {
            if (!m_cursor) {
                if (m_pending.isEmpty())
                    break;
                // as many rows as asked for: the server then sends them in one go
                m_cursorLeft = rows - arrived.size();
                setCursor(openPart(m_pending.takeFirst(), false, m_cursorLeft));
            }
            if (!m_cursor->fetch()) {
                m_cursor.reset();
                if (m_cursorLeft == 0) {
                    // the part may hold more: go on after the last row read
                    const QVector<db::Value> &lastRow =
                        arrived.isEmpty() ? m_rows.last() : arrived.last();
                    m_pending = keysetRowsAfter(m_terms, termValues(lastRow), false);
                }
                m_cursorLeft = -1;
                continue;
            }
            if (m_cursorLeft > 0)
                --m_cursorLeft;
            arrived.append(m_cursor->row());
        }
        if (arrived.isEmpty())
            return 0;
        m_changingRows = true;
        if (!m_resetting)
            emit rowsAboutToBeFetched(first, first + arrived.size() - 1);
        m_rows += arrived;
        m_changingRows = false;
        if (!m_resetting)
            emit rowsFetched(first, m_rows.size() - 1);
        return arrived.size();
    });
}

void Dataset::fetchAll()
{
    while (!allFetched() && fetchMore(1000) > 0) {
    }
}

int Dataset::columnIndex(const QString &name) const
{
    // names are nearly always asked for as the result spells them, in capitals
    const auto exact = m_columnByName.constFind(name);
    if (exact != m_columnByName.constEnd())
        return exact.value();
    return m_columnByName.value(name.toUpper(), NotFound);
}

int Dataset::requireColumn(const QString &name) const
{
    const int index = columnIndex(name);
    if (index < 0)
        throw db::DbError({}, QStringLiteral("Colonna sconosciuta: %1").arg(name), m_sql);
    return index;
}

bool Dataset::moveTo(int row)
{
    if (!wakeIfLeft())
        return false;
    return guarded<bool>(false, [&]() -> bool {
        if (m_state != State::Browse || row < 0)
            return false;
        while (row >= m_rows.size() && !allFetched() && !m_changingRows && fetchMore(m_batch) > 0) {
        }
        if (row >= m_rows.size())
            return false;
        if (row != m_current) {
            m_current = row;
            writeKeyToSource(true);
            emit afterScroll();
        }
        return true;
    });
}

bool Dataset::first()
{
    if (!wakeIfLeft())
        return false;
    return guarded<bool>(false, [&]() -> bool {
        if (m_state != State::Browse || m_atStart)
            return moveTo(0);
        requery();
        return m_current == 0;
    });
}

bool Dataset::last()
{
    if (!wakeIfLeft())
        return false;
    return guarded<bool>(false, [&]() -> bool {
        if (m_state != State::Browse)
            return false;
        if (allFetched() || m_terms.isEmpty()) {
            fetchAll();
            return moveTo(m_rows.size() - 1);
        }
        showLastRows();
        writeKeyToSource();
        emit afterScroll();
        return m_current >= 0;
    });
}

bool Dataset::next()
{
    return moveTo(m_current + 1); // from rows left for later: the first row read
}

bool Dataset::prior()
{
    if (!wakeIfLeft())
        return false;
    return guarded<bool>(false, [&]() -> bool {
        if (m_state != State::Browse)
            return false;
        if (m_current == 0)
            fetchBackward(m_batch);
        return m_current > 0 && moveTo(m_current - 1);
    });
}

bool Dataset::locate(const QString &column, const db::Value &value)
{
    if (!wakeIfLeft())
        return false;
    return guarded<bool>(false, [&]() -> bool {
        const int index = requireColumn(column);
        if (m_state != State::Browse)
            return false;
        auto equal = [&](const QVector<db::Value> &r) { return r[index] == value; };
        if (m_terms.isEmpty() || !m_columns[index].isOwn()) {
            const int row = findRow(equal);
            return row != NotFound && moveTo(row);
        }
        for (int row = 0; row < m_rows.size(); ++row)
            if (equal(m_rows[row]))
                return moveTo(row);
        KeysetPart wanted;
        if (value.isNull()) {
            wanted.condition =
                m_parts.qualified(m_columns[index].tableColumn) + QStringLiteral(" IS NULL");
        } else {
            wanted.condition =
                m_parts.qualified(m_columns[index].tableColumn) + QStringLiteral(" = :LOCATE");
            wanted.parameters.insert(QStringLiteral("LOCATE"), value);
        }
        return showFirstWhere(wanted);
    });
}

bool Dataset::showFirstWhere(const KeysetPart &part)
{
    const QVector<db::Value> found = firstRowWhere(part);
    if (found.isEmpty())
        return false;
    showFrom(found);
    writeKeyToSource();
    emit afterScroll();
    return true;
}

bool Dataset::locateIncremental(const QString &prefix)
{
    if (!wakeIfLeft())
        return false;
    return guarded<bool>(false, [&]() -> bool {
        const int index = columnIndex(orderingColumn());
        if (index < 0 || prefix.isEmpty() || m_state != State::Browse)
            return false;
        const Column &c = m_columns[index];
        // a column kept in capitals holds the prefix in capitals, accented letters too
        const QString wanted = c.upperCase ? prefix.toUpper() : prefix;
        if (c.maxBytes > 0 && asciiUpper(wanted).toUtf8().size() > c.maxBytes)
            return false; // longer than any value the column can hold
        auto matches = [&](const QVector<db::Value> &r) {
            return db::startsWithText(r[index].toString(), wanted);
        };
        const bool ofIndex = !m_terms.isEmpty() && m_terms.first().column == index;
        // In an indexed ordering of a column in capitals the matches stand together: a held match
        // whose previous row does not match is the first one of the list.
        const bool together = ofIndex && c.upperCase && c.isText();
        for (int row = 0; row < m_rows.size(); ++row) {
            if (!matches(m_rows[row]))
                continue;
            if (m_atStart || (row > 0 && together))
                return moveTo(row);
            break;
        }
        if (!ofIndex)
            return locateByScan(matches);

        const QString target = m_terms.first().expression;
        KeysetPart part;
        if (together && !orderingDescending()) {
            // the first row at or after the prefix: if it matches, its cursor reads on from it
            part.condition = target + QStringLiteral(" >= :INCREMENTAL");
            part.parameters.insert(QStringLiteral("INCREMENTAL"), wanted);
            const int screen = firstPiece();
            std::unique_ptr<db::Statement> from = openPart(part, false, screen);
            if (!from->fetch() || !matches(from->row()))
                return false;
            clearRows();
            m_rows.append(from->row());
            setCursor(std::move(from));
            m_cursorLeft = screen - 1;
            m_pending.clear();
            m_atStart = false;
            fetchMore(firstPiece() - 1);
            m_current = 0;
            finishReset();
        } else {
            if (together) {
                part.condition = target + QStringLiteral(" STARTING WITH :INCREMENTAL");
                part.parameters.insert(QStringLiteral("INCREMENTAL"), wanted);
            } else if (c.isText()) {
                part.condition = QStringLiteral("UPPER(%1) STARTING WITH :INCREMENTAL").arg(target);
                part.parameters.insert(QStringLiteral("INCREMENTAL"), asciiUpper(wanted));
            } else if (c.isNumeric() && c.scale == 0) {
                part.condition =
                    QStringLiteral("CAST(%1 AS VARCHAR(24)) STARTING WITH :INCREMENTAL")
                        .arg(target);
                part.parameters.insert(QStringLiteral("INCREMENTAL"), wanted);
            } else {
                return locateByScan(matches);
            }
            return showFirstWhere(part);
        }
        writeKeyToSource();
        emit afterScroll();
        return true;
    });
}

bool Dataset::locateByScan(const std::function<bool(const QVector<db::Value> &)> &wanted)
{
    if (!m_atStart)
        requery();
    const int row = findRow(wanted);
    return row != NotFound && moveTo(row);
}

db::Value Dataset::value(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return db::Value();
    switch (m_state) {
    case State::Search: {
        const auto it = m_searchBuffer.find(m_columns[column].name);
        return it == m_searchBuffer.end() ? db::Value() : db::Value(*it);
    }
    case State::Edit:
    case State::Insert:
        return m_buffer[column];
    default:
        return m_current >= 0 ? rowAt(m_current)[column] : db::Value();
    }
}

db::Value Dataset::value(const QString &column) const
{
    return value(columnIndex(column));
}

db::Value Dataset::normalised(const Column &column, const db::Value &value) const
{
    if (value.kind() == db::Value::Kind::Boolean && column.yesNo)
        return db::Value(value.toBool() ? QStringLiteral("S") : QStringLiteral("N"));
    if (value.kind() != db::Value::Kind::Text)
        return value;
    QString text = value.toString();
    if (column.upperCase)
        text = text.toUpper();
    if (column.emptyIsNull && text.trimmed().isEmpty())
        return db::Value();
    return db::Value(text);
}

void Dataset::setValue(const QString &column, const db::Value &value)
{
    const int index = requireColumn(column);
    const Column &c = m_columns[index];
    if (m_state == State::Search) {
        const QString text = value.toString();
        if (text.trimmed().isEmpty())
            m_searchBuffer.remove(c.name);
        else
            m_searchBuffer.insert(c.name, c.upperCase ? text.toUpper() : text);
    } else if (m_state == State::Edit || m_state == State::Insert) {
        const db::Value v = normalised(c, value);
        if (m_buffer[index] == v)
            return;
        m_buffer[index] = v;
    } else {
        return;
    }
    emit fieldChanged(c.name);
}

bool Dataset::isModified() const
{
    if (m_state == State::Insert)
        return true;
    return m_state == State::Edit && m_current >= 0 && m_buffer != rowAt(m_current);
}

void Dataset::setState(State state)
{
    if (m_state == state)
        return;
    if (state != State::Edit && state != State::Insert)
        m_inputErrors.clear();
    m_state = state;
    emit stateChanged(state);
}

void Dataset::edit()
{
    if (!wakeIfLeft())
        return;
    guarded(false, [&] {
        if (m_state != State::Browse || m_current < 0 || m_readOnly)
            return false;
        // The edit starts from the row as it stands now, and remembers its version: a change
        // committed by someone else before the post is then found, never overwritten.
        const QVector<db::Value> shown = rowAt(m_current);
        const std::optional<db::Value> version = readVersion(keyOf(shown));
        if (!version) {
            removeVanishedRow();
            services::MessageService::current().warning(MessageDeletedByOther);
            return false;
        }
        const QVector<db::Value> fresh = readRowByKey(shown);
        if (fresh != shown) {
            m_rows[m_current] = fresh;
            emit rowChanged(m_current);
        }
        m_editVersion = *version;
        m_buffer = fresh;
        setState(State::Edit);
        return true;
    });
}

QString Dataset::keyCondition(const QVector<db::Value> &key,
                              QMap<QString, db::Value> *parameters) const
{
    QStringList where;
    for (int k = 0; k < m_keys.size(); ++k) {
        where.append(quoted(m_keys[k]) + QStringLiteral(" = :") + keyParameter(k));
        parameters->insert(keyParameter(k), key.value(k));
    }
    return where.join(QStringLiteral(" AND "));
}

std::optional<db::Value> Dataset::readVersion(const QVector<db::Value> &key) const
{
    QMap<QString, db::Value> parameters;
    const QString where = keyCondition(key, &parameters);
    std::unique_ptr<db::Statement> s;
    try {
        s = std::make_unique<db::Statement>(
            server(), m_read,
            QStringLiteral("SELECT RDB$RECORD_VERSION FROM %1 WHERE %2").arg(m_parts.table, where));
    } catch (const db::DbError &e) {
        if (e.isConnectionLost())
            throw;
        return db::Value(); // not a table of its own (a view): no version to compare
    }
    bind(*s, parameters);
    s->execute();
    if (!s->fetch())
        return std::nullopt;
    return s->value(0);
}

void Dataset::removeVanishedRow()
{
    removeCurrentRow();
    emit afterScroll();
}

void Dataset::removeCurrentRow()
{
    const int removed = m_current;
    emit rowAboutToBeRemoved(removed);
    m_rows.remove(removed);
    emit rowRemoved(removed);
    if (removed >= m_rows.size() && !allFetched())
        fetchMore(m_batch);
    if (m_rows.isEmpty() && !m_atStart) {
        // the only row held after a jump: the rows before it are now the list's last ones
        showLastRows();
        return;
    }
    m_current = m_rows.isEmpty() ? NotFound : qMin(removed, int(m_rows.size()) - 1);
}

void Dataset::setInputError(const QString &column, const QString &message)
{
    m_inputErrors.insert(column.toUpper(), message);
}

void Dataset::clearInputError(const QString &column)
{
    m_inputErrors.remove(column.toUpper());
}

void Dataset::insert()
{
    if (!wakeIfLeft())
        return;
    guarded(false, [&] {
        if (m_state != State::Browse || m_readOnly)
            return true;
        m_buffer = QVector<db::Value>(m_columns.size());
        m_state = State::Insert; // handlers below write into the new row
        try {
            if (m_master)
                for (auto it = m_masterLinks.begin(); it != m_masterLinks.end(); ++it) {
                    const int index = columnIndex(it.key());
                    if (index >= 0)
                        m_buffer[index] = m_master->value(it.value());
                }
            const int generated = columnIndex(m_generatorColumn);
            if (generated >= 0 && !m_generator.isEmpty() && m_buffer[generated].isNull()) {
                m_buffer[generated] = server().generatorValue(m_write, m_generator);
                m_write.commit();
            }
            for (auto it = m_defaults.begin(); it != m_defaults.end(); ++it) {
                const int index = columnIndex(it.key());
                if (index >= 0 && m_buffer[index].isNull())
                    m_buffer[index] = it.value();
            }
            emit newRecord();
        } catch (...) {
            m_state = State::Browse; // the new row never began
            m_buffer.clear();
            throw;
        }
        m_state = State::Browse;
        setState(State::Insert);
        return true;
    });
}

void Dataset::deleteRow()
{
    if (!wakeIfLeft())
        return;
    if (m_state != State::Browse || m_current < 0 || m_readOnly)
        return;
    setState(State::DeletePending);
}

void Dataset::search()
{
    if (!wakeIfLeft())
        return;
    if (m_state != State::Browse)
        return;
    m_searchBuffer = m_criteria;
    for (const auto &detail : m_searchDetails) {
        if (!detail || detail->m_state != State::Browse)
            continue;
        detail->m_searchBuffer.clear();
        for (const auto &kept : m_detailCriteria)
            if (kept.first == detail)
                detail->m_searchBuffer = kept.second;
        detail->setState(State::Search);
    }
    setState(State::Search);
}

void Dataset::cancel()
{
    switch (m_state) {
    case State::Edit:
    case State::Insert:
        m_buffer.clear();
        setState(State::Browse);
        emit afterScroll();
        break;
    case State::DeletePending:
        setState(State::Browse);
        break;
    case State::Search:
        m_searchBuffer.clear();
        for (const auto &detail : m_searchDetails)
            if (detail && detail->m_state == State::Search)
                detail->cancel();
        setState(State::Browse);
        // details in sight whose rows were left for later read them now
        for (const auto &detail : m_searchDetails)
            if (detail && !detail->m_asleep)
                detail->wakeIfLeft();
        break;
    default:
        break;
    }
}

void Dataset::clearCriteria()
{
    guarded(false, [&] {
        m_criteria.clear();
        m_detailCriteria.clear();
        if (m_state == State::Search)
            m_searchBuffer.clear();
        if (m_state == State::Browse)
            requery();
        return true;
    });
}

bool Dataset::post()
{
    return guarded<bool>(false, [&]() -> bool {
        switch (m_state) {
        case State::Edit:
        case State::Insert: {
            // the last changes first: an input error they find keeps the row from being written
            emit beforePost();
            if (!m_inputErrors.isEmpty()) {
                services::MessageService::current().error(m_inputErrors.first());
                return false;
            }
            const bool inserting = m_state == State::Insert;
            if (!writeRow())
                return false;
            m_buffer.clear();
            setState(State::Browse);
            emit afterPost();
            if (inserting)
                emit afterScroll();
            return true;
        }
        case State::DeletePending:
            if (!services::MessageService::current().askOkCancel(m_deletePrompt))
                return false;
            if (!deleteCurrent())
                return false;
            setState(State::Browse);
            emit afterPost();
            emit afterScroll();
            return true;
        case State::Search: {
            const QMap<QString, QString> previous = m_criteria;
            const auto previousDetails = m_detailCriteria;
            m_criteria = m_searchBuffer;
            m_detailCriteria.clear();
            for (const auto &detail : m_searchDetails)
                if (detail && detail->m_state == State::Search && !detail->m_searchBuffer.isEmpty())
                    m_detailCriteria.append({detail, detail->m_searchBuffer});
            try {
                QMap<QString, db::Value> check;
                conditions(&check);
            } catch (const InvalidCriterion &invalid) {
                m_criteria = previous;
                m_detailCriteria = previousDetails;
                services::MessageService::current().error(invalid.message);
                return false;
            }
            m_searchBuffer.clear();
            for (const auto &detail : m_searchDetails) {
                if (detail && detail->m_state == State::Search) {
                    detail->m_searchBuffer.clear();
                    detail->setState(State::Browse);
                }
            }
            setState(State::Browse);
            requery();
            return true;
        }
        default:
            return false;
        }
    });
}

QVector<db::Value> Dataset::keyOf(const QVector<db::Value> &row) const
{
    QVector<db::Value> key;
    for (const QString &k : m_keys) {
        const int index = columnIndex(k);
        key.append(index >= 0 ? row[index] : db::Value());
    }
    return key;
}

QVector<db::Value> Dataset::readRowByKey(const QVector<db::Value> &row)
{
    const KeysetPart key = rowByKey(row);
    QMap<QString, db::Value> parameters = allParameters();
    parameters.insert(key.parameters);
    SqlParts byKey = m_parts;
    byKey.where.clear();
    db::Statement s(server(), m_read, byKey.compose({key.condition}, QStringLiteral("1")));
    bind(s, parameters);
    s.execute();
    if (!s.fetch())
        return row;
    return s.row();
}

bool Dataset::writeRow()
{
    const bool inserting = m_state == State::Insert;
    // a text longer than its column is refused here, in words, before the server truncates it
    for (int i = 0; i < m_columns.size(); ++i) {
        const Column &c = m_columns[i];
        if (c.isOwn() && c.maxBytes > 0 && m_buffer[i].kind() == db::Value::Kind::Text &&
            m_buffer[i].toBytes().size() > c.maxBytes) {
            services::MessageService::current().error(
                QStringLiteral(
                    "Il campo \"%1\" è troppo lungo: può contenere al massimo %2 caratteri.")
                    .arg(c.displayLabel)
                    .arg(c.maxBytes));
            return false;
        }
    }
    QStringList assignments, names, markers;
    QMap<QString, db::Value> parameters;
    int n = 0;
    for (int i = 0; i < m_columns.size(); ++i) {
        const Column &c = m_columns[i];
        if (!c.isOwn())
            continue;
        if (inserting && m_buffer[i].isNull())
            continue; // the database's own default applies
        if (!inserting && m_buffer[i] == rowAt(m_current)[i])
            continue;
        const QString p = columnParameter(++n);
        parameters.insert(p, m_buffer[i]);
        names.append(quoted(c.tableColumn));
        markers.append(QLatin1Char(':') + p);
        assignments.append(quoted(c.tableColumn) + QStringLiteral(" = :") + p);
    }
    QString sql;
    if (inserting) {
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(m_parts.table, names.join(QStringLiteral(", ")),
                       markers.join(QStringLiteral(", ")));
    } else {
        if (assignments.isEmpty())
            return true;
        QString where = keyCondition(keyOf(rowAt(m_current)), &parameters);
        if (!m_editVersion.isNull()) {
            where += QStringLiteral(" AND RDB$RECORD_VERSION = :RECORD_VERSION");
            parameters.insert(QStringLiteral("RECORD_VERSION"), m_editVersion);
        }
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                  .arg(m_parts.table, assignments.join(QStringLiteral(", ")), where);
    }
    const qint64 written = runAndCommit(sql, parameters, false);
    if (written < 0)
        return false;
    if (written == 0 && !inserting) {
        // someone else changed or deleted the row since the edit began: nothing is overwritten,
        // and what the user typed stays in the edit
        services::MessageService::current().warning(
            readVersion(keyOf(rowAt(m_current))) ? MessageChangedByOther : MessageDeletedByOther);
        return false;
    }

    const QVector<db::Value> fresh = readRowByKey(m_buffer);
    if (inserting) {
        const int at = m_current < 0 ? 0 : m_current;
        emit rowAboutToBeInserted(at);
        m_rows.insert(at, fresh);
        m_current = at;
        emit rowInserted(at);
    } else {
        m_rows[m_current] = fresh;
        emit rowChanged(m_current);
    }
    return true;
}

qint64 Dataset::runAndCommit(const QString &sql, const QMap<QString, db::Value> &parameters,
                             bool deleting)
{
    try {
        db::Statement s(server(), m_write, sql);
        bind(s, parameters);
        s.execute();
        const qint64 written = s.affectedRows();
        m_write.commit();
        return written;
    } catch (const db::DbError &e) {
        try {
            m_write.rollback();
        } catch (const db::DbError &) {
        }
        if (e.isConnectionLost())
            connectionLost(e);
        else
            reportError(e, deleting);
        return -1;
    }
}

bool Dataset::deleteCurrent()
{
    QMap<QString, db::Value> parameters;
    const QString where = keyCondition(keyOf(rowAt(m_current)), &parameters);
    const qint64 deleted = runAndCommit(
        QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_parts.table, where), parameters, true);
    if (deleted < 0)
        return false;
    if (deleted == 0) // gone already: the list follows
        services::MessageService::current().warning(MessageDeletedByOther);
    removeCurrentRow();
    return true;
}

void Dataset::reportError(const db::DbError &error, bool deleting)
{
    if (m_onError && m_onError(error))
        return;
    if (error.isLockConflict()) {
        services::MessageService::current().warning(MessageInUse);
        return;
    }
    if (deleting && m_onDeleteError && m_onDeleteError(error))
        return;
    if (error.isOverflow() || error.isTooLong()) {
        services::MessageService::current().error(error.isOverflow() ? MessageOverflow
                                                                     : MessageTooLong);
        return;
    }
    services::MessageService::current().error(MessageDatabaseError.arg(error.message()));
}

qint64 Dataset::countRows()
{
    return guarded<qint64>(-1, [&]() -> qint64 {
        QMap<QString, db::Value> parameters = allParameters();
        const QStringList where = conditions(&parameters);
        SqlParts unordered = m_parts;
        unordered.orderBy.clear();
        db::Statement count(server(), m_read,
                            QStringLiteral("SELECT COUNT(*) FROM (") +
                                unordered.compose(where, QString()) + QLatin1Char(')'));
        bind(count, parameters);
        count.execute();
        count.fetch();
        const qint64 rows = count.value(0).toInt();
        count.close();
        return rows;
    });
}

} // namespace dataset
