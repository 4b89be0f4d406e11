#include "Attachment.h"

#include "DbError.h"
#include "EmbeddedEngine.h"
#include "Statement.h"
#include "Transaction.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QRegularExpression>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace db
{

namespace
{

// One item is the tag, a single length byte, then the text. The cut to 255 counts UTF-8 bytes, not
// characters, and is what lets the size fit that one byte.
void appendText(QByteArray &dpb, char tag, const QString &text)
{
    const QByteArray bytes = text.toUtf8().left(255);
    dpb.append(tag);
    dpb.append(char(bytes.size()));
    dpb.append(bytes);
}

// A four-byte whole number, lowest byte first, as the engine reads it.
void appendNumber(QByteArray &dpb, char tag, quint32 value)
{
    dpb.append(tag);
    dpb.append(char(4));
    for (int i = 0; i < 4; ++i)
        dpb.append(char((value >> (8 * i)) & 0xff));
}

QByteArray parameterBlock(const ConnectionParams &params)
{
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    // the file name is UTF-8 whatever the locale (cron and env -i run under C): a folder named
    // with accents opens everywhere
    dpb.append(char(isc_dpb_utf8_filename));
    dpb.append(char(0));
    appendText(dpb, isc_dpb_user_name, params.user);
    if (!params.password.isEmpty())
        appendText(dpb, isc_dpb_password, params.password);
    appendText(dpb, isc_dpb_lc_ctype, params.characterSet);
    dpb.append(char(isc_dpb_sql_dialect));
    dpb.append(char(1));
    dpb.append(char(params.dialect));
    if (params.connectTimeout > 0)
        appendNumber(dpb, isc_dpb_connect_timeout, quint32(params.connectTimeout));
    return dpb;
}

// One attach on a thread of its own, shared with that thread, which may outlive an attach
// given up.
struct Attempt {
    QByteArray name;
    QByteArray dpb;
    ISC_STATUS_ARRAY status = {};
    isc_db_handle handle = 0;
    ISC_STATUS result = 0;
    // read in the attaching thread: the client library keeps the texts of an error in memory of
    // the thread that met it, freed when the thread ends
    std::optional<DbError> error;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool unwanted = false; // begun early and not taken over: detached once attached

    void run()
    {
        result = isc_attach_database(status, short(name.size()), name.constData(), &handle,
                                     short(dpb.size()), dpb.constData());
        if (result)
            error = DbError::fromStatus(status);
        bool detach = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            finished = true;
            detach = unwanted;
        }
        done.notify_one();
        if (detach)
            dropHandle();
    }

    void dropHandle()
    {
        ISC_STATUS_ARRAY s;
        if (handle)
            isc_detach_database(s, &handle);
    }

    void wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        done.wait(lock, [this] { return finished; });
    }

    // Waits up to `limit`; true once it has finished.
    bool waitFor(std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return done.wait_for(lock, limit, [this] { return finished; });
    }
};

// The attach begun before anyone asked for it, until a connect takes it over.
std::mutex earlyMutex;
std::shared_ptr<Attempt> early;

// The attach begun early, when it is to the same database with the same parameters; one begun
// to another is let go (detached as soon as it is attached).
std::shared_ptr<Attempt> takeEarly(const QByteArray &name, const QByteArray &dpb)
{
    std::shared_ptr<Attempt> begun;
    {
        std::lock_guard<std::mutex> lock(earlyMutex);
        begun.swap(early);
    }
    if (!begun || (begun->name == name && begun->dpb == dpb))
        return begun;
    bool finished = false;
    {
        std::lock_guard<std::mutex> lock(begun->mutex);
        begun->unwanted = true;
        finished = begun->finished;
    }
    if (finished)
        std::thread([begun] { begun->dropHandle(); }).detach();
    return nullptr;
}

} // namespace

void Attachment::beginEarly(const ConnectionParams &params)
{
    EmbeddedEngine::prepare();
    auto attempt = std::make_shared<Attempt>();
    attempt->name = params.databaseName().toUtf8();
    attempt->dpb = parameterBlock(params);
    {
        std::lock_guard<std::mutex> lock(earlyMutex);
        if (early)
            return; // one is on its way already
        early = attempt;
    }
    try {
        std::thread([attempt] { attempt->run(); }).detach();
    } catch (const std::system_error &) {
        // no thread to be had: the connect attaches by itself, as without an early start
        std::lock_guard<std::mutex> lock(earlyMutex);
        if (early == attempt)
            early.reset();
    }
}

