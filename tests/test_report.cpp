// The report engine without a database: expressions, number formats, list column placement,
// pagination, saved reports.
#include "ColonneElenco.h"
#include "ExpandableText.h"
#include "Expression.h"
#include "Layout.h"
#include "Money.h"
#include "NumberFormat.h"
#include "PreparedReport.h"
#include "ReportEngine.h"
#include "ReportPreview.h"
#include "TfrmFastReport.h"

#include <QAction>
#include <QBuffer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace report;

class TestReport : public QObject
{
    Q_OBJECT

    ExpressionContext context(int page = 1, int total = 1, const QString &tipo = "ORDINE",
                              const QMap<QString, QVariant> &riga = {})
    {
        ExpressionContext c;
        c.page = page;
        c.totalPages = total;
        c.variables.insert("TipoDoc", tipo);
        c.now = QDateTime(QDate(2026, 12, 13), QTime(9, 5, 7));
        c.field = [riga](const QString &dataset, const QString &column) -> QVariant {
            if (dataset.compare("FattureDett", Qt::CaseInsensitive) != 0 &&
                dataset.compare("Fatture", Qt::CaseInsensitive) != 0)
                return QVariant();
            for (auto it = riga.begin(); it != riga.end(); ++it)
                if (it.key().compare(column, Qt::CaseInsensitive) == 0)
                    return it.value();
            return QVariant();
        };
        return c;
    }

    // A list of one column, "Nome", as the list printing lays it out.
    static Layout elencoDiUnaColonna()
    {
        Layout l = TfrmFastReport::caricaLayout("frStampa");
        l.object("Titolo")->lines = {"BOTTEGA\nElenco"};
        l.object("Titolo")->literal = true; // as a list's title is written out
        QVector<ColonneElenco::Spec> specs(1);
        ColonneElenco::analizza("Nome|NOME|L|200", &specs[0]);
        ColonneElenco::applicaTabellare(l, specs);
        return l;
    }

    // `count` rows of that list.
    static ReportTable righe(int count)
    {
        ReportTable rows{{"NOME"}, {}};
        for (int i = 0; i < count; ++i)
            rows.rows.append({QString("RIGA %1").arg(i)});
        return rows;
    }

    // A feed's reading of `rows`, seven at a time.
    static std::function<void(ReportTable &)> setteAllaVolta(const ReportTable &rows)
    {
        return [&rows](ReportTable &t) {
            for (int i = 0; i < 7 && t.rows.size() < rows.rows.size(); ++i)
                t.rows.append(rows.rows[t.rows.size()]);
        };
    }

    static QString plain(const QVariant &v) { return NumberFormat().apply(v); }

