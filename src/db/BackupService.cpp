#include "BackupService.h"

#include "DbError.h"
#include "EmbeddedEngine.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <atomic>
#include <optional>
#include <cstdio>
#include <fcntl.h>
#include <ibase.h>
#include <unistd.h>

namespace db
{

namespace
{

std::atomic_bool g_ranInProcess{false};

// The engine's last words on a whole job: without them the job stopped short, whatever else it
// said (a truncated backup file only makes it print a prompt and stop).
const char *const BackupFinished = "closing file, committing, and finishing";
const char *const RestoreFinished = "finishing, closing, and going home";
const char *const ValidationFinished = "Validation finished";

class ServiceBuffer
{
public:
    explicit ServiceBuffer(char first) { m_bytes.append(first); }
    void text(char tag, const QString &value)
    {
        const QByteArray bytes = value.toUtf8(); // the attachment says so: isc_spb_utf8_filename
        m_bytes.append(tag);
        const quint16 n = quint16(bytes.size());
        m_bytes.append(char(n & 0xff));
        m_bytes.append(char(n >> 8));
        m_bytes.append(bytes);
    }
    void number(char tag, quint32 value)
    {
        m_bytes.append(tag);
        for (int i = 0; i < 4; ++i)
            m_bytes.append(char((value >> (8 * i)) & 0xff));
    }
    void flag(char tag) { m_bytes.append(tag); }
    void byte(char tag, char value)
    {
        m_bytes.append(tag);
        m_bytes.append(value);
    }
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// The engine may ask on the console (a truncated backup makes it ask for the next volume): in
// this process that would wait on the program's own input for ever, so while it works it reads
// nothing and its console prompts go nowhere; what it has to say comes through the service.
class NoConsole
{
public:
    NoConsole() : m_input(::dup(0)), m_output(::dup(1))
    {
        // what was written before still goes where it was meant to
        std::fflush(stdout);
        const int nothing = ::open("/dev/null", O_RDWR);
        if (nothing >= 0) {
            ::dup2(nothing, 0);
            ::dup2(nothing, 1);
            ::close(nothing);
        }
    }
    ~NoConsole()
    {
        std::fflush(stdout);
        if (m_input >= 0) {
            ::dup2(m_input, 0);
            ::close(m_input);
        }
        if (m_output >= 0) {
            ::dup2(m_output, 1);
            ::close(m_output);
        }
    }
    NoConsole(const NoConsole &) = delete;
    NoConsole &operator=(const NoConsole &) = delete;

private:
    int m_input;
    int m_output;
};

class Service
{
public:
    explicit Service(const ConnectionParams &params)
    {
        EmbeddedEngine::prepare();
        const QByteArray manager = params.isEmbedded()
                                       ? QByteArray("service_mgr")
                                       : (params.server + QStringLiteral(":service_mgr")).toLocal8Bit();
        ServiceBuffer spb(isc_spb_version);
        QByteArray attach = spb.bytes();
        attach.append(char(isc_spb_current_version));
        // names of files in the requests are UTF-8 whatever the locale
        attach.append(char(isc_spb_utf8_filename));
        attach.append(char(0));
        const QByteArray user = params.user.toUtf8();
        const QByteArray password = params.password.toUtf8();
        attach.append(char(isc_spb_user_name));
        attach.append(char(user.size()));
        attach.append(user);
        if (!password.isEmpty()) {
            attach.append(char(isc_spb_password));
            attach.append(char(password.size()));
            attach.append(password);
        }
        ISC_STATUS_ARRAY status;
        if (isc_service_attach(status, 0, manager.constData(), &m_handle, quint16(attach.size()),
                               attach.constData()))
            throw DbError::fromStatus(status);
    }
    ~Service()
    {
        if (m_handle) {
            ISC_STATUS_ARRAY status;
            isc_service_detach(status, &m_handle);
        }
    }
    Service(const Service &) = delete;
    Service &operator=(const Service &) = delete;

    void start(const QByteArray &request)
    {
        ISC_STATUS_ARRAY status;
        if (isc_service_start(status, &m_handle, nullptr, quint16(request.size()),
                              request.constData()))
            throw DbError::fromStatus(status);
    }