Attachment::~Attachment()
{
    // Must come before the detach; left to the member's own destruction, the statements would be
    // released after their attachment had gone.
    m_prepared.clear();
    if (m_handle) {
        ISC_STATUS_ARRAY status;
        request(status, [&] { return isc_detach_database(status, &m_handle); });
    }
}

// The old connection is dropped before the new one is tried, so a failure leaves this object
// disconnected, with `m_params` still those of the last success.
void Attachment::connect(const ConnectionParams &params)
{
    EmbeddedEngine::prepare();
    if (isConnected())
        disconnect();
    // On the GUI thread `attach` processes events while it waits, and code run from there may call
    // `connect` again. `m_handle` is still 0 then, so `isConnected()` cannot tell; this flag does.
    if (m_attaching)
        throw DbError({isc::ConnectionRejected},
                      QStringLiteral("Connessione all'archivio già in corso."));
    isc_db_handle handle = 0;
    m_attaching = true;
    try {
        attach(params.databaseName().toUtf8(), parameterBlock(params), &handle);
    } catch (...) {
        // Without this reset, one failed attempt would make every later one be refused.
        m_attaching = false;
        throw;
    }
    m_attaching = false;
    m_handle = handle;
    m_params = params;
    m_lost = false;
    ++m_generation;
    m_prepared.clear();
    // Comes last because it may query the server through the new handle and parameters.
    watchIfRemote();
}

void Attachment::watchIfRemote()
{
    // With the old watch gone, the query made by `attachmentId()` below runs unwatched, and an
    // embedded connection is left with none.
    m_watch.reset();
    if (m_params.isEmbedded() || m_params.silenceLimit <= 0)
        return;
    m_watch = std::make_shared<PeerWatch>(m_params, m_params.silenceLimit, attachmentId());
}

// Gives -1 instead of throwing when the query fails. The answer is a tag, a two-byte length and
// the value, low byte first: after the tag, 04 00 2A 00 00 00 means length 4 and id 42.
qint64 Attachment::attachmentId()
{
    const char items[] = {isc_info_attachment_id, isc_info_end};
    char info[32] = {};
    ISC_STATUS_ARRAY status;
    if (request(status,
                [&] {
                    return isc_database_info(status, &m_handle, short(sizeof items), items,
                                             short(sizeof info), info);
                }) ||
        info[0] != isc_info_attachment_id)
        return -1;
    const short length = short(isc_vax_integer(info + 1, 2));
    return isc_vax_integer(info + 3, length);
}

ISC_STATUS Attachment::request(ISC_STATUS *status, const RequestRunner::Call &call)
{
    if (!m_watch)
        return RequestRunner::run(call, m_params.isEmbedded());
    // kept alive here: what runs while the call waits may drop or replace the attachment's own
    const std::shared_ptr<PeerWatch> watch = m_watch;
    watch->begin(m_handle);
    bool cut = false;
    const ISC_STATUS result = RequestRunner::run([&] {
        const ISC_STATUS r = call();
        cut = watch->end(); // where the call ran: its end is known before anything else runs
        return r;
    });
    if (!cut || result == 0) // a call that succeeded did, whatever came after it
        return result;
    // A minimal status vector: one error code and the end mark. It replaces what the cut call
    // left, so callers see a non-zero result and `DbError::fromStatus` reads a network error.
    status[0] = isc_arg_gds;
    status[1] = isc_net_read_err;
    status[2] = isc_arg_end;
    return status[1];
}

namespace
{
// One check for the whole process, built on first use, so it exists whether the setter or an
// attach gets here first.
std::function<bool()> &abandonCheck()
{
    static std::function<bool()> check;
    return check;
}
} // namespace

void Attachment::setAbandonCheck(std::function<bool()> check)
{
    abandonCheck() = std::move(check);
}

void Attachment::attach(const QByteArray &name, const QByteArray &dpb, isc_db_handle *handle)
{
    std::shared_ptr<Attempt> attempt = takeEarly(name, dpb);
    std::thread worker;
    if (!attempt) {
        attempt = std::make_shared<Attempt>();
        attempt->name = name;
        attempt->dpb = dpb;
        worker = std::thread([attempt] { attempt->run(); });
    }
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread()) {
        if (worker.joinable())
            worker.join();
        else
            attempt->wait();
    } else {
        // A server that is slow to answer must not freeze the windows: the attach runs aside
        // while the windows keep painting (user input waits).
        while (!attempt->waitFor(std::chrono::milliseconds(10))) {
            // as while any request waits: painting, but no keys, clicks or timers
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                            QEventLoop::X11ExcludeTimers);
            if (abandonCheck() && abandonCheck()()) {
                if (worker.joinable())
                    worker.detach(); // the process is ending: its answer is not awaited
                throw DbError({isc::Cancelled},
                              QStringLiteral("Connessione all'archivio annullata."));
            }
        }
        if (worker.joinable())
            worker.join();
    }
    if (attempt->result)
        throw *attempt->error;
    *handle = attempt->handle;
}