    void o_rows(const Layout &l, int count)
    {
        ReportTable rows{{"NOME"}, {}};
        for (int i = 0; i < count; ++i)
            rows.rows.append({QString("RIGA %1").arg(i)});
        ReportData data;
        data.setTable("qryStampa", rows);
        data.variables.insert("PERPAGINA", 30);
        Layout three = l;
        three.band("DatiMaster1")->rowsPerPageVariable = "PERPAGINA";
        ReportPreview preview(prepare(three, data));
        QCOMPARE(preview.windowTitle(), QStringLiteral("Anteprima di stampa"));
        QCOMPARE(preview.pageText(), QStringLiteral("Pagina 1 di 3"));
        // shown, it opens readable: the page as wide as the room it has, not a thumbnail
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QCOMPARE(preview.zoom(), ReportPreview::Zoom::PageWidth);
        QVERIFY(preview.actionPageWidth->isChecked());
        const double pageWidth = preview.report().pageSize.width();
        QVERIFY2(preview.scale() * pageWidth > preview.width() - 80,
                 qPrintable(QString::number(preview.scale())));
        QVERIFY(preview.scale() * pageWidth <= preview.width());
        preview.actionWholePage->trigger();
        QVERIFY(preview.actionWholePage->isChecked());
        QVERIFY(!preview.actionPageWidth->isChecked());
        QVERIFY(preview.scale() * preview.report().pageSize.height() <= preview.height());
        preview.actionNormal->trigger();
        QCOMPARE(preview.scale(), 1.0);
        preview.actionPageWidth->trigger();
        preview.actionLast->trigger();
        QCOMPARE(preview.pageText(), QStringLiteral("Pagina 3 di 3"));
        preview.actionNext->trigger(); // past the last page: stays
        QCOMPARE(preview.currentPage(), 2);
        QVERIFY(preview.findNext("RIGA 31"));
        QCOMPARE(preview.currentPage(), 1);

        QTemporaryDir dir;
        const QString file = dir.filePath("stampa.QRP");
        QVERIFY(preview.saveTo(file));
        ReportPreview other(PreparedReport{});
        QVERIFY(other.loadFrom(file));
        QCOMPARE(other.pageText(), QStringLiteral("Pagina 1 di 3"));
        for (int p = 0; p < 3; ++p)
            QCOMPARE(other.report().texts(p), preview.report().texts(p));
        QFile broken(dir.filePath("rotto.QRP"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("xx");
        broken.close();
        QVERIFY(!other.loadFrom(broken.fileName()));
        QCOMPARE(other.report().pageCount(), 3);
    }

private slots:
    void expressions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("expected");
        const QString quantita =
            "[IF(([FattureDett.\"DES_ARTICOLO\"]<> '') AND ([FattureDett.\"FLAG_DESCR\"]<>'S'), "
            "[FattureDett.\"QUANTITA\"], '')]";
        const QString prezzo =
            "[IF(([FattureDett.\"DES_ARTICOLO\"]<> '') And ([TipoDoc] <> 'DDT') And "
            "([FattureDett.\"FLAG_DESCR\"]<>'S'), [FattureDett.\"PREZZOVENDITA\"], '')]";
        const QString totale =
            "[IF([PAGE#]=TOTALPAGES, [IF([TipoDoc]='DDT','',[Fatture.\"TOTALE\"])], 'SEGUE')]";
        QTest::newRow("quantity of an article line") << quantita << 1 << 1 << "ORDINE"
                                                     << "3";
        QTest::newRow("price for an order") << prezzo << 1 << 1 << "ORDINE"
                                            << "12,50";
        QTest::newRow("no price on a DDT") << prezzo << 1 << 1 << "DDT"
                                           << "";
        QTest::newRow("total on the last page") << totale << 2 << 2 << "ORDINE"
                                                << "45,00";
        QTest::newRow("SEGUE before the last page") << totale << 1 << 2 << "ORDINE"
                                                    << "SEGUE";
        QTest::newRow("page of pages") << "[PAGE#]/[TOTALPAGES]" << 2 << 3 << "ORDINE"
                                       << "2/3";
        QTest::newRow("text around expressions")
            << "Pagina [PAGE#] di [TOTALPAGES]" << 1 << 3 << "ORDINE"
            << "Pagina 1 di 3";
        QTest::newRow("variable") << "[TipoDoc]" << 1 << 1 << "ORDINE"
                                  << "ORDINE";
        QTest::newRow("case-insensitive column")
            << "[fatturedett.\"des_articolo\"]" << 1 << 1 << "ORDINE"
            << "VITI";
        QTest::newRow("date and time") << "[DATE]  [TIME]" << 1 << 1 << "ORDINE"
                                       << "13/12/2026  09:05:07";
        QTest::newRow("quoted quote") << "[IF(1=1, 'l''olio', 'no')]" << 1 << 1 << "ORDINE"
                                      << "l'olio";
        QTest::newRow("plain text") << "Firma per quietanza" << 1 << 1 << "ORDINE"
                                    << "Firma per quietanza";
    }

    void expressions()
    {
        QFETCH(QString, text);
        QFETCH(int, page);
        QFETCH(int, total);
        QFETCH(QString, tipo);
        QFETCH(QString, expected);
        const auto riga = QMap<QString, QVariant>{
            {"DES_ARTICOLO", "VITI"},
            {"FLAG_DESCR", "N"},
            {"QUANTITA", 3.0},
            {"PREZZOVENDITA", QVariant::fromValue(db::Money::fromUnits(125000))},
            {"TOTALE", QVariant::fromValue(db::Money::fromUnits(450000))}};
        QCOMPARE(expandText(text, context(page, total, tipo, riga), plain), expected);
    }

    void descriptionOnlyAndFillerRowsPrintNoAmounts()
    {
        const QString quantita =
            "[IF(([FattureDett.\"DES_ARTICOLO\"]<> '') AND ([FattureDett.\"FLAG_DESCR\"]<>'S'), "
            "[FattureDett.\"QUANTITA\"], '')]";
        const QString descrizione =
            "[IF([FattureDett.\"DES_ARTICOLO\"]<> '', [FattureDett.\"DES_ARTICOLO\"], '')]";
        const auto soloDescrizione = context(
            1, 1, "ORDINE", {{"DES_ARTICOLO", "CONSEGNA"}, {"FLAG_DESCR", "S"}, {"QUANTITA", 5.0}});
        QCOMPARE(expandText(quantita, soloDescrizione, plain), QString());
        QCOMPARE(expandText(descrizione, soloDescrizione, plain), QStringLiteral("CONSEGNA"));
        const auto riempitivo =
            context(1, 1, "ORDINE", {{"DES_ARTICOLO", ""}, {"FLAG_DESCR", "N"}});
        QCOMPARE(expandText(quantita, riempitivo, plain), QString());
        QCOMPARE(expandText(descrizione, riempitivo, plain), QString());
    }

    // A text parsed once gives each row's and page's own values every time it is expanded.
    void aCompiledTextReadsEachRowAfresh()
    {
        const auto text =
            ExpandableText::compile("[PAGE#]/[TOTALPAGES] [IF([FattureDett.\"FLAG_DESCR\"]<>'S', "
                                    "[FattureDett.\"DES_ARTICOLO\"], '-')] [MISSING]");
        QCOMPARE(
            text.expand(context(1, 2, "ORDINE", {{"DES_ARTICOLO", "VITI"}, {"FLAG_DESCR", "N"}}),
                        plain),
            QStringLiteral("1/2 VITI "));
        QCOMPARE(
            text.expand(context(2, 2, "ORDINE", {{"DES_ARTICOLO", "DADI"}, {"FLAG_DESCR", "S"}}),
                        plain),
            QStringLiteral("2/2 - "));
        const auto unknownThenKnown = Expression::compile("TipoDoc");
        QVERIFY(!unknownThenKnown.evaluate(ExpressionContext()).isValid());
        QCOMPARE(unknownThenKnown.evaluate(context(1, 1, "ORDINE", {})).toString(),
                 QStringLiteral("ORDINE"));
    }

    void malformedExpressionsPrintNothing_data()
    {
        QTest::addColumn<QString>("text");
        for (const char *bad :
             {"[", "[]", "[IF(", "[IF(1,2)]", "[Fatture.]", "[Fatture.\"X]", "['unclosed]",
              "[1 = ]", "[UNKNOWN_VARIABLE]", "[[[[[]]]]]", "[IF(,,)]", "[(((]", "[AND AND]",
              "[Fatture.\"A\" = = 'x']", "[PAGE# PAGE#]"})
            QTest::newRow(bad) << QString::fromLatin1(bad);
    }

    void malformedExpressionsPrintNothing()
    {
        QFETCH(QString, text);
        QCOMPARE(expandText(text, context(), plain), QString());
        QCOMPARE(expandText("a" + text + "b", context(), plain).left(1), QStringLiteral("a"));
    }

    void randomInputNeverCrashes()
    {
        // a small fuzz: random texts from the characters the grammar cares about
        const QString alphabet = "[]()'\",.=<>#ANDIFOR PAGE#TOTALPAGES Fatture\"X\" 0123456789";
        QRandomGenerator rng(20261213);
        const auto c = context(1, 2);
        for (int i = 0; i < 20000; ++i) {
            QString text;
            const int length = rng.bounded(1, 40);
            for (int j = 0; j < length; ++j)
                text += alphabet[rng.bounded(int(alphabet.size()))];
            expandText(text, c, plain);
            evaluate(text, c);
        }
        QVERIFY(true); // reaching here is the check: no crash, no hang
    }

    void numberFormats_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        const QVariant money =
            QVariant::fromValue(db::Money::fromUnits(12345678905LL)); // 1.234.567,8905
        QTest::newRow("no decimals") << "0" << QVariant(2.5) << "3";
        QTest::newRow("no decimals, money") << "0" << money << "1234568";
        QTest::newRow("thousands, 2 decimals") << "#,##0.00" << money << "1.234.567,89";
        QTest::newRow("2 decimals, no separators") << "0.00" << QVariant(22.0) << "22,00";
        QTest::newRow("euro mask") << "€ ###,###,##0.00" << money << "€ 1.234.567,89";
        QTest::newRow("euro mask, small")
            << "€ ###,###,##0.00" << QVariant::fromValue(db::Money::fromUnits(5)) << "€ 0,00";
        QTest::newRow("mask, half up")
            << "€ ###,###,##0.00" << QVariant::fromValue(db::Money::fromUnits(50)) << "€ 0,01";
        QTest::newRow("negative") << "#,##0.00"
                                  << QVariant::fromValue(db::Money::fromUnits(-15000000))
                                  << "-1.500,00";
        QTest::newRow("text stays text") << "#,##0.00" << QVariant("SEGUE") << "SEGUE";
        QTest::newRow("empty stays empty") << "#,##0.00" << QVariant() << "";
        QTest::newRow("plain double") << "text" << QVariant(0.333) << "0,333";
        QTest::newRow("plain double, four decimals at most")
            << "text" << QVariant(1.0 / 3) << "0,3333";
        QTest::newRow("plain money grouped to the cent")
            << "text" << QVariant::fromValue(db::Money::fromUnits(994177834)) << "99.417,78";
        // a quantity: the decimals it has, up to four
        QTest::newRow("quantity, a third") << "0.####" << QVariant(0.333) << "0,333";
        QTest::newRow("quantity, a half") << "0.####" << QVariant(1.5) << "1,5";
        QTest::newRow("quantity, whole") << "0.####" << QVariant(24.0) << "24";
        QTest::newRow("quantity, beyond four") << "0.####" << QVariant(0.33335) << "0,3334";
        QTest::newRow("quantity, negative") << "0.####" << QVariant(-2.25) << "-2,25";
        // a unit price: two decimals and those beyond them
        QTest::newRow("price, three decimals")
            << "#,##0.00##" << QVariant::fromValue(db::Money::fromUnits(352160)) << "35,216";
        QTest::newRow("price, two")
            << "#,##0.00##" << QVariant::fromValue(db::Money::fromUnits(352000)) << "35,20";
        QTest::newRow("price, four and thousands")
            << "#,##0.00##" << QVariant::fromValue(db::Money::fromUnits(12345678905LL))
            << "1.234.567,8905";
        QTest::newRow("plain date") << "text" << QVariant(QDate(2024, 3, 5)) << "05/03/2024";
    }

