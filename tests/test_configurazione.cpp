// Opzioni.INI: reading with defaults, writing the remembered year, connection parameters.
#include "Configurazione.h"

#include <QDate>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// Checks how Configurazione reads and rewrites an INI file, working on raw bytes so that encodings
// and line ends count too. Data rows supply file contents, write() puts them on disk, and leggi()
// or salvaAnnoRicordato() is then run on the path in m_ini. Results are compared as parsed fields
// or, through read(), byte for byte. The tests share that one path and the ISC_PASSWORD variable,
// so init() removes the file before a test or data row, and the variable stays unset except inside
// the test that needs it.
class TestConfigurazione : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Set again by init(); the file it names need not exist.
    QString m_ini;
    // The caller's ISC_PASSWORD, held from initTestCase() to cleanupTestCase().
    QByteArray m_savedPassword;

    void write(const QByteArray &content)
    {
        // Opened without QIODevice::Text, so "\r\n" and "\n" reach the disk as given on any
        // platform.
        QFile f(m_ini);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

    // A text as the bytes of a UTF-16 (little-endian) file.
    static QByteArray utf16(const char16_t *text)
    {
        QByteArray bytes;
        // Low byte first: U+00E8 becomes E8 00, and a leading U+FEFF becomes the mark FF FE. The
        // loop ends at the literal's closing zero, so a text cannot hold U+0000.
        for (const char16_t *c = text; *c; ++c)
            bytes.append(char(*c & 0xff)).append(char(*c >> 8));
        return bytes;
    }

    QByteArray read()
    {
        QFile f(m_ini);
        // A file that cannot be opened gives an empty array, the same as an empty file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        m_savedPassword = qgetenv("ISC_PASSWORD");
        // The variable takes precedence over the file, so a value left from the shell would fail
        // the rows that expect the default or the file's password.
        qunsetenv("ISC_PASSWORD");
    }
    void cleanupTestCase()
    {
        // qgetenv() gives an empty array for an unset variable, and then there is nothing to put
        // back.
        if (!m_savedPassword.isEmpty())
            qputenv("ISC_PASSWORD", m_savedPassword);
    }
    void init()
    {
        m_ini = m_dir.filePath(QStringLiteral("Opzioni.INI"));
        // Qt Test calls init() before each data row as well, so the "missing file" row finds no
        // file from an earlier one.
        QFile::remove(m_ini);
    }

    void reading_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("password");
        const int thisYear = QDate::currentDate().year();
        // A null array, unlike an empty one, tells reading() to write no file at all. The row thus
        // expects all three defaults.
        QTest::newRow("missing file") << QByteArray() << thisYear << "127.0.0.1"
                                      << "quillsand";
        QTest::newRow("only the year")
            << QByteArray("[GENERALI]\r\nANNO=2024\r\n") << 2024 << "127.0.0.1"
            << "quillsand";
        QTest::newRow("only the server")
            << QByteArray("[DATABASE]\nSERVER=10.0.0.5\n") << thisYear << "10.0.0.5"
            << "quillsand";
        // A key present with no value gives an empty server; the default address is for a missing
        // key.
        QTest::newRow("empty server means embedded")
            << QByteArray("[GENERALI]\nANNO=2025\n[DATABASE]\nSERVER=\n") << 2025 << ""
            << "quillsand";
        // With no leading digits the current year is used, whereas "2026 ; ..." further down still
        // reads as 2026.
        QTest::newRow("year not a number")
            << QByteArray("[GENERALI]\nANNO=duemila\n") << thisYear << "127.0.0.1"
            << "quillsand";
        QTest::newRow("password setting")
            << QByteArray("[DATABASE]\nPASSWORD=segreta\n") << thisYear << "127.0.0.1"
            << "segreta";
        // the Windows rules, as the program's earlier installations wrote and read the file
        QTest::newRow("sections and keys in any case")
            << QByteArray("[Database]\nServer=srv01\n[generali]\nAnno=2023\n") << 2023
            << "srv01"
            << "quillsand";
        QTest::newRow("a semicolon inside a value")
            << QByteArray("[DATABASE]\nPASSWORD=quill;sand\n") << thisYear << "127.0.0.1"
            << "quill;sand";
        // QSettings' own INI format would take the comma as a list separator; here the value stays
        // one text.
        QTest::newRow("a comma inside a value")
            << QByteArray("[DATABASE]\nPASSWORD=quill,sand\n") << thisYear << "127.0.0.1"
            << "quill,sand";
        // The file holds a single backslash. In QSettings' INI format "\f" would be an escape.
        QTest::newRow("a backslash is no escape")
            << QByteArray("[DATABASE]\nSERVER=srv01\\firebird\n") << thisYear
            << "srv01\\firebird"
            << "quillsand";
        // An indented semicolon still starts a comment, and blanks around the name and the value
        // are trimmed.
        QTest::newRow("comments at the start of a line only")
            << QByteArray("; impostazioni\n[DATABASE]\n  ; SERVER=vecchio\nSERVER = nuovo \n")
            << thisYear << "nuovo"
            << "quillsand";
        QTest::newRow("a year followed by a note")
            << QByteArray("[GENERALI]\nANNO=2026          ; l'esercizio ricordato\n") << 2026
            << "127.0.0.1"
            << "quillsand";
        QTest::newRow("enclosing quotes dropped")
            << QByteArray("[DATABASE]\nPASSWORD=\"quill sand\"\n") << thisYear << "127.0.0.1"
            << "quill sand";
        // This holds for a repeated key and for a repeated section: "secondo" and "terzo" are both
        // ignored.
        QTest::newRow("the first of a name counts")
            << QByteArray("[DATABASE]\nSERVER=primo\nSERVER=secondo\n[DATABASE]\nSERVER=terzo\n")
            << thisYear << "primo"
            << "quillsand";
        QTest::newRow("a key before any section belongs to none")
            << QByteArray("SERVER=nessuno\n[DATABASE]\n") << thisYear << "127.0.0.1"
            << "quillsand";
        // The three mark bytes stand before the bracket, so they must be skipped for the section
        // to be recognised.
        QTest::newRow("UTF-8 with its mark")
            << QByteArray("\xEF\xBB\xBF[DATABASE]\r\nPASSWORD=caff\xC3\xA8\r\n") << thisYear
            << "127.0.0.1" << QStringLiteral("caffè");
        QTest::newRow("UTF-16, as Notepad saves \"Unicode\"")
            << utf16(u"\uFEFF[Database]\r\nServer=srv01\r\nPassword=caff\u00E8\r\n") << thisYear
            << "srv01" << QStringLiteral("caffè");
        // a file damaged in its middle: what stands whole around it is still read
        QTest::newRow("damaged in the middle")
            << QByteArray("[DATABASE]\r\nSERVER=srv01\r\n\x00\x9D\xFF\xFE[\x01=\r\n\x00\x00"
                          "\r\n[GENERALI]\r\nANNO=2024\r\n", 62)
            << 2024 << "srv01"
            << "quillsand";
        // E8 80 followed by CR is not valid UTF-8, so the bytes are read as Windows-1252. Byte 80
        // is the euro sign there but a control character in Latin-1, which tells the two apart.
        QTest::newRow("Windows-1252 accents")
            << QByteArray("[DATABASE]\r\nPASSWORD=caff\xE8\x80\r\n") << thisYear << "127.0.0.1"
            << QStringLiteral("caffè€");
    }

    void reading()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, year);
        QFETCH(QString, server);
        QFETCH(QString, password);
        if (!content.isNull())
            write(content);
        const Configurazione c = Configurazione::leggi(m_ini);
        QCOMPARE(c.annoRicordato, year);
        QCOMPARE(c.server, server);
        QCOMPARE(c.password, password);
        // Has effect in the row with null content alone; in the others the test itself wrote the
        // file.
        QVERIFY2(!content.isNull() || !QFile::exists(m_ini), "reading must not create the file");
    }

    void environmentPasswordWins()
    {
        write("[DATABASE]\nPASSWORD=dal_file\n");
        qputenv("ISC_PASSWORD", "da_ambiente");
        const Configurazione c = Configurazione::leggi(m_ini);
        // Unset before the comparison, because a failing QCOMPARE leaves the function at once and
        // the variable would reach the tests that follow.
        qunsetenv("ISC_PASSWORD");
        QCOMPARE(c.password, QStringLiteral("da_ambiente"));
    }

    void savingANewFileHoldsOnlyTheYear()
    {
        Configurazione::salvaAnnoRicordato(m_ini, 2031);
        const QByteArray content = read();
        QVERIFY(content.contains("[GENERALI]"));
        QVERIFY(content.contains("ANNO=2031"));
        // Defaults that were merely assumed must not become settings in the file.
        QVERIFY2(!content.contains("DATABASE") && !content.contains("PASSWORD"),
                 content.constData());
        QCOMPARE(Configurazione::leggi(m_ini).annoRicordato, 2031);
    }

    void savingKeepsTheOtherKeys()
    {
        write("[GENERALI]\nANNO=2020\n[DATABASE]\nSERVER=\nPASSWORD=segreta\n");
        Configurazione::salvaAnnoRicordato(m_ini, 2026);
        const Configurazione c = Configurazione::leggi(m_ini);
        QCOMPARE(c.annoRicordato, 2026);
        // Had the empty key been dropped, the default address would come back here. QCOMPARE
        // treats a null and an empty QString as equal.
        QCOMPARE(c.server, QString());
        QCOMPARE(c.password, QStringLiteral("segreta"));
    }

    // The year written at close changes that one line: every other byte of a file written by
    // hand on Windows (CRLF, Windows-1252, comments, sections the program does not know, a path
    // with backslashes) stays as it was.
    void savingChangesOnlyTheYearsLine_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        const QByteArray windows =
            "; Carnovelta - impostazioni del negozio\r\n"
            "[Generali]\r\n"
            "Anno = 2025\r\n"
            "Logo=C:\\Programmi\\Carnovelta\\logo propriet\xE0.bmp\r\n"
            "\r\n"
            "[STAMPA]\r\n"
            "Stampante=\\\\server\\laser;A4\r\n"
            "[DATABASE]\r\n"
            "SERVER=srv01\\firebird\r\n";
        // The expected file differs in four digits; the key's case, the blanks around "=" and the
        // E0 byte must survive.
        QByteArray changed = windows;
        changed.replace("Anno = 2025", "Anno = 2031");
        QTest::newRow("a file written on Windows") << windows << changed;
        // The new line goes after the section's last non-blank line, before the blank one that
        // separates the sections.
        QTest::newRow("no year yet in its section")
            << QByteArray("[GENERALI]\n; l'anno qui\nLOGO=x\n\n[DATABASE]\nSERVER=\n")
            << QByteArray("[GENERALI]\n; l'anno qui\nLOGO=x\nANNO=2031\n\n[DATABASE]\nSERVER=\n");
        // The unfinished last line is closed first, with the CRLF the file already uses, so that
        // the new section starts on its own line.
        QTest::newRow("no section yet, no last line end")
            << QByteArray("[DATABASE]\r\nSERVER=") << QByteArray("[DATABASE]\r\nSERVER=\r\n[GENERALI]\r\nANNO=2031\r\n");
        QTest::newRow("the year last, with no line end, in a CRLF file")
            << QByteArray("[GENERALI]\r\nANNO=2025") << QByteArray("[GENERALI]\r\nANNO=2031");
        // The year's line ends in LF between CRLF neighbours, so the end must come from the line
        // itself.
        QTest::newRow("each line keeps its own end")
            << QByteArray("[GENERALI]\r\nANNO=2025\nX=1\r\n")
            << QByteArray("[GENERALI]\r\nANNO=2031\nX=1\r\n");
        QTest::newRow("UTF-16 stays UTF-16")
            << utf16(u"\uFEFF; nota\r\n[GENERALI]\r\nANNO=2025\r\nLOGO=C:\\logo\u00E8.bmp\r\n")
            << utf16(u"\uFEFF; nota\r\n[GENERALI]\r\nANNO=2031\r\nLOGO=C:\\logo\u00E8.bmp\r\n");
        QTest::newRow("UTF-16 gets the section it lacks")
            << utf16(u"\uFEFF[DATABASE]\r\nSERVER=\r\n")
            << utf16(u"\uFEFF[DATABASE]\r\nSERVER=\r\n[GENERALI]\r\nANNO=2031\r\n");
        // The literal contains zero bytes, so its length is given: 26 bytes before the damage, 11
        // damaged, 25 after, 62 in all. Without it the array would stop at the first zero.
        QTest::newRow("a file damaged in its middle keeps its bytes")
            << QByteArray("[DATABASE]\r\nSERVER=srv01\r\n\x00\x9D\xFF\xFE[\x01=\r\n\x00\x00"
                          "\r\n[GENERALI]\r\nANNO=2024\r\n", 62)
            << QByteArray("[DATABASE]\r\nSERVER=srv01\r\n\x00\x9D\xFF\xFE[\x01=\r\n\x00\x00"
                          "\r\n[GENERALI]\r\nANNO=2031\r\n", 62);
        // Even the odd blanks stay, and saving still has to return true.
        QTest::newRow("the year already there") << QByteArray("[GENERALI]\nANNO =  2031 \n")
                                                << QByteArray("[GENERALI]\nANNO =  2031 \n");
        // The mark is a separate literal because "\xBFA" would be read as one hex escape. ANNO=1
        // precedes any section, so it is left alone.
        QTest::newRow("UTF-8 with its mark, the year first")
            << QByteArray("\xEF\xBB\xBF" "ANNO=1\n[GENERALI]\nANNO=2020\nNOTA=caff\xC3\xA8\n")
            << QByteArray("\xEF\xBB\xBF" "ANNO=1\n[GENERALI]\nANNO=2031\nNOTA=caff\xC3\xA8\n");
    }

    void savingChangesOnlyTheYearsLine()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        write(before);
        // The rows' expected bytes are built for 2031, so this number and theirs must change
        // together.
        QVERIFY(Configurazione::salvaAnnoRicordato(m_ini, 2031));
        QCOMPARE(read(), after);
        // Reading back shows that the reader finds the year on the line the writer changed.
        QCOMPARE(Configurazione::leggi(m_ini).annoRicordato, 2031);
    }

    void connectionParameters()
    {
        write("[DATABASE]\nSERVER=magazzino\n");
        // A named server is put before the path with a colon; the path itself is passed through
        // unchanged.
        const db::ConnectionParams p = Configurazione::leggi(m_ini).parametriArchivio(
            QStringLiteral("/opt/carnovelta/Archivio.GDB"));
        QCOMPARE(p.databaseName(), QStringLiteral("magazzino:/opt/carnovelta/Archivio.GDB"));
        QCOMPARE(p.user, QStringLiteral("SYSDBA"));
        QCOMPARE(p.dialect, 3);
        QCOMPARE(p.pageSize, 8192);
        QCOMPARE(p.characterSet, QStringLiteral("NONE"));

        // Replaces the whole file. An empty server leaves the bare path, with no colon before it.
        write("[DATABASE]\nSERVER=\n");
        const db::ConnectionParams embedded =
            Configurazione::leggi(m_ini).parametriArchivio(QStringLiteral("/tmp/Archivio.GDB"));
        QVERIFY(embedded.isEmbedded());
        QCOMPARE(embedded.databaseName(), QStringLiteral("/tmp/Archivio.GDB"));
    }
};

// Runs on a QCoreApplication, so no display is needed. The .moc include below is required because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestConfigurazione)
#include "test_configurazione.moc"