    // Reads the engine's report to its end, each line to `onLine`; true when `lastWords` were
    // among its lines.
    bool follow(const char *lastWords, const BackupService::LineHandler &onLine)
    {
        // a timeout in the request lets a silent engine be noticed
        const char ask[] = {isc_info_svc_line};
        char send[8];
        send[0] = isc_info_svc_timeout;
        const quint32 seconds = 2;
        for (int i = 0; i < 4; ++i)
            send[1 + i] = char((seconds >> (8 * i)) & 0xff);
        send[5] = isc_info_end;
        QElapsedTimer silence;
        silence.start();
        bool finished = false;
        std::vector<char> answer(16384);
        for (;;) {
            ISC_STATUS_ARRAY status;
            if (isc_service_query(status, &m_handle, nullptr, 6, send, sizeof ask, ask,
                                  quint16(answer.size()), answer.data()))
                throw DbError::fromStatus(status);
            const char *p = answer.data();
            const char *end = p + answer.size();
            bool over = false, heard = false;
            while (p < end && *p != isc_info_end) {
                const char tag = *p++;
                if (tag == isc_info_svc_line) {
                    const int n = int(isc_vax_integer(p, 2));
                    p += 2;
                    if (n == 0) {
                        over = true;
                        break;
                    }
                    const QString line = QString::fromLocal8Bit(p, n).trimmed();
                    p += n;
                    heard = true;
                    if (line.contains(QLatin1String(lastWords)))
                        finished = true;
                    if (onLine)
                        onLine(line);
                } else if (tag == isc_info_svc_timeout || tag == isc_info_data_not_ready) {
                    break;
                } else if (tag == isc_info_truncated) {
                    break;
                } else {
                    over = true;
                    break;
                }
            }
            if (over)
                return finished;
            if (heard)
                silence.restart();
            else if (silence.elapsed() > qint64(BackupService::SilenceLimit) * 1000)
                throw DbError({}, QStringLiteral("il servizio di copia non risponde più"));
        }
    }

    // The databases the engine has open, as its service tells.
    QStringList databasesInUse()
    {
        const char ask[] = {isc_info_svc_svr_db_info};
        std::vector<char> answer(65535);
        ISC_STATUS_ARRAY status;
        if (isc_service_query(status, &m_handle, nullptr, 0, nullptr, sizeof ask, ask,
                              quint16(answer.size()), answer.data()))
            throw DbError::fromStatus(status);
        QStringList names;
        const char *p = answer.data();
        const char *end = p + answer.size();
        if (p >= end || *p++ != isc_info_svc_svr_db_info)
            return names;
        while (p < end && *p != isc_info_flag_end && *p != isc_info_end) {
            const char tag = *p++;
            if (tag == isc_spb_num_att || tag == isc_spb_num_db) {
                p += 4;
            } else if (tag == isc_spb_dbname) {
                const int n = int(isc_vax_integer(p, 2));
                p += 2;
                names.append(QString::fromLocal8Bit(p, n));
                p += n;
            } else {
                // an answer cut short or not understood: the caller cannot know who is there
                throw DbError({}, QStringLiteral("il servizio non ha detto quali archivi sono "
                                                 "aperti"));
            }
        }
        return names;
    }

private:
    isc_svc_handle m_handle = 0;
};

} // namespace

bool BackupService::ranInProcess()
{
    return g_ranInProcess;
}

void BackupService::quickExit(int code)
{
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(code);
}

namespace
{

// Gathers a backup's or a restore's report line by line.
class ReportReader
{
public:
    explicit ReportReader(const BackupService::LineHandler &onLine) : m_onLine(onLine) {}

    BackupService::LineHandler handler()
    {
        return [this](const QString &line) { read(line); };
    }
    BackupService::Report report() const { return m_report; }

private:
    void read(const QString &line)
    {
        static const QRegularExpression table(
            QStringLiteral("(?:writing|restoring) data for table (\\S+)"));
        static const QRegularExpression rows(QStringLiteral("(\\d+) records (?:written|restored)"));
        if (const QRegularExpressionMatch m = table.match(line); m.hasMatch()) {
            m_table = m.captured(1);
            m_report.rows.insert(m_table, 0);
        } else if (const QRegularExpressionMatch m = rows.match(line);
                   m.hasMatch() && !m_table.isEmpty()) {
            m_report.rows.insert(m_table, m.captured(1).toLongLong());
        }
        if (BackupService::isTrouble(line))
            m_report.troubles.append(line);
        if (m_onLine)
            m_onLine(line);
    }