void Attachment::create(const ConnectionParams &params)
{
    EmbeddedEngine::prepare();
    if (isConnected())
        disconnect();
    // the attachment's parameters, and the new file's page size and character set
    QByteArray dpb = parameterBlock(params);
    appendNumber(dpb, isc_dpb_page_size, quint32(params.pageSize));
    appendText(dpb, isc_dpb_set_db_charset, params.characterSet);
    const QByteArray name = params.databaseName().toUtf8();
    ISC_STATUS_ARRAY status;
    isc_db_handle handle = 0;
    if (isc_create_database(status, 0, name.constData(), &handle, short(dpb.size()),
                            dpb.constData(), 0))
        throw DbError::fromStatus(status);
    m_handle = handle;
    m_params = params;
    m_lost = false;
    ++m_generation;
    m_prepared.clear();
    watchIfRemote();
}

void Attachment::disconnect()
{
    if (!m_handle)
        return;
    m_prepared.clear(); // freed while the attachment still holds them
    ISC_STATUS_ARRAY status;
    const bool failed =
        request(status, [&] { return isc_detach_database(status, &m_handle); }) != 0;
    // Set by hand because a failed detach leaves the handle as it was. The object counts as
    // disconnected even when the error is then thrown, and a second call returns quietly.
    m_handle = 0;
    m_watch.reset();
    ++m_generation;
    if (failed)
        throw DbError::fromStatus(status);
}

bool Attachment::markLost()
{
    if (!m_handle)
        return false;
    ISC_STATUS_ARRAY status;
    // a dead link cannot refuse: its answer is ignored
    request(status, [&] { return isc_detach_database(status, &m_handle); });
    m_handle = 0;
    m_watch.reset();
    ++m_generation;
    m_prepared.clear(); // their handles died with the link: forgotten, not freed
    m_lost = true;
    return true;
}

// False can come only from the reconnect handler; a plain `connect` either succeeds or throws.
bool Attachment::ensureConnected()
{
    if (isConnected())
        return true;
    if (m_reconnect)
        return m_reconnect();
    connect(m_params);
    return true;
}

void Attachment::executeImmediate(Transaction &transaction, const QString &sql)
{
    // a change of structure must not find its tables held by statements kept for reuse
    freePrepared();
    transaction.ensureStarted();
    const QByteArray bytes = sql.toUtf8();
    ISC_STATUS_ARRAY status;
    // The length 0 tells the library that the text ends at its null byte, which `QByteArray`
    // supplies.
    if (request(status, [&] {
            return isc_dsql_execute_immediate(status, &m_handle, transaction.handle(), 0,
                                              bytes.constData(), ushort(m_params.dialect), nullptr);
        }))
        throw DbError::fromStatus(status, sql);
}

qint64 Attachment::generatorValue(Transaction &transaction, const QString &generator, int increment)
{
    // A generator's name cannot be a bound parameter and goes into the SQL as text, hence the
    // check first. An increment of 0 reads the current value without moving it.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    if (!identifier.match(generator).hasMatch())
        throw DbError({}, QStringLiteral("Nome di generatore non valido: %1").arg(generator));
    Statement statement(
        *this, transaction,
        QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(generator).arg(increment));
    statement.execute();
    statement.fetch();
    return statement.value(0).toInt();
}

} // namespace db

namespace db
{

// Searches from the newest entry and moves the match out of the list, so two statements with the
// same text never share one handle. Gives an empty pointer when there is no match.
Statement::PreparedPtr Attachment::takePrepared(const QString &sql)
{
    for (auto it = m_prepared.rbegin(); it != m_prepared.rend(); ++it) {
        if (it->first == sql) {
            Statement::PreparedPtr found = std::move(it->second);
            // A reverse iterator's `base()` lies one past its element: with three entries,
            // `rbegin()` stands for index 2 but its base is 3, and stepping on once gives 2.
            m_prepared.erase(std::next(it).base());
            return found;
        }
    }
    return {};
}

void Attachment::keepPrepared(const QString &sql, Statement::PreparedPtr prepared)
{
    if (!m_handle)
        return; // freed by the deleter
    // New entries go to the back, so the front is the oldest. With 64 kept, one goes before the
    // next is added. The same text may be kept more than once.
    if (int(m_prepared.size()) >= PreparedKept)
        m_prepared.erase(m_prepared.begin());
    m_prepared.emplace_back(sql, std::move(prepared));
}

} // namespace db
