#pragma once

#include "Misure.h"
#include "RequestRunner.h"

#include <QByteArray>
#include <cstdio>
#include <functional>
#include <ibase.h>
#include <variant>
#include <vector>

// One query through the plain client API, the yardstick of the benchmarks: prepare, bind, fetch
// (at most `maxRows` rows, all when negative), no value conversion. Gives the milliseconds taken.
// A parameter is an integer or a text.
using ParametroNudo = std::variant<int, QByteArray>;

inline double letturaNuda(isc_db_handle *db, const char *sql,
                          const std::vector<ParametroNudo> &parameters, int maxRows = -1)
{
    QElapsedTimer t;
    t.start();
    ISC_STATUS_ARRAY status;
    isc_tr_handle tr = 0;
    static char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                         isc_tpb_rec_version};
    isc_start_transaction(status, &tr, 1, db, short(sizeof tpb), tpb);
    isc_stmt_handle stmt = 0;
    isc_dsql_allocate_statement(status, db, &stmt);
    std::vector<char> outBuffer(XSQLDA_LENGTH(60));
    auto *out = reinterpret_cast<XSQLDA *>(outBuffer.data());
    out->version = SQLDA_VERSION1;
    out->sqln = 60;
    isc_dsql_prepare(status, &tr, &stmt, 0, sql, 3, out);
    std::vector<std::vector<char>> data(out->sqld);
    std::vector<short> nulls(out->sqld);
    for (int i = 0; i < out->sqld; ++i) {
        XSQLVAR &v = out->sqlvar[i];
        data[i].resize(v.sqllen + 2);
        v.sqldata = data[i].data();
        v.sqlind = &nulls[i];
    }
    std::vector<char> inBuffer(XSQLDA_LENGTH(8));
    auto *in = reinterpret_cast<XSQLDA *>(inBuffer.data());
    in->version = SQLDA_VERSION1;
    in->sqln = in->sqld = short(parameters.size());
    std::vector<ISC_LONG> integers(parameters.size());
    short notNull = 0;
    for (size_t i = 0; i < parameters.size(); ++i) {
        XSQLVAR &p = in->sqlvar[i];
        p.sqlscale = 0;
        p.sqlind = &notNull;
        if (const int *n = std::get_if<int>(&parameters[i])) {
            integers[i] = *n;
            p.sqltype = SQL_LONG + 1;
            p.sqllen = sizeof(ISC_LONG);
            p.sqldata = reinterpret_cast<char *>(&integers[i]);
        } else {
            const QByteArray &text = std::get<QByteArray>(parameters[i]);
            p.sqltype = SQL_TEXT + 1;
            p.sqllen = short(text.size());
            p.sqldata = const_cast<char *>(text.constData());
        }
    }
    isc_dsql_execute(status, &tr, &stmt, 1, parameters.empty() ? nullptr : in);
    int rows = 0;
    while ((maxRows < 0 || rows < maxRows) && isc_dsql_fetch(status, &stmt, 1, out) == 0)
        ++rows;
    isc_dsql_free_statement(status, &stmt, DSQL_drop);
    isc_commit_transaction(status, &tr);
    if (rows == 0)
        std::fprintf(stderr, "bare query read no row: %s\n", sql);
    return Misure::ms(t);
}

