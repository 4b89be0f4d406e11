#include "Dataset.h"

#include "CommandGuard.h"
#include "ServerAccess.h"

#include "MessageService.h"
#include "TextCompare.h"

namespace dataset
{

namespace
{
constexpr int NotFound = -1;
} // namespace

Dataset::Dataset(db::Attachment &connection, db::Transaction &writeTransaction, QObject *parent)
    : QObject(parent), m_connection(connection), m_query(connection, m_columns),
      m_window(connection, m_query, m_columns),
      m_edit(connection, writeTransaction, m_query.readTransaction(), m_columns)
{
    m_query.setFilter(
        [this](QMap<QString, db::Value> *parameters) {
            m_masterLink.addParameters(m_query, parameters);
        },
        [this](QMap<QString, db::Value> *parameters) { return filterConditions(parameters); });
    m_edit.setConnectionLostHandler([this](const db::DbError &error) { connectionLost(error); });
    m_guard.setHandlers({[this] { endInterruptedChange(); },
                         [this](const db::DbError &error) { connectionLost(error); },
                         [this](const db::DbError &error) { m_edit.reportError(error, false); }});
    connect(&m_window, &RowWindow::rowsAboutToBeFetched, this, &Dataset::rowsAboutToBeFetched);
    connect(&m_window, &RowWindow::rowsFetched, this, &Dataset::rowsFetched);
    connect(&m_window, &RowWindow::rowChanged, this, &Dataset::rowChanged);
    connect(&m_window, &RowWindow::rowAboutToBeInserted, this, &Dataset::rowAboutToBeInserted);
    connect(&m_window, &RowWindow::rowInserted, this, &Dataset::rowInserted);
    connect(&m_window, &RowWindow::rowAboutToBeRemoved, this, &Dataset::rowAboutToBeRemoved);
    connect(&m_window, &RowWindow::rowRemoved, this, &Dataset::rowRemoved);
    connect(&m_window, &RowWindow::aboutToReset, this, &Dataset::aboutToReset);
    connect(&m_window, &RowWindow::reset, this, &Dataset::reset);
}

Dataset::~Dataset()
{
    m_window.dropCursor();
    m_query.endRead();
}

void Dataset::endInterruptedChange()
{
    // rows being read afresh: the views get the (empty) result
    if (m_window.endInterruptedChange())
        emit afterScroll();
}

void Dataset::connectionLost(const db::DbError &error)
{
    m_window.dropCursor();
    CommandGuard::tell(m_connection, error);
}

// Settings.

void Dataset::setSql(const QString &sql)
{
    m_query.setSql(sql);
    m_edit.setTable(m_query.parts().table);
}

QStringList Dataset::filterConditions(QMap<QString, db::Value> *parameters) const
{
    QStringList result = m_masterLink.conditions(m_query);
    result += SearchCriteria::conditions(m_query.parts(), m_columns.all(), m_search.applied(),
                                         QStringLiteral("CRIT"), parameters);
    result += m_search.detailConditions(m_query.parts(), parameters);
    return result;
}

void Dataset::describe()
{
    const std::unique_ptr<db::Statement> probe = m_query.prepareForColumns();
    m_columns.describe(*probe, m_query.parts().table, m_readOnly);
    m_query.computeTerms();
}

// Master and detail.

void Dataset::setMasterLink(Dataset *master, const QMap<QString, QString> &columnToMasterColumn)
{
    if (m_masterLink.master())
        disconnect(m_masterLink.master(), nullptr, this, nullptr);
    m_masterLink.set(master, columnToMasterColumn);
    if (master)
        connect(master, &Dataset::afterScroll, this, &Dataset::masterMoved);
}

void Dataset::setMasterSearch(bool on)
{
    if (m_masterLink.master() && on)
        m_masterLink.master()->m_search.addDetail(this);
}

void Dataset::masterMoved()
{
    m_guard.run(false, [&] {
        if (!isOpen() || isEditing())
            return true;
        if (m_state == State::Search)
            m_search.clearTyping();
        setState(State::Browse);
        if (!m_masterLink.isAsleep()) {
            requery();
        } else if (!m_window.isLeftForLater()) { // not let go of already
            m_window.letGo();
            emit afterScroll();
        }
        return true;
    });
}

bool Dataset::wakeIfLeft()
{
    // while the master searches, its values are criteria, not a row to read by
    const Dataset *master = m_masterLink.master();
    if (!m_window.isLeftForLater() || m_state != State::Browse ||
        (master && master->state() == State::Search))
        return true;
    const bool read = m_guard.run<bool>(false, [&] {
        requery();
        return true;
    });
    if (!read)
        m_window.leaveForLater(); // nothing to read on from; tried again at the next use
    return read;
}

void Dataset::requery()
{
    m_window.reread(RowWindow::Standing::OnFirst);
    m_lookup.writeKeyToSource(m_window, m_columns, false);
    emit afterScroll();
}

// Look-ups.

void Dataset::setKeySource(Dataset *source, const QString &sourceColumn, const QString &keyColumn)
{
    if (m_lookup.source())
        disconnect(m_lookup.source(), nullptr, this, nullptr);
    m_lookup.set(source, sourceColumn, keyColumn);
    m_query.computeTerms();
    if (!source)
        return;
    connect(source, &Dataset::afterScroll, this, &Dataset::followKeySource);
    connect(source, &Dataset::stateChanged, this, &Dataset::followKeySource);
    connect(source, &Dataset::reset, this, &Dataset::followKeySource);
    connect(source, &Dataset::fieldChanged, this, [this](const QString &column) {
        if (column == m_lookup.sourceColumn())
            followKeySource();
    });
}

void Dataset::setKeySeeking(bool on)
{
    const bool catchUp = on && !m_lookup.isSeeking();
    m_lookup.setSeeking(on);
    if (catchUp)
        followKeySource();
}

void Dataset::followSourceNow()
{
    if (m_lookup.isSeeking()) {
        followKeySource();
        return;
    }
    m_lookup.setSeeking(true);
    followKeySource();
    m_lookup.setSeeking(false);
}

void Dataset::followKeySource()
{
    m_guard.run(false, [&] {
        if (!m_lookup.isSeeking() || !m_lookup.source() || !isOpen() || m_state != State::Browse ||
            m_lookup.isFollowing())
            return true;
        if (m_lookup.follow(m_window, m_query, m_columns))
            announceFollowing();
        return true;
    });
}

void Dataset::announceFollowing()
{
    m_lookup.setFollowing(true);
    emit afterScroll();
    m_lookup.setFollowing(false);
}

// Ordering.

void Dataset::setOrdering(int item)
{
    m_guard.run(false, [&] {
        if (!m_query.setOrdering(item))
            return true;
        m_window.forgetBounds();
        if (!isOpen() || m_state != State::Browse)
            return true;
        const QVector<db::Value> *shown = m_window.currentRow();
        const QVector<db::Value> row = shown ? *shown : QVector<db::Value>();
        if (row.isEmpty() || !m_window.showRow(row))
            requery();
        else
            emit afterScroll();
        return true;
    });
}

void Dataset::toggleOrdering(const QString &column)
{
    const int item = m_query.orderingItemOf(column);
    if (item > 0)
        setOrdering(qAbs(ordering()) == item ? -ordering() : item);
}

// Opening and reading.

void Dataset::open()
{
    m_guard.run(false, [&] {
        if (isOpen())
            return true;
        describe();
        m_window.beginReset();
        m_window.keepAsRead();
        if (m_masterLink.isAsleep() && m_masterLink.master()) {
            m_window.leaveForLater();
        } else {
            // a list that reads no row at opening leaves its cursor unread until one is asked for
            m_window.startCursor(m_autoFetchFirst ? RowQuery::Reading::AtOnce
                                                  : RowQuery::Reading::Later);
            if (m_autoFetchFirst)
                m_window.fetchMore(m_window.firstPiece());
        }
        // a look-up stands on its source's row, or on none until it follows
        m_window.setCurrent(m_window.isEmpty() || m_lookup.source() ? NotFound : 0);
        setState(State::Browse);
        m_window.endReset();
        emit afterScroll();
        followKeySource();
        return true;
    });
}

void Dataset::close()
{
    if (!isOpen())
        return;
    // the state first: the views hear of it while the rows they know are still there, and an
    // editable model, no longer browsing, is reset before the rows go
    setState(State::Inactive);
    m_window.beginReset();
    m_edit.clear();
    m_window.setCurrent(NotFound);
    m_window.keepAsRead();
    m_query.endRead();
    m_window.endReset();
    emit afterScroll();
}

void Dataset::refresh()
{
    if (m_window.isLeftForLater()) {
        wakeIfLeft(); // rows read just now
        return;
    }
    m_guard.run(false, [&] {
        if (m_state != State::Browse)
            return true;
        if (m_lookup.source()) {
            // a look-up stays on the source's row, or on none
            if (m_lookup.reread(m_window, m_query, m_columns))
                announceFollowing();
            return true;
        }
        const QVector<db::Value> *shown = m_window.currentRow();
        if (!shown) {
            requery();
            return true;
        }
        m_window.showAgain(QVector<db::Value>(*shown));
        emit afterScroll();
        return true;
    });
}

bool Dataset::refreshCurrentRow(bool keepOutOfList)
{
    return m_guard.run(false, [&] {
        if (m_state != State::Browse || m_window.current() < 0)
            return false;
        const QVector<db::Value> &shown = *m_window.currentRow();
        std::optional<QVector<db::Value>> fresh = m_query.rereadRow(shown);
        if (!fresh && keepOutOfList && m_edit.readVersion(m_columns.keyOf(shown)))
            fresh = m_query.readRowByKey(shown);
        if (!fresh) {
            m_window.removeCurrentRow();
            emit afterScroll();
            return false;
        }
        if (*fresh != shown)
            m_window.replaceRow(m_window.current(), *fresh);
        return true;
    });
}

// Moving.

bool Dataset::moveNear(double fraction)
{
    if (!wakeIfLeft())
        return false;
    return m_guard.run<bool>(false, [&]() -> bool {
        if (m_state != State::Browse)
            return false;
        if (fraction <= 0)
            return first();
        if (fraction >= 1)
            return last();
        if (m_window.atStart() && allFetched())
            return moveTo(qRound(fraction * (m_window.size() - 1)));
        if (!m_window.showNear(fraction))
            return false;
        m_lookup.writeKeyToSource(m_window, m_columns, false);
        emit afterScroll();
        return true;
    });
}

bool Dataset::moveTo(int row)
{
    if (!wakeIfLeft())
        return false;
    return m_guard.run<bool>(false, [&]() -> bool {
        if (m_state != State::Browse || row < 0)
            return false;
        while (row >= m_window.size() && !allFetched() &&
               m_window.fetchMore(m_window.batch()) > 0) {
        }
        if (row >= m_window.size())
            return false;
        if (row != m_window.current()) {
            m_window.setCurrent(row);
            m_lookup.writeKeyToSource(m_window, m_columns, true);
            emit afterScroll();
        }
        return true;
    });
}

bool Dataset::first()
{
    if (!wakeIfLeft())
        return false;
    return m_guard.run<bool>(false, [&]() -> bool {
        if (m_state != State::Browse || m_window.atStart())
            return moveTo(0);
        requery();
        return m_window.current() == 0;
    });
}

bool Dataset::last()
{
    if (!wakeIfLeft())
        return false;
    return m_guard.run<bool>(false, [&]() -> bool {
        if (m_state != State::Browse)
            return false;
        if (allFetched() || !m_query.hasTerms()) {
            m_window.fetchAll();
            return moveTo(m_window.size() - 1);
        }
        m_window.showLastRows();
        m_lookup.writeKeyToSource(m_window, m_columns, false);
        emit afterScroll();
        return m_window.current() >= 0;
    });
}

bool Dataset::prior()
{
    if (!wakeIfLeft())
        return false;
    return m_guard.run<bool>(false, [&]() -> bool {
        if (m_state != State::Browse)
            return false;
        if (m_window.current() == 0)
            fetchBackward(m_window.batch());
        return m_window.current() > 0 && moveTo(m_window.current() - 1);
    });
}

bool Dataset::locate(const QString &column, const db::Value &value)
{
    if (!wakeIfLeft())
        return false;
    return m_guard.run<bool>(false, [&]() -> bool {
        const int index = m_columns.require(column, sql());
        if (m_state != State::Browse)
            return false;
        return goTo(m_window.seekEqual(index, value));
    });
}

bool Dataset::locateIncremental(const QString &prefix)
{
    if (!wakeIfLeft())
        return false;
    return m_guard.run<bool>(false, [&]() -> bool {
        const int index = columnIndex(orderingColumn());
        if (index < 0 || prefix.isEmpty() || m_state != State::Browse)
            return false;
        return goTo(m_window.seekPrefix(index, prefix));
    });
}

bool Dataset::seekBeforeChoosing(const QString &prefix)
{
    const bool wasFollowing = m_lookup.isFollowing();
    m_lookup.setFollowing(true);
    const bool found = locateIncremental(prefix);
    m_lookup.setFollowing(wasFollowing);
    return found;
}

void Dataset::chooseCurrent()
{
    if (m_state != State::Browse || m_window.current() < 0)
        return;
    m_lookup.writeKeyToSource(m_window, m_columns, true);
    emit afterScroll();
}

bool Dataset::goTo(const RowWindow::Seek &seek)
{
    switch (seek.kind) {
    case RowWindow::Seek::Held:
        return moveTo(seek.row);
    case RowWindow::Seek::Jumped:
        m_lookup.writeKeyToSource(m_window, m_columns, false);
        emit afterScroll();
        return true;
    case RowWindow::Seek::FromTop: {
        if (!m_window.atStart())
            requery();
        const int row = m_window.findRow(seek.test);
        return row != NotFound && moveTo(row);
    }
    default:
        return false;
    }
}

// Values.

db::Value Dataset::value(int column) const
{
    if (column < 0 || column >= m_columns.count())
        return db::Value();
    switch (m_state) {
    case State::Search:
        return m_search.typed(m_columns.at(column).name);
    case State::Edit:
    case State::Insert:
        return m_edit.value(column);
    default: {
        const QVector<db::Value> *shown = m_window.currentRow();
        return shown ? (*shown)[column] : db::Value();
    }
    }
}

void Dataset::setValue(const QString &column, const db::Value &value)
{
    const int index = m_columns.require(column, sql());
    const Column &c = m_columns.at(index);
    if (m_state == State::Search) {
        m_search.type(c, value.toString());
    } else if (m_state == State::Edit || m_state == State::Insert) {
        if (!m_edit.set(index, EditBuffer::normalised(c, value)))
            return;
    } else {
        return;
    }
    emit fieldChanged(c.name);
}

bool Dataset::isModified() const
{
    if (m_state == State::Insert)
        return true;
    return m_state == State::Edit && m_window.current() >= 0 &&
           m_edit.values() != *m_window.currentRow();
}

void Dataset::setState(State state)
{
    if (m_state == state)
        return;
    if (state != State::Edit && state != State::Insert)
        m_edit.clearInputErrors();
    m_state = state;
    emit stateChanged(state);
}

// Commands.

void Dataset::edit()
{
    if (!wakeIfLeft())
        return;
    m_guard.run(false, [&] {
        if (m_state != State::Browse || m_window.current() < 0 || m_readOnly)
            return false;
        // The edit starts from the row as it stands now, and remembers its version: a change
        // committed by someone else before the post is then found, never overwritten.
        const QVector<db::Value> shown = *m_window.currentRow();
        const std::optional<db::Value> version = m_edit.readVersion(m_columns.keyOf(shown));
        if (!version) {
            m_window.removeCurrentRow();
            emit afterScroll();
            services::MessageService::current().warning(MessageDeletedByOther);
            return false;
        }
        const QVector<db::Value> fresh = m_query.readRowByKey(shown);
        if (fresh != shown)
            m_window.replaceRow(m_window.current(), fresh);
        m_edit.beginEdit(fresh, *version);
        setState(State::Edit);
        return true;
    });
}

void Dataset::insert()
{
    if (!wakeIfLeft())
        return;
    m_guard.run(false, [&] {
        if (m_state != State::Browse || m_readOnly)
            return true;
        m_edit.beginInsert();
        m_state = State::Insert; // handlers below write into the new row
        try {
            m_masterLink.fillNewRow(m_columns, m_edit);
            m_edit.fillGeneratedAndDefaults();
            emit newRecord();
        } catch (...) {
            m_state = State::Browse; // the new row never began
            m_edit.clear();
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
    if (m_state != State::Browse || m_window.current() < 0 || m_readOnly)
        return;
    setState(State::DeletePending);
}

void Dataset::search()
{
    if (!wakeIfLeft())
        return;
    if (m_state != State::Browse)
        return;
    m_search.beginTyping();
    m_search.startDetails();
    setState(State::Search);
}

void Dataset::cancel()
{
    switch (m_state) {
    case State::Edit:
    case State::Insert:
        m_edit.clear();
        setState(State::Browse);
        emit afterScroll();
        break;
    case State::DeletePending:
        setState(State::Browse);
        break;
    case State::Search:
        m_search.clearTyping();
        m_search.cancelDetails();
        setState(State::Browse);
        // details in sight whose rows were left for later read them now
        for (const auto &detail : m_search.details())
            if (detail && !detail->isAsleep())
                detail->wakeIfLeft();
        break;
    default:
        break;
    }
}

void Dataset::clearCriteria()
{
    m_guard.run(false, [&] {
        m_search.clear();
        if (m_state == State::Search)
            m_search.clearTyping();
        if (m_state == State::Browse)
            requery();
        return true;
    });
}

bool Dataset::post()
{
    return m_guard.run<bool>(false, [&]() -> bool {
        switch (m_state) {
        case State::Edit:
        case State::Insert: {
            // the last changes first: an input error they find keeps the row from being written
            emit beforePost();
            if (m_edit.hasInputErrors()) {
                services::MessageService::current().error(m_edit.firstInputError());
                return false;
            }
            const bool inserting = m_state == State::Insert;
            if (!writeRow())
                return false;
            m_edit.clear();
            setState(State::Browse);
            emit afterPost();
            if (inserting)
                emit afterScroll();
            return true;
        }
        case State::DeletePending:
            if (!services::MessageService::current().askOkCancel(m_deletePrompt))
                return false;
            if (!m_edit.deleteRow(m_columns.keyOf(*m_window.currentRow())))
                return false;
            m_window.removeCurrentRow();
            setState(State::Browse);
            emit afterPost();
            emit afterScroll();
            return true;
        case State::Search:
            return applySearch();
        default:
            return false;
        }
    });
}

bool Dataset::applySearch()
{
    const bool readable = m_search.applyTyping([this] {
        QMap<QString, db::Value> check;
        filterConditions(&check);
    });
    if (!readable)
        return false;
    setState(State::Browse);
    requery();
    return true;
}

bool Dataset::writeRow()
{
    const bool inserting = m_state == State::Insert;
    const QVector<db::Value> original = inserting ? QVector<db::Value>() : *m_window.currentRow();
    const EditBuffer::Outcome outcome = m_edit.write(inserting, original);
    if (outcome != EditBuffer::Outcome::Written)
        return outcome == EditBuffer::Outcome::Unchanged;
    const QVector<db::Value> fresh = m_query.readRowByKey(m_edit.values());
    if (inserting)
        m_window.insertRow(qMax(0, m_window.current()), fresh);
    else
        m_window.replaceRow(m_window.current(), fresh);
    return true;
}

} // namespace dataset