    const BackupService::LineHandler &m_onLine;
    BackupService::Report m_report;
    QString m_table;
};

} // namespace

bool BackupService::isTrouble(const QString &line)
{
    // the engine's own words for an error, a warning, a part of the file it could not read
    QString text = line.trimmed();
    if (text.startsWith(QLatin1String("gbak:")))
        text = text.mid(5).trimmed();
    if (text.startsWith(QLatin1String("ERROR")) || text.startsWith(QLatin1String("WARNING")))
        return true;
    static const QStringList signs = {
        QStringLiteral("do not recognize"),          QStringLiteral("Database is not online"),
        QStringLiteral("could not be restored"),     QStringLiteral("Exiting before completion"),
        QStringLiteral("unexpected end of file"),    QStringLiteral("expected backup"),
        QStringLiteral("Unexpected I/O error"),      QStringLiteral("cannot commit index"),
        QStringLiteral("Bad attribute for"),         QStringLiteral("bad attribute"),
    };
    for (const QString &sign : signs)
        if (text.contains(sign))
            return true;
    return false;
}

bool BackupService::isValidationTrouble(const QString &line)
{
    // "hh:mm:ss.cc Error: Data page 247 {sequence 55}, line 19 is bad",
    // "hh:mm:ss.cc Relation 129 (R) : 1 ERRORS found", a table that could not be looked at
    static const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d+\\s*"));
    static const QRegularExpression sign(
        QStringLiteral("^(Error|Warning)\\b|\\b\\d+ (ERRORS|WARNINGS) found\\b|lock failed|skipped"),
        QRegularExpression::CaseInsensitiveOption);
    const QString text = line.trimmed().remove(time);
    return sign.match(text).hasMatch();
}

namespace
{

// Runs the job `request` on the service manager of `database`, its report read line by line to
// `onLine`; true when the engine reached `lastWords`.
bool runJob(const ConnectionParams &database, const ServiceBuffer &request, const char *lastWords,
            const BackupService::LineHandler &onLine)
{
    if (database.isEmbedded())
        g_ranInProcess = true;
    const NoConsole noConsole;
    Service service(database);
    service.start(request.bytes());
    return service.follow(lastWords, onLine);
}

} // namespace

BackupService::Report BackupService::backup(const ConnectionParams &database,
                                            const QString &backupFile, const LineHandler &onLine)
{
    ServiceBuffer request(isc_action_svc_backup);
    request.text(isc_spb_dbname, database.path);
    request.text(isc_spb_bkp_file, backupFile);
    request.flag(isc_spb_verbose);
    request.number(isc_spb_options, isc_spb_bkp_no_garbage_collect);
    ReportReader reader(onLine);
    if (!runJob(database, request, BackupFinished, reader.handler()))
        throw DbError({}, QStringLiteral("la copia si è interrotta prima della fine"));
    return reader.report();
}

namespace
{

QString &restoreHelper()
{
    static QString program;
    return program;
}

// One line of the helper's report on its standard output: a report line ("L text") or the
// failure ("E codes message"), line ends written as \n.
QByteArray helperLine(char kind, const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return QByteArray(1, kind) + ' ' + escaped.toUtf8() + '\n';
}

QString unescaped(const QString &text)
{
    QString plain;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\') && i + 1 < text.size()) {
            plain.append(text[i + 1] == QLatin1Char('n') ? QChar('\n') : text[i + 1]);
            ++i;
        } else {
            plain.append(text[i]);
        }
    }
    return plain;
}

void writeOut(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

BackupService::Report restoreInHelper(const QString &backupFile, const ConnectionParams &database,
                                      const BackupService::LineHandler &onLine)
{
    QProcess helper;
    helper.setProgram(restoreHelper());
    helper.setArguments({QString::fromLatin1(BackupService::RestoreHelperOption), backupFile,
                         database.path, QString::number(database.pageSize), database.user});
    helper.setProcessChannelMode(QProcess::SeparateChannels);
    helper.start();
    if (!helper.waitForStarted(30000))
        throw DbError({}, QStringLiteral("impossibile avviare il ripristino (%1)")
                              .arg(helper.errorString()));
    std::optional<DbError> failure;
    auto take = [&] {
        while (helper.canReadLine()) {
            const QString line = QString::fromUtf8(helper.readLine()).chopped(1);
            if (line.startsWith(QLatin1String("L ")) && onLine) {
                onLine(unescaped(line.mid(2)));
            } else if (line.startsWith(QLatin1String("E "))) {
                QVector<long> codes;
                const QString rest = line.mid(2);
                for (const QString &c : rest.section(QLatin1Char(' '), 0, 0)
                                            .split(QLatin1Char(','), Qt::SkipEmptyParts))
                    codes.append(c.toLong());
                failure = DbError(codes, unescaped(rest.section(QLatin1Char(' '), 1)));
            }
        }
    };
    while (helper.state() != QProcess::NotRunning) {
        if (!helper.waitForReadyRead(BackupService::SilenceLimit * 1000) &&
            helper.state() == QProcess::Running) {
            helper.kill();
            helper.waitForFinished();
            throw DbError({}, QStringLiteral("il ripristino non dice più nulla da %1 secondi")
                                  .arg(BackupService::SilenceLimit));
        }
        take();
    }
    helper.waitForFinished();
    take();
    if (failure)
        throw *failure;
    if (helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0)
        throw DbError({}, QStringLiteral("il motore di Firebird si è fermato leggendo la copia"));
    return {};
}

} // namespace

const char *const BackupService::RestoreHelperOption = "--ripristino-motore";

void BackupService::setRestoreHelper(const QString &program)
{
    restoreHelper() = program;
}

int BackupService::runRestoreHelper(const QStringList &arguments)
{
    ConnectionParams database;
    database.path = arguments.value(1);
    database.pageSize = arguments.value(2).toInt();
    if (!arguments.value(3).isEmpty())
        database.user = arguments.value(3);
    const QString saved = restoreHelper();
    restoreHelper().clear(); // this process is the one that runs it
    try {
        restore(arguments.value(0), database,
                [](const QString &line) { writeOut(helperLine('L', line)); });
    } catch (const DbError &e) {
        QStringList codes;
        for (long c : e.codes())
            codes.append(QString::number(c));
        writeOut(helperLine('E', codes.join(QLatin1Char(',')) + QLatin1Char(' ') + e.message()));
        restoreHelper() = saved;
        return 1;
    }
    restoreHelper() = saved;
    return 0;
}

BackupService::Report BackupService::restore(const QString &backupFile,
                                             const ConnectionParams &database,
                                             const LineHandler &onLine)
{
    if (database.isEmbedded() && !restoreHelper().isEmpty()) {
        // the report is read here from the helper's lines, as it would be in this process
        ReportReader reader(onLine);
        restoreInHelper(backupFile, database, reader.handler());
        return reader.report();
    }
    ServiceBuffer request(isc_action_svc_restore);
    request.text(isc_spb_bkp_file, backupFile);
    request.text(isc_spb_dbname, database.path);
    request.flag(isc_spb_verbose);
    request.number(isc_spb_options, isc_spb_res_create | isc_spb_res_use_all_space);
    request.number(isc_spb_res_page_size, quint32(database.pageSize > 0 ? database.pageSize : 8192));
    request.byte(isc_spb_res_access_mode, char(isc_spb_res_am_readwrite));
    ReportReader reader(onLine);
    if (!runJob(database, request, RestoreFinished, reader.handler()))
        throw DbError({}, QStringLiteral("il ripristino si è interrotto prima della fine"));
    return reader.report();
}

QStringList BackupService::validate(const ConnectionParams &database)
{
    ServiceBuffer request(isc_action_svc_validate);
    request.text(isc_spb_dbname, database.path);
    QStringList troubles;
    const bool finished =
        runJob(database, request, ValidationFinished, [&troubles](const QString &line) {
            if (isValidationTrouble(line))
                troubles.append(line);
        });
    if (!finished)
        troubles.append(QStringLiteral("la verifica si è interrotta prima della fine"));
    return troubles;
}

QStringList BackupService::databasesInUse(const ConnectionParams &server)
{
    Service service(server);
    return service.databasesInUse();
}

} // namespace db