// The rows of a whole-number key (one row by its key, the lines of an order, a screen from a
// row) read through the plain client API, the statement prepared once and kept, in a
// read-committed transaction kept open: the yardstick of reads the program makes with its
// statements kept prepared too.
class LetturaNudaPerChiave
{
public:
    LetturaNudaPerChiave(isc_db_handle *db, const char *sql)
        : m_db(db), m_out(XSQLDA_LENGTH(60))
    {
        isc_start_transaction(m_status, &m_tr, 1, db, short(sizeof Tpb), Tpb);
        isc_dsql_allocate_statement(m_status, db, &m_stmt);
        auto *out = sqlda();
        out->version = SQLDA_VERSION1;
        out->sqln = 60;
        isc_dsql_prepare(m_status, &m_tr, &m_stmt, 0, sql, 3, out);
        m_data.resize(out->sqld);
        m_nulls.resize(out->sqld);
        for (int i = 0; i < out->sqld; ++i) {
            XSQLVAR &v = out->sqlvar[i];
            m_data[i].resize(v.sqllen + 2);
            v.sqldata = m_data[i].data();
            v.sqlind = &m_nulls[i];
        }
    }
    ~LetturaNudaPerChiave()
    {
        isc_dsql_free_statement(m_status, &m_stmt, DSQL_drop);
        isc_commit_transaction(m_status, &m_tr);
    }
    LetturaNudaPerChiave(const LetturaNudaPerChiave &) = delete;
    LetturaNudaPerChiave &operator=(const LetturaNudaPerChiave &) = delete;

    // Milliseconds to read every row the statement gives for `key`, a whole number or a text.
    double leggi(const ParametroNudo &key) { return leggiIn(&m_tr, key); }

    // The same read in a transaction started for it, as a list starts its own when it opens: the
    // start is timed with the read, the commit after them is not.
    double leggiInTransazioneNuova(const ParametroNudo &key)
    {
        QElapsedTimer t;
        t.start();
        isc_tr_handle tr = 0;
        isc_start_transaction(m_status, &tr, 1, m_db, short(sizeof Tpb), Tpb);
        const double start = Misure::ms(t);
        const double read = leggiIn(&tr, key);
        isc_commit_transaction(m_status, &tr);
        return start + read;
    }

private:
    static inline char Tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                isc_tpb_rec_version};

    double leggiIn(isc_tr_handle *tr, const ParametroNudo &key)
    {
        QElapsedTimer t;
        t.start();
        ISC_LONG number = 0;
        short notNull = 0;
        std::vector<char> inBuffer(XSQLDA_LENGTH(1));
        auto *in = reinterpret_cast<XSQLDA *>(inBuffer.data());
        in->version = SQLDA_VERSION1;
        in->sqln = in->sqld = 1;
        XSQLVAR &p = in->sqlvar[0];
        p.sqlscale = 0;
        p.sqlind = &notNull;
        if (const int *n = std::get_if<int>(&key)) {
            number = *n;
            p.sqltype = SQL_LONG + 1;
            p.sqllen = sizeof(ISC_LONG);
            p.sqldata = reinterpret_cast<char *>(&number);
        } else {
            const QByteArray &text = std::get<QByteArray>(key);
            p.sqltype = SQL_TEXT + 1;
            p.sqllen = short(text.size());
            p.sqldata = const_cast<char *>(text.constData());
        }
        isc_dsql_execute(m_status, tr, &m_stmt, 1, in);
        int rows = 0;
        while (isc_dsql_fetch(m_status, &m_stmt, 1, sqlda()) == 0)
            ++rows;
        isc_dsql_free_statement(m_status, &m_stmt, DSQL_close);
        if (rows == 0)
            std::fprintf(stderr, "bare read by key gave no row\n");
        return Misure::ms(t);
    }

    XSQLDA *sqlda() { return reinterpret_cast<XSQLDA *>(m_out.data()); }

    isc_db_handle *m_db;
    ISC_STATUS_ARRAY m_status{};
    isc_tr_handle m_tr = 0;
    isc_stmt_handle m_stmt = 0;
    std::vector<char> m_out;
    std::vector<std::vector<char>> m_data;
    std::vector<short> m_nulls;
};

// Runs bare reads where the program's own calls into the client library run (a helper thread,
// from the GUI thread), and gives the milliseconds they took there. Called on the GUI thread
// after the program's calls, the same reads take up to twice as long: the engine's pages and
// structures are warm in the other thread's processor. A bare program makes every call on one
// thread; this gives the yardstick the same advantage.
inline double sulFiloDelProgramma(const std::function<double()> &reads, bool engineHere)
{
    double taken = 0;
    db::RequestRunner::run(
        [&]() -> ISC_STATUS {
            taken = reads();
            return 0;
        },
        engineHere);
    return taken;
}
