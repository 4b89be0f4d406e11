// Start-up and session of the main window on a real embedded archive, with scripted messages.
#include "Applicazione.h"
#include "ArchiveFixture.h"
#include "ArchivioPrecedente.h"
#include "CartellaProgramma.h"
#include "Interroga.h"
#include "ScriptedMessageService.h"
#include "TestArchive.h"
#include "TfrmMaster.h"
#include "VersioneArchivio.h"

#include "GuidaPrimoAvvio.h"
#include "Icone.h"
#include "RecordBar.h"
#include "ReportPreview.h"
#include "TfrmFastReport.h"
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTranslator>

#include <QPointer>

#include <QtTest>
#include <memory>

namespace
{
// Compared word for word with what the window shows. The tests count how often it appears, so a
// change to the program's wording has to be made here too.
const QString connectionFailed =
    QStringLiteral("Impossibile connettersi all'archivio del programma!!!");
}

class TestSessione : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Takes the place of the message boxes, which would otherwise wait for a click. It keeps the
    // messages shown, so a test can count them or require that there were none.
    std::unique_ptr<services::ScriptedMessageService> m_messages;
    // The initialisation routine adds the calendar year to ANNI, so the expected years and row
    // counts depend on the day the suite runs.
    const int m_thisYear = QDate::currentDate().year();

    QString archive() const { return m_dir->filePath(QStringLiteral("Archivio.GDB")); }

    // Replaces the whole file, so a test can call it again over the one from init(). It returns
    // nothing because QVERIFY leaves the function with a bare return when it fails.
    void writeIni(const QByteArray &content)
    {
        QFile f(m_dir->filePath(QStringLiteral("Opzioni.INI")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

    // Opens the file anew, so it gives what is on disk and not what the window remembers. A key
    // that is missing and a key left empty both come back as an empty string.
    QString iniValue(const QString &key)
    {
        QSettings ini(m_dir->filePath(QStringLiteral("Opzioni.INI")), QSettings::IniFormat);
        return ini.value(key).toString();
    }

    // Prepares the archive with a direct attachment that is closed before the window connects.
    void prepare(const QStringList &statements)
    {
        TestArchive::createEmbedded(archive());
        change(statements);
    }

    // The same on the archive as it stands.
    void change(const QStringList &statements)
    {
        // Works on an archive that already exists. With an empty list it opens and closes the
        // archive and changes nothing.
        db::Attachment conn;
        conn.connect(archiveParams());
        db::Transaction t(conn);
        // Commits after each statement because Firebird makes a new table, exception or procedure
        // usable once its transaction is committed, and later statements in the lists rely on
        // earlier ones.
        for (const QString &s : statements) {
            conn.executeImmediate(t, s);
            t.commit();
        }
        conn.disconnect();
    }

    // Sets the path and leaves the rest at its defaults, so that prepare(), change() and ask()
    // open the very file the window will open.
    db::ConnectionParams archiveParams() const
    {
        db::ConnectionParams p;
        p.path = archive();
        return p;
    }

    // Reads one value through an attachment of its own, so it sees committed data only. The tests
    // call it when no window is open, after the one before has been destroyed.
    db::Value ask(const QString &sql)
    {
        db::Attachment conn;
        conn.connect(archiveParams());
        const db::Value v = Interroga::scalar(conn, sql);
        conn.disconnect();
        return v;
    }

    // Returns with the start-up already done: the tests look at connesso() straight away, without
    // giving the event loop a turn. The caller owns the window, and letting go of it ends the
    // session.
    std::unique_ptr<TfrmMaster> start()
    {
        auto window = std::make_unique<TfrmMaster>();
        window->show();
        return window;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        CartellaProgramma::imposta(m_dir->path());
        m_messages = std::make_unique<services::ScriptedMessageService>();
        writeIni("[GENERALI]\nANNO=2024\n[DATABASE]\nSERVER=\n");
    }

    // The windows are local to the tests and are gone by now, so nothing has the archive open when
    // the folder is deleted.
    void cleanup()
    {
        m_messages.reset();
        m_dir.reset();
    }

    void startsOnTheRememberedYear()
    {
        // Year 2025 is there so that 2024 isn't the most recent one: opening on 2024 then shows
        // that the remembered year was used. The row count is 3 when the routine adds another
        // calendar year, and 2 when it is one of these two.
        prepare({"INSERT INTO ANNI (ANNO) VALUES (2024)", "INSERT INTO ANNI (ANNO) VALUES (2025)"});
        auto w = start();
        QVERIFY(w->connesso());
        QVERIFY(m_messages->shown().isEmpty());
        QCOMPARE(w->windowTitle(), QStringLiteral("Carnovelta - Gestione Ordini v1,03"));
        QCOMPARE(w->annoCorrente(), std::optional<int>(2024));
        QCOMPARE(w->testoStato(), QStringLiteral("Esercizio : 2024"));
        // the initialisation routine ran: defaults row and current year exist
        QCOMPARE(w->Anni().fetchedRows(), m_thisYear == 2024 || m_thisYear == 2025 ? 2 : 3);
        QVERIFY(w->barraAiutoVisibile());
    }

    void missingRememberedYearIsKeptAndWrittenBack()
    {
        // Neither the archive nor the routine has a year 1999, so the window must open on another
        // year without forgetting this one.
        writeIni("[GENERALI]\nANNO=1999\n[DATABASE]\nSERVER=\n");
        prepare({"INSERT INTO ANNI (ANNO) VALUES (2020)"});
        auto w = start();
        QVERIFY(m_messages->shown().isEmpty());
        QCOMPARE(w->annoCorrente(), std::optional<int>(m_thisYear)); // the most recent year
        // The current year and the remembered one are separate values. Falling back on the most
        // recent year must not replace the remembered one, or closing would write the wrong year.
        QCOMPARE(w->annoRicordato(), 1999);
        // close() writes the settings and disconnects, while the window object lives on and can
        // still be asked.
        w->close();
        QCOMPARE(iniValue("GENERALI/ANNO"), QStringLiteral("1999"));
        QCOMPARE(iniValue("DATABASE/SERVER"), QString());
        QVERIFY(!w->connesso());
    }

    void closingWritesTheChosenYear()
    {
        prepare({"INSERT INTO ANNI (ANNO) VALUES (2024)"});
        auto w = start();
        // 2031 isn't in the archive. It is written all the same, so closing doesn't check the year
        // against ANNI.
        w->setAnnoRicordato(2031);
        w->close();
        QCOMPARE(iniValue("GENERALI/ANNO"), QStringLiteral("2031"));
    }

    // A list preview still reading its rows when the program closes goes before the connection
    // it reads through.
    void closingWithAListPreviewStillReading()
    {
        QStringList customers{"INSERT INTO ANNI (ANNO) VALUES (2024)"};
        // A single block makes the 3000 rows inside the database; as separate statements they
        // would be 3000 commits in change(). The number is large so that the preview can't lay out
        // all its pages at once.
        customers.append("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 3000) DO "
                         "BEGIN INSERT INTO CLIENTI (CODICE, NOMINATIVO) VALUES (:I, 'C' || :I); "
                         "I = I + 1; END END");
        prepare(customers);
        auto w = start();
        w->frmFastReport().StampaElenco({"SELECT * FROM CLIENTI ORDER BY NOMINATIVO", {}}, false,
                                        "T", "Clienti", {"Nominativo|NOMINATIVO|L|160"});
        // A QPointer turns null when its object is destroyed, so the preview can be checked after
        // the window has gone without touching freed memory.
        QPointer<report::ReportPreview> preview = w->findChild<report::ReportPreview *>();
        QVERIFY(preview);
        // Makes sure that the case is really there: with fewer pages laid out than the report has,
        // rows are still to be read. Without this the test would pass on a finished preview and
        // prove nothing.
        QVERIFY(preview->report().pages.laidOut() < preview->report().pageCount());
        // Destroys the window without close() first, so the order of destruction alone has to put
        // the preview before the connection.
        w.reset();
        QVERIFY(preview.isNull());
        // A read on a closed connection would raise an error, and an error reported to the user
        // would be in this list.
        QVERIFY(m_messages->texts().isEmpty());
    }

    void missingIniStartsOnTheCalendarYearAndIsCreatedAtClose()
    {
        QFile::remove(m_dir->filePath(QStringLiteral("Opzioni.INI")));
        // connecting to 127.0.0.1 without the file is covered by the server suite
        auto w = std::make_unique<TfrmMaster>();
        // The window isn't shown and the settings are read by a direct call, so no connection is
        // tried.
        w->LeggiConfigurazione();
        QCOMPARE(w->configurazione().server, QStringLiteral("127.0.0.1"));
        QCOMPARE(w->annoRicordato(), m_thisYear);
        w->SalvaConfigurazione();
        QFile f(m_dir->filePath(QStringLiteral("Opzioni.INI")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray content = f.readAll();
        QVERIFY(content.contains(QByteArray("ANNO=") + QByteArray::number(m_thisYear)));
        // The address used in place of the missing setting isn't written to the new file. The raw
        // text is searched because iniValue() can't tell a missing key from an empty one.
        QVERIFY(!content.contains("SERVER"));
    }

    void helpBarFollowsTheDefaultsRow_data()
    {
        // The flag is a piece of SQL with its own quotes, so that NULL can go in the same place as
        // the letters.
        QTest::addColumn<QString>("flag");
        QTest::addColumn<bool>("visible");
        QTest::newRow("S") << "'S'" << true;
        QTest::newRow("N") << "'N'" << false;
        // Only a capital S shows the bar: the comparison minds the case, and anything else, an
        // empty flag included, hides it.
        QTest::newRow("lower-case s") << "'s'" << false;
        QTest::newRow("empty") << "NULL" << false;
    }

    void helpBarFollowsTheDefaultsRow()
    {
        // The order of the statements counts: the routine makes the row, the column loses its
        // check, and then the flag can be set. The routine must not put the flag back to its
        // default when the window starts.
        QFETCH(QString, flag);
        QFETCH(bool, visible);
        // the flag domain refuses "s", so the check goes for the lower-case test
        prepare({"EXECUTE PROCEDURE INIZIALIZZA_DB",
                 "ALTER TABLE VALORIDEFAULT ALTER BARRAAIUTO TYPE CHAR(1)",
                 "UPDATE VALORIDEFAULT SET BARRAAIUTO = " + flag});
        auto w = start();
        QCOMPARE(w->barraAiutoVisibile(), visible);
    }

    // A start looks for what an archive of an earlier version lacks only when the archive says it
    // is of one, and runs the initialisation routine only when the calendar year or the defaults
    // row is missing.
    void aStartDoesOnlyTheWorkTheArchiveNeeds()
    {
        const QString index = QStringLiteral(
            "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'XA_CLIENTI_NOMINATIVO'");
        const QString version =
            QStringLiteral("SELECT GEN_ID(GEN_VERSIONE_ARCHIVIO, 0) FROM RDB$DATABASE");
        // the routine leaves a trace of every run
        prepare({"EXECUTE PROCEDURE INIZIALIZZA_DB", "CREATE TABLE ESECUZIONI (QUANDO TIMESTAMP)",
                 "CREATE OR ALTER PROCEDURE INIZIALIZZA_DB AS BEGIN INSERT INTO ESECUZIONI VALUES "
                 "(CURRENT_TIMESTAMP); INSERT INTO ANNI (ANNO) SELECT EXTRACT(YEAR FROM "
                 "CURRENT_DATE) FROM RDB$DATABASE WHERE NOT EXISTS (SELECT 1 FROM ANNI WHERE "
                 "ANNO = EXTRACT(YEAR FROM CURRENT_DATE)); END",
                 "DROP INDEX XA_CLIENTI_NOMINATIVO"});
        QCOMPARE(ask(version).toInt(), qint64(VersioneArchivio::Attuale));
        start().reset();
        QCOMPARE(ask("SELECT COUNT(*) FROM ESECUZIONI").toInt(), qint64(0));
        QCOMPARE(ask(index).toInt(), qint64(0)); // not looked for

        // the calendar year gone: the routine puts it back
        change({QStringLiteral("DELETE FROM ANNI")});
        {
            auto w = start();
            QCOMPARE(w->annoCorrente(), std::optional<int>(m_thisYear));
        }
        QCOMPARE(ask("SELECT COUNT(*) FROM ESECUZIONI").toInt(), qint64(1));

        // an archive of an earlier version: everything done as before, and it says so after
        change({QStringLiteral("DROP SEQUENCE GEN_VERSIONE_ARCHIVIO")});
        start().reset();
        QCOMPARE(ask(index).toInt(), qint64(1));
        QCOMPARE(ask(version).toInt(), qint64(VersioneArchivio::Attuale));
        QCOMPARE(ask("SELECT COUNT(*) FROM ESECUZIONI").toInt(), qint64(2));
        start().reset();
        QCOMPARE(ask("SELECT COUNT(*) FROM ESECUZIONI").toInt(), qint64(2));
        QVERIFY2(m_messages->shown().isEmpty(), qPrintable(m_messages->texts().join('\n')));
    }

    static QString figures()
    {
        return QStringLiteral("SELECT COALESCE(CAST(IMPONIBILEDOC AS VARCHAR(20)), '-') || ' ' || "
                              "COALESCE(CAST(IMPOSTADOC AS VARCHAR(20)), '-') || ' ' || "
                              "COALESCE(CAST(TOTALEDOC AS VARCHAR(20)), '-') FROM ORDINI");
    }

    // An archive made before the document's figures were kept: the start adds and fills them,
    // and from then on the database keeps them for every program that writes lines. The totals
    // an order keeps to the ten-thousandth stay as they stand, even where they differ from its
    // lines (order 2 was written by hand).
    void anEarlierArchiveGetsItsDocumentsFigures()
    {
        prepare(ArchivioPrecedente::istruzioni());
        QCOMPARE(ask("SELECT IMPONIBILE FROM ORDINI WHERE NUMERO = 1").toMoney(),
                 db::Money::fromUnits(9999));

        start().reset();
        const QString figures = this->figures();
        QCOMPARE(ask(figures + " WHERE NUMERO = 1").toString(),
                 QStringLiteral("0.9900 0.2200 1.2100"));
        QCOMPARE(ask(figures + " WHERE NUMERO = 2").toString(),
                 QStringLiteral("0.0000 0.0000 0.0000"));
        QCOMPARE(ask("SELECT TOTALE FROM ORDINI WHERE NUMERO = 2").toMoney(),
                 db::Money::fromUnits(50000));
        QCOMPARE(
            ask("SELECT CAST(TOTALE AS VARCHAR(20)) FROM STAMPA_FR_ORDINI(2024, 1)").toString(),
            QStringLiteral("1.2100"));
        QCOMPARE(ask("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = "
                     "'XD_ORDINI_TOTALEDOC'")
                     .toInt(),
                 qint64(1));
        QCOMPARE(ask("SELECT GEN_ID(GEN_VERSIONE_ARCHIVIO, 0) FROM RDB$DATABASE").toInt(),
                 qint64(VersioneArchivio::Attuale));

        // the lines' trigger keeps them now, and a new order starts from nothing
        change({"UPDATE ORDINI_DETTAGLI SET IMPONIBILE = 1 WHERE CODICE = 1",
                "INSERT INTO ORDINI (ANNO, NUMERO) VALUES (2024, 3)"});
        QCOMPARE(ask(figures + " WHERE NUMERO = 1").toString(),
                 QStringLiteral("1.6600 0.3700 2.0300"));
        QCOMPARE(ask(figures + " WHERE NUMERO = 3").toString(),
                 QStringLiteral("0.0000 0.0000 0.0000"));

        // the warehouse is there: the stock as it stood, moved from now on by each sale
        QCOMPARE(ask("SELECT COUNT(*) FROM MOVIMENTI_MAGAZZINO").toInt(), qint64(0));
        change({"INSERT INTO ARTICOLI (CODICE, ATTIVO, QUANTITA) VALUES (900, 'S', 8)",
                "INSERT INTO ORDINI_DETTAGLI (ANNO, NUMERO, CODICE, C_ARTICOLO, QUANTITA) "
                "VALUES (2024, 3, 50, 900, 3)"});
        QCOMPARE(ask("SELECT QUANTITA FROM ARTICOLI WHERE CODICE = 900").toDouble(), 5.0);
        QVERIFY2(m_messages->shown().isEmpty(), qPrintable(m_messages->texts().join('\n')));
    }

    // A newcomer's first screen says where the business's name is set (it heads every list and
    // document), and its button opens the options; once the name is there, nothing is said.
    // Another user in the middle of changing an order while an earlier archive is brought up to
    // date: the start does not wait for it, that order's figures come at a later opening, and
    // the archive is numbered only once they have.
    void anEarlierArchiveWithAnOrderHeldElsewhere()
    {
        prepare(ArchivioPrecedente::istruzioni());
        db::Attachment other;
        other.connect(archiveParams());
        db::Transaction held(other);
        other.executeImmediate(held,
                               "UPDATE ORDINI SET NOTEBREVI = 'IN MODIFICA' WHERE NUMERO = 1");
        start().reset();
        const QString version = "SELECT GEN_ID(GEN_VERSIONE_ARCHIVIO, 0) FROM RDB$DATABASE";
        auto askHere = [&](const QString &sql) {
            db::Transaction t(other);
            db::Statement s(other, t, sql);
            s.execute();
            const db::Value v = s.fetch() ? s.value(0) : db::Value();
            s.close();
            t.commit();
            return v;
        };
        QCOMPARE(askHere(figures() + " WHERE NUMERO = 2").toString(),
                 QStringLiteral("0.0000 0.0000 0.0000"));
        QCOMPARE(askHere(figures() + " WHERE NUMERO = 1").toString(), QStringLiteral("- - -"));
        {
            db::Transaction t(other);
            QVERIFY(VersioneArchivio::leggi(other, t).versione < VersioneArchivio::Attuale);
            t.commit();
        }
        held.commit();
        other.disconnect();

        start().reset();
        QCOMPARE(ask(figures() + " WHERE NUMERO = 1").toString(),
                 QStringLiteral("0.9900 0.2200 1.2100"));
        QCOMPARE(ask(version).toInt(), qint64(VersioneArchivio::Attuale));
    }

    void aNewcomerIsToldWhereTheBusinessIsSet()
    {
        prepare({"EXECUTE PROCEDURE INIZIALIZZA_DB"});
        {
            auto w = start();
            QVERIFY(w->connesso());
            QVERIFY(w->guidaPrimoAvvio()->isVisible());
            QString opened;
            QTimer closer;
            connect(&closer, &QTimer::timeout, this, [&] {
                if (QWidget *dialog = QApplication::activeModalWidget()) {
                    opened = QString::fromLatin1(dialog->metaObject()->className());
                    dialog->close();
                }
            });
            closer.start(50);
            w->guidaPrimoAvvio()->pulsanteOpzioni()->click();
            QCOMPARE(opened, QStringLiteral("TfrmOpzioni"));
            QVERIFY(w->guidaPrimoAvvio()->isVisible()); // still nothing set
        }
        change({"UPDATE VALORIDEFAULT SET RAGIONESOCIALE = 'BOTTEGA'"});
        auto w = start();
        QVERIFY(w->connesso());
        QVERIFY(!w->guidaPrimoAvvio()->isVisible());
    }

    void failedConnectionIsReportedOncePerAttempt()
    {
        auto w = start(); // no archive in the folder
        QVERIFY(!w->connesso());
        QCOMPARE(m_messages->countFirstLine(connectionFailed), 1);
        QCOMPARE(m_messages->shown().first().icon, services::MessageIcon::Error);
        // the engine's reason below it, on one line: here the file that is not there
        const QString reason = m_messages->texts().first().section('\n', 1);
        QVERIFY2(reason.startsWith("Motivo: ") && reason.contains("Archivio.GDB") &&
                     !reason.contains('\n'),
                 qPrintable(reason));
        QCOMPARE(w->testoStato(), QStringLiteral("Esercizio :"));
        QVERIFY(w->barraAiutoVisibile());
        QVERIFY(!w->annoCorrente());

        w->mnuComuniClick(w->voceMenu("mnuComuni")); // an archive window tries again, once
        QCOMPARE(m_messages->countFirstLine(connectionFailed), 2);
        QCOMPARE(m_messages->shown().size(), 2);
        w->mnuComuniClick(w->voceMenu("mnuChiudiTutteFinestre"));

        prepare({"INSERT INTO ANNI (ANNO) VALUES (2024)"});
        w->mnuComuniClick(w->voceMenu("mnuComuni"));
        QVERIFY(w->connesso());
        QCOMPARE(w->finestreAperte().size(), 1);
        QCOMPARE(m_messages->countFirstLine(connectionFailed), 2);
        QCOMPARE(w->testoStato(), QStringLiteral("Esercizio : 2024"));
    }

    void failingInitialisationIsIgnored()
    {
        // The exception has to exist before the procedure that raises it, so it comes first in the
        // list.
        prepare({"INSERT INTO ANNI (ANNO) VALUES (2024)",
                 "CREATE EXCEPTION GUASTO 'inizializzazione guasta'",
                 "CREATE OR ALTER PROCEDURE INIZIALIZZA_DB AS BEGIN EXCEPTION GUASTO; END"});
        auto w = start();
        QVERIFY(w->connesso());
        QVERIFY2(m_messages->shown().isEmpty(), qPrintable(m_messages->texts().join('\n')));
        // The start-up goes on after the error and still reads the years, so the remembered one is
        // found.
        QCOMPARE(w->testoStato(), QStringLiteral("Esercizio : 2024"));
        QVERIFY(!w->barraAiutoVisibile()); // no defaults row: nothing says "S"
    }

    void emptyYearsLeaveNoCurrentYear()
    {
        // The routine is replaced by an empty one, as the real one would add the calendar year and
        // ANNI would not stay empty.
        prepare({"CREATE OR ALTER PROCEDURE INIZIALIZZA_DB AS BEGIN END"});
        auto w = start();
        QVERIFY(w->connesso());
        QVERIFY(!w->annoCorrente());
        QCOMPARE(w->testoStato(), QStringLiteral("Esercizio :"));
    }

    void reconnectionRunsTheAfterConnectionStepsAgain()
    {
        prepare({"INSERT INTO ANNI (ANNO) VALUES (2024)"});
        auto w = start();
        QVERIFY(w->barraAiutoVisibile());
        // Disconnecting must also clear the year from the status text, or the bar would name a
        // year of an archive that is no longer open.
        w->Disconnetti();
        QVERIFY(!w->connesso());
        QCOMPARE(w->testoStato(), QStringLiteral("Esercizio :"));

        // A different archive takes the place of the first while the window is disconnected. Its
        // flag is N where the first had the bar visible, so a bar left as it was would show that
        // the defaults row wasn't read again.
        prepare({"EXECUTE PROCEDURE INIZIALIZZA_DB", "UPDATE VALORIDEFAULT SET BARRAAIUTO = 'N'",
                 "INSERT INTO ANNI (ANNO) VALUES (2024)", "DELETE FROM ANNI WHERE ANNO <> 2024"});
        w->ApriArchivio();
        QVERIFY(w->connesso());
        QVERIFY(!w->barraAiutoVisibile());
        // the routine ran again and put the calendar year back
        QCOMPARE(w->Anni().fetchedRows(), m_thisYear == 2024 ? 1 : 2);
        QCOMPARE(w->annoCorrente(), std::optional<int>(2024));
    }

    void doubleClickCollapsesAndRestoresTheHelpBar()
    {
        // With no statements the archive stays as it was made, and the routine provides the year
        // and the defaults row.
        prepare({});
        auto w = start();
        // The window has to be on screen before heights mean anything and before clicks reach its
        // widgets.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QCOMPARE(w->pnlHelp()->height(), 24);
        // Either widget changes the state, the status bar or the help panel itself. Collapsed, the
        // panel keeps a height of 6, so there is still something to double-click to open it again.
        QTest::mouseDClick(w->statusBar(), Qt::LeftButton);
        QCOMPARE(w->pnlHelp()->height(), 6);
        QTest::mouseDClick(w->pnlHelp(), Qt::LeftButton);
        QCOMPARE(w->pnlHelp()->height(), 24);
    }

    void qtsOwnTextsAreItalian()
    {
        // Loaded before the buttons are made, so that their texts are asked for with the Italian
        // translation in place.
        QVERIFY(Applicazione::caricaTraduzioni(*qApp));
        QDialogButtonBox buttons(QDialogButtonBox::Yes | QDialogButtonBox::No |
                                 QDialogButtonBox::Cancel | QDialogButtonBox::Open);
        // Takes off the & that marks the keyboard shortcut, since its place in the word is of no
        // interest here.
        auto text = [&](QDialogButtonBox::StandardButton b) {
            return buttons.button(b)->text().remove(QLatin1Char('&'));
        };
        QCOMPARE(text(QDialogButtonBox::Yes), QStringLiteral("Sì"));
        QCOMPARE(text(QDialogButtonBox::No), QStringLiteral("No"));
        QCOMPARE(text(QDialogButtonBox::Cancel), QStringLiteral("Annulla"));
        QCOMPARE(text(QDialogButtonBox::Open), QStringLiteral("Apri"));
        // The translators belong to the application and would outlast the test, leaving the ones
        // after it with other texts than when run alone.
        for (QTranslator *t : qApp->findChildren<QTranslator *>())
            qApp->removeTranslator(t);
    }

    void oneIconThemeEverywhere()
    {
        const QStringList mancanti = Applicazione::caricaIcone();
        QVERIFY2(mancanti.isEmpty(), qPrintable(mancanti.join(", ")));
        QCOMPARE(QIcon::themeName(), QStringLiteral("Adwaita"));
        // the commands, the record bars and the preview draw from the theme
        QCOMPARE(Icone::comando(QStringLiteral("Clienti")).name(), QStringLiteral("system-users"));
        QCOMPARE(Icone::comando(QStringLiteral("Opzioni")).name(),
                 QStringLiteral("preferences-system"));
        QVERIFY(Icone::comando(QStringLiteral("Sistema")).isNull()); // window commands: none
        ArchiveFixture archivio;
        db::Transaction tr(archivio.conn());
        dataset::Dataset vuoto(archivio.conn(), tr);
        vuoto.setSql(QStringLiteral("SELECT * FROM COMUNI"));
        controls::RecordBar barra(&vuoto,
                                  controls::RecordBar::Navigation | controls::RecordBar::Update);
        QCOMPARE(barra.first->icon().name(), QStringLiteral("go-first"));
        QCOMPARE(barra.post->icon().name(), QStringLiteral("document-save"));
        report::ReportPreview anteprima(report::PreparedReport{});
        QCOMPARE(anteprima.actionFirst->icon().name(), QStringLiteral("go-first"));
        QCOMPARE(anteprima.actionWholePage->icon().name(), QStringLiteral("zoom-fit-best"));
        // the program's own, drawn from its SVG
        QVERIFY(!Icone::programma().pixmap(48, 48).isNull());
    }

    void buttonHintsNeverHideTheYear()
    {
        prepare({"INSERT INTO ANNI (ANNO) VALUES (2026)"});
        writeIni("[GENERALI]\nANNO=2026\n[DATABASE]\nSERVER=\n");
        TfrmMaster w;
        w.show();
        QCOMPARE(w.testoStato(), QStringLiteral("Esercizio : 2026"));
        // This is the event Qt sends when the mouse rests on a button with a hint. Sending it
        // directly spares the test from moving the mouse, and sendEvent() returns after the window
        // has handled it.
        QStatusTipEvent hint(QStringLiteral("Inserisce un record"));
        QApplication::sendEvent(&w, &hint);
        QCOMPARE(w.pannelloSuggerimenti()->text(), QStringLiteral("Inserisce un record"));
        QCOMPARE(w.testoStato(), QStringLiteral("Esercizio : 2026"));
        // The text alone isn't enough: a temporary message in a QStatusBar hides the ordinary
        // widgets while they keep their text.
        QVERIFY(w.findChild<QLabel *>("StatusBarPanel0")->isVisible());
        // An empty hint is what Qt sends when the mouse leaves the button. The braces matter, as
        // with round brackets the line would declare a function.
        QStatusTipEvent gone{QString()};
        QApplication::sendEvent(&w, &gone);
        QVERIFY(w.pannelloSuggerimenti()->text().isEmpty());
    }

    void helpPageBesideTheExecutable()
    {
        // the program's folder is another one (--cartella): the page beside the executable
        const QString accanto = QCoreApplication::applicationDirPath() + "/Carnovelta.html";
        // The folder of the executable isn't a temporary one. Stopping here if a page already
        // exists keeps the test from overwriting and then deleting it.
        QVERIFY(!QFileInfo::exists(accanto));
        // Without a page beside the executable the path is the one in the program's folder, given
        // even though no such file exists there.
        QCOMPARE(TfrmMaster::paginaAiuto(), CartellaProgramma::percorso("Carnovelta.html"));
        QFile pagina(accanto);
        // An empty file will do, since the choice depends on its presence and not on what it
        // contains.
        QVERIFY(pagina.open(QIODevice::WriteOnly));
        pagina.close();
        QCOMPARE(TfrmMaster::paginaAiuto(), accanto);
        // Removed here because cleanup() deletes the temporary folder only; left behind, the page
        // would fail the first check at the next run.
        QVERIFY(QFile::remove(accanto));
    }
};

// Makes a main() with a QApplication, which the windows and icons need, unlike the schema suite
// that runs without one.
QTEST_MAIN(TestSessione)
#include "test_sessione.moc"