    void numberFormats()
    {
        QFETCH(QString, format);
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        QCOMPARE(NumberFormat::fromName(format).apply(value), expected);
    }

    void columnSpecs()
    {
        QCOMPARE(ColonneElenco::larghezzaStampata(160), 192);
        QCOMPARE(ColonneElenco::larghezzaStampata(70), 84);
        QCOMPARE(ColonneElenco::larghezzaEtichetta("Sigla"), 48);
        QCOMPARE(ColonneElenco::larghezzaEtichetta("Indirizzo"), 86);
        ColonneElenco::Spec s;
        QVERIFY(ColonneElenco::analizza("Prezzo Vendita|PREZZOSCONTATO|R|80|M", &s));
        QCOMPARE(s.colonna, QStringLiteral("PREZZOSCONTATO"));
        QCOMPARE(s.larghezza, 80);
        QVERIFY(!ColonneElenco::analizza("Nominativo|NOMINATIVO|L|cento", &s));
        QVERIFY(!ColonneElenco::analizza("Nominativo|NOMINATIVO|L|16,5", &s));
        QVERIFY(!ColonneElenco::analizza("Nominativo|NOMINATIVO", &s));
    }

    void tabularLayoutPlacesAndHides()
    {
        Layout l = TfrmFastReport::caricaLayout("frStampa");
        QVector<ColonneElenco::Spec> specs;
        for (const char *t : {"Sigla|SIGLA|L|70", "Nominativo|NOMINATIVO|L|160",
                              "Città|COMUNE|C|100", "Saldo|SALDO|R|80"}) {
            ColonneElenco::Spec s;
            QVERIFY(ColonneElenco::analizza(QString::fromUtf8(t), &s));
            specs.append(s);
        }
        ColonneElenco::applicaTabellare(l, specs);
        QCOMPARE(l.object("Colonna1")->x, 36.0);
        QCOMPARE(l.object("Colonna2")->x, 36.0 + 84);
        QCOMPARE(l.object("Dato2")->width, 192.0);
        QCOMPARE(l.object("Dato3")->x, 36.0 + 84 + 192);
        QCOMPARE(l.object("Dato3")->alignment & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QCOMPARE(l.object("Dato4")->alignment & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QCOMPARE(l.object("Colonna4")->alignment & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QCOMPARE(l.object("Dato2")->lines, QStringList{"[qryStampa.\"NOMINATIVO\"]"});
        for (int n = 5; n <= 8; ++n) {
            QVERIFY(!l.object(QString("Colonna%1").arg(n))->visible);
            QVERIFY(!l.object(QString("Dato%1").arg(n))->visible);
        }

        // spare slots print nothing, not even frames
        ReportData data;
        data.setTable("qryStampa", {{"SIGLA", "NOMINATIVO", "COMUNE", "SALDO"},
                                    {{"R1", "ROSSI", "PARMA", 1.0}}});
        const PreparedReport r = prepare(l, data);
        int frames = 0;
        for (const DrawItem &i : r.page(0))
            frames += i.frame ? 1 : 0;
        QCOMPARE(frames, 8); // four headings and four values
    }

    void justifiedLayoutWorkedExample()
    {
        Layout l = TfrmFastReport::caricaLayout("frStampaGiustificata");
        l.landscape = true;
        QVector<ColonneElenco::Spec> specs;
        for (const char *t :
             {"Sigla|SIGLA|L|150", "Nominativo|NOMINATIVO|L|550", "Indirizzo|INDIRIZZO|L|400",
              "Comune|Comune|L|300", "Telefono|TELEFONO1|L|200", "Note|NOTEBREVI|L|500"}) {
            ColonneElenco::Spec s;
            QVERIFY(ColonneElenco::analizza(QString::fromLatin1(t), &s));
            specs.append(s);
        }
        QCOMPARE(ColonneElenco::applicaGiustificato(l, specs), 3);
        QCOMPARE(l.band("DatiMaster")->height, 59.0);
        QCOMPARE(l.object("Colonna1")->width, 48.0);
        QCOMPARE(l.object("Dato1")->width, 180.0);
        QCOMPARE(l.object("Colonna2")->x, 36.0 + 48 + 180);
        QCOMPARE(l.object("Colonna3")->x, 36.0); // wrapped
        QCOMPARE(l.object("Colonna3")->y, 136.0 + 18);
        QCOMPARE(l.object("Colonna4")->y, 136.0 + 18);
        QCOMPARE(l.object("Colonna4")->width, 57.0);
        QCOMPARE(l.object("Colonna5")->y, 136.0 + 36);
        QCOMPARE(l.object("Colonna6")->width, 38.0);
        QVERIFY(!l.object("Colonna7")->visible);
        QVERIFY(!l.object("Dato15")->visible);
    }

    void paginationAndPageTotals()
    {
        Layout l = elencoDiUnaColonna();
        const ReportTable rows = righe(70);
        ReportData data;
        data.setTable("qryStampa", rows);
        const PreparedReport r = prepare(l, data);
        QVERIFY(r.pageCount() >= 2);
        QVERIFY(r.texts(0).contains(QString("Pagina 1 di %1").arg(r.pageCount())));
        QVERIFY(r.texts(r.pageCount() - 1).contains(QString("Pagina %1 di %1").arg(r.pageCount())));
        int printed = 0;
        for (int p = 0; p < r.pageCount(); ++p)
            for (const QString &t : r.texts(p))
                printed += t.startsWith("RIGA ") ? 1 : 0;
        QCOMPARE(printed, 70);
        // the headings repeat on every page
        QVERIFY(r.texts(1).contains("Nome"));

        // a row limit per page breaks earlier
        Layout o = l;
        o.band("DatiMaster1")->rowsPerPageVariable = "PERPAGINA";
        data.variables.insert("PERPAGINA", 10);
        QCOMPARE(prepare(o, data).pageCount(), 7);
    }

    // Laid out as asked for, a report has the same pages as one laid out whole: the page total
    // is known before any page, each page is made when first shown, and a copy (the preview's)
    // shares what is made.
    void pagesLaidOutOnDemandMatchTheWholeReport()
    {
        Layout l = TfrmFastReport::caricaLayout("frStampa");
        l.object("Titolo")->lines = {"BOTTEGA\nElenco"};
        l.object("Titolo")->literal = true; // as a list's title is written out
        QVector<ColonneElenco::Spec> specs(2);
        ColonneElenco::analizza("Nome|NOME|L|200", &specs[0]);
        ColonneElenco::analizza("Note|NOTE|L|200", &specs[1]);
        ColonneElenco::applicaTabellare(l, specs);
        ReportTable rows{{"NOME", "NOTE"}, {}};
        for (int i = 0; i < 130; ++i)
            rows.rows.append({QString("RIGA %1").arg(i), i % 3 ? QVariant() : QVariant("nota")});
        ReportData data;
        data.setTable("qryStampa", rows);
        data.now = QDateTime(QDate(2026, 12, 14), QTime(10, 0));
        const PreparedReport whole = prepare(l, data);

        PreparedReport lazy = prepareOnDemand(l, data);
        QCOMPARE(lazy.pageCount(), whole.pageCount());
        QVERIFY(whole.pageCount() >= 3);
        QCOMPARE(lazy.pages.bytesReserved(), 0); // nothing laid out yet
        const PreparedReport shown = lazy;
        QCOMPARE(shown.texts(1), whole.texts(1));
        QVERIFY(lazy.pages.bytesReserved() > 0); // the copy's pages are the original's
        for (int p = 0; p < whole.pageCount(); ++p) {
            QCOMPARE(lazy.texts(p), whole.texts(p));
            const PreparedPage a = whole.page(p), b = lazy.page(p);
            QCOMPARE(b.size(), a.size());
            for (int i = 0; i < a.size(); ++i)
                QCOMPARE(b[i].rect, a[i].rect);
        }
        QVERIFY(lazy.page(whole.pageCount()).isEmpty());

        // the rows given a few at a time, as the pages ask for them: the same pages, the first
        // one from the rows it shows, laid out before the rows are counted
        int asked = 0, counted = 0;
        ReportData fed;
        fed.setTable("qryStampa", ReportTable{rows.columns, {}});
        fed.now = data.now;
        const RowFeed feed{[&rows, &counted] {
                               ++counted;
                               return int(rows.rows.size());
                           },
                           [&rows, &asked](ReportTable &t) {
                               ++asked;
                               for (int i = 0; i < 7 && t.rows.size() < rows.rows.size(); ++i)
                                   t.rows.append(rows.rows[t.rows.size()]);
                           }};
        const std::optional<PreparedReport> streamed = prepareFromFeed(l, fed, feed);
        QVERIFY(streamed);
        QCOMPARE(asked, 0);
        const auto textsOf = [](const PreparedPage &page) {
            QStringList t;
            for (const DrawItem &item : page)
                t.append(item.text);
            return t;
        };
        QVERIFY(textsOf(streamed->page(0)).contains(QStringLiteral("Pagina 1 di …")));
        QCOMPARE(counted, 0);
        QVERIFY(!streamed->pages.sizeKnown());
        QVERIFY2(asked > 0 && asked * 7 < rows.rows.size(), qPrintable(QString::number(asked)));
        QCOMPARE(streamed->pageCount(), whole.pageCount());
        QCOMPARE(counted, 1);
        // the page laid out before the count shows the total once it is known
        QVERIFY(textsOf(streamed->page(0))
                    .contains(QStringLiteral("Pagina 1 di %1").arg(whole.pageCount())));
        for (int p = 0; p < whole.pageCount(); ++p)
            QCOMPARE(streamed->texts(p), whole.texts(p));
        QCOMPARE(counted, 1);
        // rows read while the window handles its events (a repaint, the idle laying out): a page
        // asked for meanwhile comes back empty, the layout under way goes on unharmed
        const PreparedReport *self = nullptr;
        int nested = 0;
        const RowFeed reentrant{[&rows] { return int(rows.rows.size()); },
                                [&rows, &self, &nested](ReportTable &t) {
                                    if (self && self->pages.layingOut() &&
                                        self->page(self->pageCount() - 1).isEmpty())
                                        ++nested;
                                    for (int i = 0; i < 7 && t.rows.size() < rows.rows.size(); ++i)
                                        t.rows.append(rows.rows[t.rows.size()]);
                                }};
        const std::optional<PreparedReport> interrupted = prepareFromFeed(l, fed, reentrant);
        QVERIFY(interrupted);
        self = &*interrupted;
        for (int p = 0; p < whole.pageCount(); ++p)
            QCOMPARE(interrupted->texts(p), whole.texts(p));
        QVERIFY(nested > 0);
        QVERIFY(!interrupted->pages.layingOut());

        // a cell growing with its row needs every row for the page total
        Layout growing = l;
        for (ReportObject &o : growing.band("DatiMaster1")->objects)
            o.grow = true;
        QVERIFY(!prepareFromFeed(growing, fed, feed));

        // a row whose cell reaches below its band takes the room the cell takes: the page total
        // counted before laying out agrees with the pages laid out, and no row is lost
        Layout tall;
        Band rowBand;
        rowBand.kind = Band::Kind::MasterData;
        rowBand.dataset = "qryStampa";
        rowBand.top = 200;
        rowBand.height = 20;
        ReportObject cell;
        cell.x = 40;
        cell.y = 200;
        cell.width = 300;
        cell.height = 45; // more than twice the band
        cell.lines = {"[qryStampa.\"NOME\"]"};
        rowBand.objects = {cell};
        Band footerBand;
        footerBand.kind = Band::Kind::PageFooter;
        footerBand.top = 1000;
        footerBand.height = 20;
        ReportObject pageOf = cell;
        pageOf.y = 1000;
        pageOf.height = 20;
        pageOf.lines = {"Pagina [PAGE#] di [TOTALPAGES]"};
        footerBand.objects = {pageOf};
        tall.bands = {rowBand, footerBand};
        const PreparedReport tallWhole = prepare(tall, data);
        const PreparedReport tallLazy = prepareOnDemand(tall, data);
        QCOMPARE(tallLazy.pageCount(), tallWhole.pageCount());
        const int last = tallWhole.pageCount() - 1;
        QVERIFY(tallWhole.texts(last).contains(QString("Pagina %1 di %1").arg(last + 1)));
        int rowsPrinted = 0;
        for (int p = 0; p < tallLazy.pageCount(); ++p) {
            QCOMPARE(tallLazy.texts(p), tallWhole.texts(p));
            const PreparedPage items = tallLazy.page(p);
            QCOMPARE(items.last().text, QString("Pagina %1 di %2").arg(p + 1).arg(last + 1));
            for (const DrawItem &i : items)
                if (i.text.startsWith("RIGA ")) {
                    ++rowsPrinted;
                    QVERIFY(i.rect.bottom() <= items.last().rect.top()); // above the footer
                }
        }
        QCOMPARE(rowsPrinted, 130);

        // an empty list still has its one page of headings
        ReportData none;
        none.setTable("qryStampa", ReportTable{{"NOME", "NOTE"}, {}});
        const PreparedReport empty = prepareOnDemand(l, none);
        QCOMPARE(empty.pageCount(), 1);
        QVERIFY(empty.texts(0).contains("Nome"));
    }

    // The preview of a list read as it is laid out shows its first page before the rows are
    // counted, "Pagina 1 di …" below it, and the total once the count is in, on the page too.
    // A list shorter than a page, and an empty one, end on their first page.
    void aPreviewShowsItsFirstPageBeforeThePageTotal_data()
    {
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<int>("pages");
        QTest::newRow("many pages") << 130 << 0;
        QTest::newRow("one page") << 5 << 1;
        QTest::newRow("no rows") << 0 << 1;
    }

    void aPreviewShowsItsFirstPageBeforeThePageTotal()
    {
        QFETCH(int, rowCount);
        QFETCH(int, pages);
        const Layout l = elencoDiUnaColonna();
        const ReportTable rows = righe(rowCount);
        ReportData fed;
        fed.setTable("qryStampa", ReportTable{rows.columns, {}});
        const ReportPreview *shown = nullptr;
        int laidOutWhenCounted = -1;
        const RowFeed feed{[&] {
                               laidOutWhenCounted = shown ? shown->report().pages.laidOut() : -1;
                               return int(rows.rows.size());
                           },
                           setteAllaVolta(rows)};
        const std::optional<PreparedReport> list = prepareFromFeed(l, fed, feed);
        QVERIFY(list);
        if (pages == 0) {
            ReportData whole;
            whole.setTable("qryStampa", rows);
            pages = prepare(l, whole).pageCount();
            QVERIFY(pages > 2);
        }
        ReportPreview preview(*list);
        shown = &preview;
        QCOMPARE(preview.pageText(), QStringLiteral("Pagina 1 di …"));
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QTRY_COMPARE(preview.pageText(), QStringLiteral("Pagina 1 di %1").arg(pages));
        QCOMPARE(laidOutWhenCounted, 1); // the first page was there before the count
        QStringList first;
        for (const DrawItem &item : preview.report().page(0))
            first.append(item.text);
        QVERIFY(first.contains(QStringLiteral("Pagina 1 di %1").arg(pages)));
        QTRY_COMPARE(preview.report().pages.laidOut(), pages);
    }

    // The count of a list laid out as read may let the window handle its events (a box that
    // waits for the user, a repaint): what asks for the pages meanwhile is neither counted
    // again nor laid out, and the pages come out right after.
    void aCountAskedMeanwhileIsNotAskedAgain()
    {
        const Layout l = elencoDiUnaColonna();
        const ReportTable rows = righe(130);
        ReportData whole;
        whole.setTable("qryStampa", rows);
        const int pages = prepare(l, whole).pageCount();
        QVERIFY(pages > 2);
        ReportData fed;
        fed.setTable("qryStampa", ReportTable{rows.columns, {}});
        const PreparedReport *list = nullptr;
        int counted = 0;
        bool busyMeanwhile = false, emptyMeanwhile = false;
        const RowFeed feed{[&] {
                               ++counted;
                               busyMeanwhile = list->pages.layingOut();
                               list->pageCount(); // asked again while the count is on its way
                               emptyMeanwhile = list->page(0).isEmpty() && list->page(1).isEmpty();
                               return int(rows.rows.size());
                           },
                           setteAllaVolta(rows)};
        const std::optional<PreparedReport> r = prepareFromFeed(l, fed, feed);
        QVERIFY(r);
        list = &*r;
        QCOMPARE(r->pageCount(), pages); // counted before any page is laid out
        QCOMPARE(counted, 1);
        QVERIFY(busyMeanwhile);
        QVERIFY(emptyMeanwhile);
        QCOMPARE(r->pages.laidOut(), 0);
        QVERIFY(!r->page(pages - 1).isEmpty());
        QVERIFY(r->page(pages).isEmpty());
        QVERIFY(r->texts(0).contains(QStringLiteral("Pagina 1 di %1").arg(pages)));

        // a total weighed in an expression is counted before the first page, as before
        Layout weighed = l;
        for (Band &band : weighed.bands)
            if (band.kind == Band::Kind::PageFooter && !band.objects.isEmpty()) {
                ReportObject last = band.objects.first();
                last.lines = {"[IF([PAGE#]=[TOTALPAGES], 'FINE', 'SEGUE')]"};
                last.literal = false;
                band.objects.append(last);
            }
        counted = 0;
        list = nullptr;
        const RowFeed plain{[&] {
                                ++counted;
                                return int(rows.rows.size());
                            },
                            feed.readMore};
        const std::optional<PreparedReport> w = prepareFromFeed(weighed, fed, plain);
        QVERIFY(w);
        QCOMPARE(counted, 1);
        QVERIFY(w->texts(0).contains(QStringLiteral("SEGUE")));
        QVERIFY(w->texts(w->pageCount() - 1).contains(QStringLiteral("FINE")));
    }

    void savedReportRoundTrip()
    {
        Layout l = TfrmFastReport::caricaLayout("frStampa");
        ReportData data;
        const PreparedReport r = prepare(l, data);
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        QVERIFY(r.save(buffer));
        buffer.seek(0);
        PreparedReport loaded;
        QVERIFY(loaded.load(buffer));
        QCOMPARE(loaded.pageCount(), r.pageCount());
        QCOMPARE(loaded.texts(0), r.texts(0));
        QCOMPARE(loaded.pageSize, r.pageSize);

        QBuffer garbage;
        garbage.setData("not a saved report at all");
        garbage.open(QIODevice::ReadOnly);
        QVERIFY(!loaded.load(garbage));
        QCOMPARE(loaded.pageCount(), r.pageCount()); // left as it was
    }

    // Pages are kept as compact records: every field of every item comes back as it went in,
    // whatever its look, and a copy of the report keeps its pages when the original grows.
    void pagesComeBackAsTheyWereLaidOut()
    {
        QImage logo(8, 4, QImage::Format_RGB32);
        logo.fill(Qt::darkGreen);
        auto chart = std::make_shared<const QPicture>();
        auto item = [](const QRectF &r, const QString &text, const QString &font, double size) {
            DrawItem i;
            i.rect = r;
            i.text = text;
            i.fontFamily = font;
            i.fontSize = size;
            return i;
        };
        PreparedPage first{item({0.125, 1.5, 100.25, 17.75}, "ROSSI MARIO", "Arial", 10),
                           item({3, 4, 5, 6}, "", "Courier New", 8),
                           item({7, 8, 9, 10}, "dispari", "Arial", 10),
                           item({-1, 0, 0, 0}, "Città \U0001F600 €\nseconda riga", "Arial", 10)};
        first[1].bold = true;
        first[1].frame = true;
        first[1].fill = QColor(200, 10, 10);
        first[1].alignment = int(Qt::AlignRight | Qt::AlignVCenter);
        first[1].wordWrap = true;
        first[1].rotation = 90;
        first[1].picture = logo;
        first[1].keepAspect = true;
        first[2].drawing = chart;
        PreparedPage second;
        for (int i = 0; i < 30000; ++i) // a page larger than one block of records
            second.append(item({double(i), 0, 1, 1}, QString(i % 7, QLatin1Char('x')), "Arial", 9));

        PreparedReport r;
        r.pages.append(first);
        r.pages.append(PreparedPage());
        r.pages.append(second);
        const PreparedReport copy = r;
        r.pages.append(first);

        QCOMPARE(copy.pageCount(), 3);
        QCOMPARE(r.pageCount(), 4);
        for (int p : {0, 3}) {
            const PreparedPage back = r.page(p);
            QCOMPARE(back.size(), first.size());
            for (int i = 0; i < first.size(); ++i) {
                const DrawItem &a = first[i], &b = back[i];
                QCOMPARE(b.rect, a.rect);
                QCOMPARE(b.text, a.text);
                QCOMPARE(b.fontFamily, a.fontFamily);
                QCOMPARE(b.fontSize, a.fontSize);
                QCOMPARE(b.bold, a.bold);
                QCOMPARE(b.frame, a.frame);
                QCOMPARE(b.fill, a.fill);
                QCOMPARE(b.alignment, a.alignment);
                QCOMPARE(b.wordWrap, a.wordWrap);
                QCOMPARE(b.rotation, a.rotation);
                QCOMPARE(b.picture.cacheKey(), a.picture.cacheKey());
                QCOMPARE(b.keepAspect, a.keepAspect);
                QCOMPARE(b.drawing, a.drawing);
            }
        }
        QVERIFY(r.page(1).isEmpty());
        QVERIFY(r.page(4).isEmpty());
        QVERIFY(r.page(-1).isEmpty());
        const PreparedPage big = copy.page(2);
        QCOMPARE(big.size(), second.size());
        QCOMPARE(big.last().rect, second.last().rect);
        QCOMPARE(big.last().text, second.last().text);
    }

    void previewPagesAndSavedFiles() { o_rows(elencoDiUnaColonna(), 70); }

    void layoutFileErrors()
    {
        Layout l;
        QString error;
        QVERIFY(!Layout::fromJson("{ not json", &l, &error));
        QVERIFY(error.contains("JSON"));
        QVERIFY(!Layout::fromJson(R"({"bands":[{"name":"B","kind":"sidebar"}]})", &l, &error));
        QVERIFY2(error.contains("sidebar"), qPrintable(error));
        QVERIFY(!Layout::fromJson(
            R"({"bands":[{"name":"B","kind":"title","objects":[{"name":"M","box":[1,2]}]}]})", &l,
            &error));
        QVERIFY2(error.contains("box"), qPrintable(error));
        for (const char *name : {"frOrdine", "frStampa", "frStampaGiustificata"})
            QVERIFY(!TfrmFastReport::caricaLayout(QString::fromLatin1(name)).bands.isEmpty());
    }

    void textsNeverLeaveTheirCells_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("width");
        // "same"; "amount" (smaller, all of it inside); "smaller" (on one line at a readable
        // size); "wrapped" (smaller, broken at its words, all of it inside); "cut" (6 points,
        // its first words and a mark)
        QTest::addColumn<QString>("kind");
        QTest::newRow("short text") << "IVA" << 60.0 << "same";
        QTest::newRow("amount that fits") << "1.234,50" << 80.0 << "same";
        QTest::newRow("VAT total") << "17.414,73" << 50.0 << "amount";
        QTest::newRow("euro amount") << "€ 1.234.567,89" << 60.0 << "amount";
        QTest::newRow("negative amount") << "-123.456.789,00" << 40.0 << "amount";
        QTest::newRow("rate") << "22%" << 14.0 << "amount";
        QTest::newRow("a line's note") << "SOLO SU ORDINE" << 48.0 << "wrapped";
        QTest::newRow("a line's longer note") << "ORDINE MINIMO 10 PZ" << 48.0 << "cut";
        QTest::newRow("a supplier's long name")
            << "FABBRI FERRAMENTA DI GIOVANNI FABBRI E FIGLI S.N.C." << 160.0 << "wrapped";
        QTest::newRow("long description")
            << "DESCRIZIONE DELL'ARTICOLO MOLTO LUNGA" << 90.0 << "cut";
        QTest::newRow("one long word") << "PRECIPITEVOLISSIMEVOLMENTE" << 40.0 << "cut";
        // digits that are no amount: a readable size, then cut with its mark
        QTest::newRow("a long telephone number") << "0039052112345678901234" << 60.0 << "cut";
        QTest::newRow("a telephone number that fits smaller")
            << "0039052112345678901" << 100.0 << "smaller";
    }
    void textsNeverLeaveTheirCells()
    {
        QFETCH(QString, text);
        QFETCH(double, width);
        QFETCH(QString, kind);
        report::Layout layout;
        report::Band band;
        band.kind = report::Band::Kind::Title;
        band.top = layout.marginTop;
        band.height = 30;
        report::ReportObject cell;
        cell.name = QStringLiteral("Cella");
        cell.x = 100;
        cell.y = band.top;
        cell.width = width;
        cell.height = 26; // a line of the order document
        cell.fontSize = 10;
        cell.alignment = Qt::AlignRight | Qt::AlignVCenter;
        cell.lines = {text};
        cell.literal = true;
        band.objects = {cell};
        layout.bands = {band};
        const report::PreparedReport r = report::prepare(layout, {});
        QCOMPARE(r.page(0).size(), 1);
        const report::DrawItem item = r.page(0)[0];
        if (kind == QLatin1String("cut")) {
            QCOMPARE(item.fontSize, 6.0);
            QVERIFY2(item.text.endsWith(QStringLiteral("…")), qPrintable(item.text));
            const QString kept = item.text.chopped(1);
            QVERIFY2(text.startsWith(kept) && !kept.isEmpty(), qPrintable(item.text));
            // at a word unless a single word is all there is
            QVERIFY(text.size() == kept.size() || text[kept.size()] == ' ' || !text.contains(' '));
        } else {
            QCOMPARE(item.text, text);
        }
        if (kind == QLatin1String("same"))
            QCOMPARE(item.fontSize, 10.0);
        else if (kind == QLatin1String("amount"))
            QVERIFY(item.fontSize < 10.0);
        else if (kind == QLatin1String("wrapped") || kind == QLatin1String("smaller"))
            QVERIFY(item.fontSize < 10.0 && item.fontSize >= 6.0);
        QCOMPARE(item.wordWrap, kind == QLatin1String("wrapped") || kind == QLatin1String("cut"));

        // in the PDF every character of the text lies inside the cell
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("cella.pdf"));
        QVERIFY(r.writePdf(pdf));
        QProcess bbox;
        bbox.start(QStringLiteral("pdftotext"),
                   {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
        QVERIFY(bbox.waitForFinished(30000));
        const QString html = QString::fromUtf8(bbox.readAllStandardOutput());
        static const QRegularExpression word(
            QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                           "yMax=\"([0-9.]+)\">([^<]*)</word>"));
        QString seen;
        const double points = 72.0 / 96.0; // report units to PDF points
        for (auto m = word.globalMatch(html); m.hasNext();) {
            const auto w = m.next();
            seen += w.captured(5);
            QVERIFY2(w.captured(1).toDouble() >= cell.x * points - 0.5 &&
                         w.captured(3).toDouble() <= (cell.x + width) * points + 0.5,
                     qPrintable(w.captured(0)));
            QVERIFY2(w.captured(2).toDouble() >= cell.y * points - 0.5 &&
                         w.captured(4).toDouble() <= (cell.y + cell.height) * points + 0.5,
                     qPrintable(w.captured(0)));
        }
        QCOMPARE(seen.remove(QLatin1Char(' ')), QString(item.text)
                                                    .remove(QLatin1Char(' '))
                                                    .replace("&", "&amp;")
                                                    .replace("'", "&apos;"));
    }

    // The three layouts against the numbers they were designed with: a careless edit of a
    // layout file fails here.
    void layoutsKeepTheirDesign_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("object");
        QTest::addColumn<QRectF>("box");
        QTest::addColumn<QString>("font"); // "family size [bold]", or empty when not fixed
        auto row = [](const char *layout, const char *object, QRectF box, const char *font) {
            QTest::addRow("%s %s", layout, object)
                << QString::fromLatin1(layout) << QString::fromLatin1(object) << box
                << QString::fromLatin1(font);
        };
        row("frStampa", "Memo1", {41, 37, 472, 27}, "Courier New 8");
        row("frStampa", "DataOra", {524, 40, 176, 18}, "");
        row("frStampa", "Titolo", {44, 72, 668, 60}, "");
        row("frStampa", "Colonna1", {-1, 164, 96, 18}, "");
        row("frStampa", "Dato1", {-1, 200, 96, 32}, "");
        row("frStampa", "Memo2", {36, 308, 214, 18}, "");
        row("frStampaGiustificata", "Programma", {41, 37, 472, 27}, "Courier New 8");
        row("frStampaGiustificata", "DataOra", {524, 40, 168, 18}, "");
        row("frStampaGiustificata", "Titolo", {44, 72, 668, 60}, "");
        row("frStampaGiustificata", "Colonna1", {-1, -1, 96, 18}, "");
        row("frStampaGiustificata", "Dato1", {-1, -1, 48, 18}, "bold");
        row("frStampaGiustificata", "Memo1", {36, 264, 216, 18}, "");
        row("frOrdine", "Memo1", {40, 40, 156, 112}, "Courier New 8");
        row("frOrdine", "Memo2", {196, 40, 272, 112}, "Courier New 12");
        row("frOrdine", "Memo5", {200, 44, 264, 34}, "Courier New 12");
        row("frOrdine", "Memo4", {200, 80, 264, 64}, "Courier New 8");
        row("frOrdine", "Memo3", {468, 40, 248, 112}, "Courier New 8");
        row("frOrdine", "Memo6", {472, 44, 96, 16}, "Courier New 8");
        row("frOrdine", "Memo7", {472, 68, 236, 78}, "Courier New 8 bold");
        row("frOrdine", "Memo8", {40, 152, 176, 48}, "Courier New 8");
        row("frOrdine", "Memo10", {220, 180, 96, 16}, "Courier New 8 bold");
        row("frOrdine", "Memo12", {324, 180, 128, 16}, "Courier New 8 bold");
        row("frOrdine", "Memo14", {464, 180, 88, 16}, "Courier New 8 bold");
        row("frOrdine", "Memo31", {40, 284, 48, -1}, "");
        row("frOrdine", "Memo27", {88, 284, 292, -1}, "");
        row("frOrdine", "MemoDescr", {360, 376, 160, 60}, "");
    }
    void layoutsKeepTheirDesign()
    {
        QFETCH(QString, layout);
        QFETCH(QString, object);
        QFETCH(QRectF, box);
        QFETCH(QString, font);
        report::Layout l = TfrmFastReport::caricaLayout(layout);
        const report::ReportObject *o = l.object(object);
        QVERIFY2(o, qPrintable(object));
        // -1: a measure the design leaves to the print
        if (box.x() >= 0)
            QCOMPARE(o->x, box.x());
        if (box.y() >= 0)
            QCOMPARE(o->y, box.y());
        if (box.width() >= 0)
            QCOMPARE(o->width, box.width());
        if (box.height() >= 0)
            QCOMPARE(o->height, box.height());
        if (font.contains(QLatin1String("Courier New")))
            QCOMPARE(o->fontFamily, QStringLiteral("Courier New"));
        const QString size = font.section(QLatin1Char(' '), 2, 2);
        if (!size.isEmpty())
            QCOMPARE(o->fontSize, size.toDouble());
        if (!font.isEmpty())
            QCOMPARE(o->bold, font.endsWith(QLatin1String("bold")));
    }

    void layoutsKeepTheirBands_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QStringList>("bands"); // name:top:height
        QTest::newRow("frOrdine") << "frOrdine"
                                  << QStringList{"Intestaz.Pagina1:32:204", "DatiMaster1:284:27",
                                                 "PiedePagina1:352:248"};
        QTest::newRow("frStampa") << "frStampa"
                                  << QStringList{"BandaTitolo:36:98", "Intestaz.Master1:160:22",
                                                 "DatiMaster1:200:32", "PiedeMaster1:252:18",
                                                 "PiedePagina1:308:18"};
        QTest::newRow("frStampaGiustificata")
            << "frStampaGiustificata"
            << QStringList{"BandaTitolo:36:98", "DatiMaster:136:58", "PiedeMaster1:228:18",
                           "PiedePagina1:264:18"};
    }
    void layoutsKeepTheirBands()
    {
        QFETCH(QString, layout);
        QFETCH(QStringList, bands);
        report::Layout l = TfrmFastReport::caricaLayout(layout);
        QStringList found;
        for (const report::Band &b : l.bands)
            found.append(QStringLiteral("%1:%2:%3").arg(b.name).arg(b.top).arg(b.height));
        QCOMPARE(found, bands);
        QCOMPARE(l.marginLeft, 36.0);
        QCOMPARE(l.marginTop, 36.0);
        QCOMPARE(l.landscape, false);
    }
};

QTEST_MAIN(TestReport)
#include "test_report.moc"
