// List printing and the order document on a real embedded archive, checked on the prepared pages.
#include "ArchiveFixture.h"
#include "Dataset.h"
#include "ReportPreview.h"
#include "ScriptedMessageService.h"
#include "TfrmFastReport.h"
#include "TfrmStampaAnagrafica.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>
#include <memory>

class TestStampa : public QObject
{
    Q_OBJECT

    std::unique_ptr<ArchiveFixture> a;
    std::unique_ptr<services::ScriptedMessageService> messages;
    std::unique_ptr<TfrmFastReport> stampa;

    static bool anyText(const report::PreparedReport &r, int page, const QString &needle)
    {
        for (const QString &t : r.texts(page))
            if (t.contains(needle))
                return true;
        return false;
    }

    void order(int lines)
    {
        a->addYear(2030);
        const int cliente = a->addCustomer("ROSSI MARIO");
        a->addOrder(2030, 1, QDate(2030, 3, 5), cliente);
        const int pz = a->addUnit("PZ");
        const int viti = a->addArticle("V1", "VITI", 0, pz);
        for (int i = 0; i < lines; ++i)
            a->addLine(2030, 1, viti, 3, db::Money::fromUnits(125000), 20,
                       QStringLiteral("VITI %1").arg(i + 1));
    }

    // A word of a PDF as pdftotext places it, in report units (1/96 inch) from the page's
    // top-left corner.
    struct Word {
        int page;
        QRectF box;
        QString text;
    };

    static QVector<Word> pdfWords(const QString &pdf, double *pageHeight)
    {
        QProcess bbox;
        bbox.start(QStringLiteral("pdftotext"),
                   {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
        bbox.waitForFinished(30000);
        const QString html = QString::fromUtf8(bbox.readAllStandardOutput());
        static const QRegularExpression element(QStringLiteral(
            "<page width=\"[0-9.]+\" height=\"([0-9.]+)\">|<word xMin=\"([0-9.]+)\" "
            "yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
        const double units = 96.0 / 72;
        QVector<Word> words;
        int page = -1;
        for (auto m = element.globalMatch(html); m.hasNext();) {
            const auto e = m.next();
            if (!e.captured(1).isEmpty()) {
                ++page;
                *pageHeight = e.captured(1).toDouble() * units;
                continue;
            }
            words.append(
                {page,
                 QRectF(QPointF(e.captured(2).toDouble(), e.captured(3).toDouble()) * units,
                        QPointF(e.captured(4).toDouble(), e.captured(5).toDouble()) * units),
                 e.captured(6)});
        }
        return words;
    }

    // The amount an Italian printed number stands for, in ten-thousandths.
    static qint64 printedUnits(const QString &text)
    {
        db::Money m;
        return db::Money::parse(text, &m) ? m.units() : Q_INT64_C(-999999999999);
    }

private slots:
    void init()
    {
        a = std::make_unique<ArchiveFixture>();
        messages = std::make_unique<services::ScriptedMessageService>();
        stampa = std::make_unique<TfrmFastReport>(a->conn());
        a->exec("EXECUTE PROCEDURE INIZIALIZZA_DB");
        a->exec("UPDATE VALORIDEFAULT SET RAGIONESOCIALE = 'BOTTEGA [SRL]', INDIRIZZO = 'VIA ROMA "
                "1', CAP = '43100', "
                "COMUNE = 'PARMA', SIGLAPROVINCIA = 'PR', NUMERORIGHE = 5");
    }

    void cleanup()
    {
        stampa.reset();
        messages.reset();
        a.reset();
    }

    // Previews belong to the main window: over it, each below the one before, gone with it.
    void previewsBelongToTheMainWindow()
    {
        auto principale = std::make_unique<QWidget>();
        principale->resize(800, 600);
        principale->show();
        auto *conLaFinestra = new TfrmFastReport(a->conn(), principale.get());
        QPointer<report::ReportPreview> first = conLaFinestra->apriAnteprima({});
        QPointer<report::ReportPreview> second = conLaFinestra->apriAnteprima({});
        QVERIFY(first->isVisible());
        QVERIFY(second->isVisible());
        QVERIFY(first->isWindow());
        QCOMPARE(first->parentWidget(), principale.get());
        QCOMPARE(second->parentWidget(), principale.get());
        QVERIFY(first->pos() != second->pos());
        principale.reset();
        QVERIFY(first.isNull());
        QVERIFY(second.isNull());
    }

    void onePageOrder()
    {
        order(3);
        const auto r = stampa->preparaDocumentoOrdine(2030, 1);
        QVERIFY(r);
        QCOMPARE(r->pageCount(), 1);
        QVERIFY(anyText(*r, 0, "1/1"));
        QVERIFY(anyText(*r, 0, "ORDINE"));
        QVERIFY(anyText(*r, 0, "€ 112,50")); // 3 x 37,50
        QVERIFY(anyText(*r, 0, "€ 135,00")); // total with 20 % VAT
        QVERIFY(anyText(*r, 0, "ALIQUOTA 20%"));
        // the rates of the summary at their size: its empty fifth line takes no room
        bool rates = false;
        for (const report::DrawItem &i : r->page(0))
            if (i.text.startsWith("20\n")) {
                QCOMPARE(i.fontSize, 8.0);
                rates = true;
            }
        QVERIFY(rates);
        QVERIFY(!anyText(*r, 0, "SEGUE"));
        QVERIFY(anyText(*r, 0, "05/03/2030"));
        QVERIFY(anyText(*r, 0, "BOTTEGA [SRL]"));
        // five line rows: three lines and two blank fillers, each with eight cells
        int descrizioni = 0;
        for (const QString &t : r->texts(0))
            descrizioni += t.startsWith("VITI ") ? 1 : 0;
        QCOMPARE(descrizioni, 3);
    }

    void pageHeaderObjectsStandWhereTheLayoutPutsThem()
    {
        order(1);
        const auto r = stampa->preparaDocumentoOrdine(2030, 1);
        QVERIFY(r);
        const report::Layout layout = TfrmFastReport::caricaLayout("frOrdine");
        int trovati = 0;
        for (const char *nome : {"Memo1", "Memo2", "Memo5", "Memo3", "Memo6"}) {
            const report::ReportObject *o =
                const_cast<report::Layout &>(layout).object(QString::fromLatin1(nome));
            QVERIFY(o);
            for (const report::DrawItem &i : r->page(0))
                if (qFuzzyCompare(i.rect.left() + 1, o->x + 1) &&
                    qFuzzyCompare(i.rect.width() + 1, o->width + 1) &&
                    qFuzzyCompare(i.rect.height() + 1, o->height + 1)) {
                    QCOMPARE(i.rect.top(), o->y); // from the page's top-left, not 4 units lower
                    ++trovati;
                    break;
                }
        }
        QCOMPARE(trovati, 5);
    }

    void fillerRowsNeverSpillOntoAnotherPage()
    {
        // a setting stored before the bound existed: larger than a page holds
        a->exec("UPDATE VALORIDEFAULT SET NUMERORIGHE = 40");
        order(1);
        const auto r = stampa->preparaDocumentoOrdine(2030, 1);
        QVERIFY(r);
        QCOMPARE(r->pageCount(), 1);
        QVERIFY(anyText(*r, 0, "1/1"));
    }

    void twoPageOrder()
    {
        order(7);
        const auto r = stampa->preparaDocumentoOrdine(2030, 1);
        QVERIFY(r);
        QCOMPARE(r->pageCount(), 2);
        QVERIFY(anyText(*r, 0, "1/2"));
        QVERIFY(anyText(*r, 1, "2/2"));
        QVERIFY(anyText(*r, 0, "SEGUE"));
        QVERIFY(!anyText(*r, 0, "€ 315,00"));
        QVERIFY(!anyText(*r, 1, "SEGUE"));
        QVERIFY(anyText(*r, 1, "€ 315,00"));    // 7 x 45,00
        QVERIFY(anyText(*r, 1, "MARIO ROSSI")); // the header repeats
    }

    void descriptionOnlyRowShowsNoQuantity()
    {
        order(1);
        a->addLine(2030, 1, 0, 4, db::Money(), 20, "CONSEGNA A DOMICILIO");
        const auto r = stampa->preparaDocumentoOrdine(2030, 1);
        QVERIFY(r);
        const QStringList texts = r->texts(0);
        const int at = texts.indexOf("CONSEGNA A DOMICILIO");
        QVERIFY(at >= 0);
        // the cells after the description: notes, unit, then no quantity "4"
        for (int i = at + 1; i < at + 6 && i < texts.size(); ++i)
            QVERIFY2(texts[i] != "4", qPrintable(texts.mid(at, 6).join('|')));
    }

    void blackAndWhite_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<bool>("coloured");
        QTest::newRow("S") << "S" << false;
        QTest::newRow("N") << "N" << true;
    }

    void blackAndWhite()
    {
        QFETCH(QString, flag);
        QFETCH(bool, coloured);
        order(1);
        a->exec("UPDATE VALORIDEFAULT SET STAMPABIANCONERO = :F", {{"F", flag}});
        const auto r = stampa->preparaDocumentoOrdine(2030, 1);
        QVERIFY(r);
        bool anyColour = false;
        for (const report::DrawItem &i : r->page(0))
            if (i.fill.isValid() && i.fill != QColor(Qt::white))
                anyColour = true;
        QCOMPARE(anyColour, coloured);
    }

    void logoFromTheOptions()
    {
        order(1);
        const QString path = a->folder() + "/logo.jpg";
        QImage logo(60, 40, QImage::Format_RGB32);
        logo.fill(Qt::darkGreen);
        QVERIFY(logo.save(path, "JPG"));
        auto pictures = [](const report::PreparedReport &r) {
            int n = 0;
            for (const report::DrawItem &i : r.page(0))
                n += i.picture.isNull() ? 0 : 1;
            return n;
        };
        a->exec("UPDATE VALORIDEFAULT SET PERCORSOLOGO = :P", {{"P", path}});
        QCOMPARE(pictures(*stampa->preparaDocumentoOrdine(2030, 1)), 1);
        // a missing file is skipped silently, and no earlier logo stays
        a->exec("UPDATE VALORIDEFAULT SET PERCORSOLOGO = :P", {{"P", a->folder() + "/manca.jpg"}});
        QCOMPARE(pictures(*stampa->preparaDocumentoOrdine(2030, 1)), 0);
        QVERIFY(messages->shown().isEmpty());
    }

    void missingOrderSaysSo()
    {
        QVERIFY(!stampa->preparaDocumentoOrdine(2030, 99));
        QCOMPARE(messages->shown().size(), 1);
    }

    // The connection dropped under a print: told once in words, and the next print attaches
    // again and prints.
    void printAfterALostConnectionAttachesAgain()
    {
        order(2);
        {
            db::Attachment killer;
            killer.connect(a->params());
            db::Transaction t(killer);
            killer.executeImmediate(
                t, "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
            t.commit();
        }
        QVERIFY(!stampa->preparaDocumentoOrdine(2030, 1));
        QCOMPARE(messages->texts(), QStringList{dataset::Dataset::MessageConnectionLost});
        QVERIFY(!a->conn().isConnected());
        const auto r = stampa->preparaDocumentoOrdine(2030, 1);
        QVERIFY(r);
        QVERIFY(anyText(*r, 0, "VITI 2"));
        QCOMPARE(messages->shown().size(), 1);
    }

    void filteredListPrintsOnlyTheMatchingRows()
    {
        a->addCustomer("ROSSI MARIO");
        a->addCustomer("O'NEIL; DROP TABLE CLIENTI");
        a->addCustomer("VERDI ANNA");
        db::Transaction tran(a->conn());
        dataset::Dataset clienti(a->conn(), tran);
        clienti.setSql("SELECT * FROM CLIENTI FOR UPDATE");
        clienti.setKeyLinks({"CODICE"});
        clienti.setOrderingItems({"NOMINATIVO"});
        clienti.setOrdering(-1);
        clienti.open();
        clienti.search();
        clienti.setValue("NOMINATIVO", "O'NEIL; DROP");
        QVERIFY(clienti.post());
        const auto r = stampa->preparaElenco(clienti.boundStatement(), false, "T",
                                             "Anagrafica Clienti\nfiltrata",
                                             {"Nominativo|NOMINATIVO|L|160", "Sigla|SIGLA|C|70"});
        QVERIFY(r);
        QVERIFY(anyText(*r, 0, "O'NEIL; DROP TABLE CLIENTI"));
        QVERIFY(!anyText(*r, 0, "ROSSI"));
        QVERIFY(anyText(
            *r, 0, "BOTTEGA [SRL] - VIA ROMA 1 - 43100 PARMA (PR)\nAnagrafica Clienti\nfiltrata"));
        QCOMPARE(a->scalar("SELECT COUNT(*) FROM CLIENTI").toInt(), qint64(3));

        // unfiltered and descending, as the grid
        clienti.clearCriteria();
        const auto all = stampa->preparaElenco(clienti.boundStatement(), false, "T", "Tutti",
                                               {"Nominativo|NOMINATIVO|L|160"});
        QStringList names;
        for (const QString &t : all->texts(0))
            if (t == "ROSSI MARIO" || t == "VERDI ANNA" || t.startsWith("O'NEIL"))
                names.append(t);
        QCOMPARE(names, (QStringList{"VERDI ANNA", "ROSSI MARIO", "O'NEIL; DROP TABLE CLIENTI"}));
    }

    // A long list is read as its pages are laid out, all from the moment of the print command:
    // customers added or removed while the preview is open neither shift its rows nor make its
    // page total wrong, and every row is printed once, in order. The first page comes before
    // the rows are counted, and the count, made after those changes, agrees with the rows.
    void aLongListIsReadAsOfThePrintCommand()
    {
        a->execBlock("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 1500) DO BEGIN "
                     "INSERT INTO CLIENTI (CODICE, NOMINATIVO) VALUES (:I, 'CLIENTE ' || "
                     "LPAD(:I, 4, '0')); I = I + 1; END END");
        const auto r = stampa->preparaElenco(
            {"SELECT * FROM CLIENTI WHERE CODICE > :DA ORDER BY NOMINATIVO DESC", {{"DA", 100}}},
            false, "T", "Clienti", {"Nominativo|NOMINATIVO|L|160", "Codice|CODICE|R|60"});
        QVERIFY(r);
        QCOMPARE(r->pages.laidOut(), 0);
        QStringList first;
        for (const report::DrawItem &item : r->page(0))
            first.append(item.text);
        QVERIFY(first.contains("CLIENTE 1500"));
        QVERIFY(first.contains(QStringLiteral("Pagina 1 di …")));
        QVERIFY(!r->pages.sizeKnown());

        a->exec("DELETE FROM CLIENTI WHERE CODICE BETWEEN 700 AND 800");
        a->execBlock("EXECUTE BLOCK AS DECLARE I INTEGER = 2001; BEGIN WHILE (I <= 2100) DO "
                     "BEGIN INSERT INTO CLIENTI (CODICE, NOMINATIVO) VALUES (:I, 'CLIENTE ' || "
                     "MOD(:I, 3)); I = I + 1; END END");

        const int pages = r->pageCount();
        QVERIFY2(pages > 10, qPrintable(QString::number(pages)));
        QVERIFY(r->texts(0).contains(QString("Pagina 1 di %1").arg(pages)));

        QStringList names;
        for (int p = 0; p < pages; ++p) {
            const QStringList texts = r->texts(p);
            QVERIFY(texts.contains(QString("Pagina %1 di %2").arg(p + 1).arg(pages)));
            for (const QString &t : texts)
                if (t.startsWith("CLIENTE "))
                    names.append(t);
        }
        QStringList expected;
        for (int i = 1500; i > 100; --i)
            expected.append(QString("CLIENTE %1").arg(i, 4, 10, QLatin1Char('0')));
        QCOMPARE(names, expected);
        QCOMPARE(r->pages.laidOut(), pages);
    }

    void listRefusals()
    {
        const dataset::BoundStatement s{"SELECT * FROM CLIENTI", {}};
        QVERIFY(!stampa->preparaElenco(s, false, "T", "x", {"Nominativo|NOMINATIVO|L|largo"}));
        QCOMPARE(messages->shown().size(), 1);
        QVERIFY(!stampa->preparaElenco(s, false, "X", "x", {"Nominativo|NOMINATIVO|L|160"}));
        QCOMPARE(messages->shown().size(), 1); // another letter prints nothing, silently
        const auto g = stampa->preparaElenco(s, true, "G", "x", {"Nominativo|NOMINATIVO|L|160"});
        QVERIFY(g);
        QVERIFY(g->landscape);
        // a statement the server refuses: its words, inside the program's Italian sentence
        QVERIFY(!stampa->preparaElenco({"SELECT * FROM NESSUNA_TABELLA", {}}, false, "T", "x",
                                       {"Nominativo|NOMINATIVO|L|160"}));
        QCOMPARE(messages->shown().size(), 2);
        QVERIFY(messages->shown().last().text.startsWith(QStringLiteral("Errore dell'archivio: ")));
        QVERIFY(messages->shown().last().text.contains(QStringLiteral("NESSUNA_TABELLA")));
        QVERIFY(g->pageSize.width() > g->pageSize.height());
    }

    void detailsLabelsAndValuesShareABaseline()
    {
        a->addCustomer("ROSSI MARIO");
        const auto g = stampa->preparaElenco({"SELECT * FROM CLIENTI", {}}, true, "G", "x",
                                             {"Nominativo|NOMINATIVO|L|160", "Sigla|SIGLA|L|40"});
        QVERIFY(g);
        const QVector<report::DrawItem> &page = g->page(0);
        int pairs = 0;
        for (int i = 0; i + 1 < page.size(); ++i) {
            const report::DrawItem &label = page[i];
            if (label.text != QLatin1String("Nominativo") && label.text != QLatin1String("Sigla"))
                continue;
            // the value printed right of its label, on the same line
            for (const report::DrawItem &value : page)
                if (qFuzzyCompare(value.rect.left(), label.rect.right()) &&
                    qFuzzyCompare(value.rect.top() + 1, label.rect.top() + 1)) {
                    QCOMPARE(value.rect.height(), label.rect.height());
                    QCOMPARE(value.alignment & Qt::AlignVertical_Mask,
                             label.alignment & Qt::AlignVertical_Mask);
                    ++pairs;
                }
        }
        QCOMPARE(pairs, 2);
    }

    // The order document on paper: every number inside its cell, each line's amount the
    // quantity times the price as printed, the summary the sum of the lines, and the totals the
    // sums of the summary, to the cent. Read back from the PDF.
    void theDocumentAddsUpOnPaper_data()
    {
        QTest::addColumn<QList<double>>("quantities");
        QTest::addColumn<QList<qint64>>("prices"); // ten-thousandths
        QTest::addColumn<QList<double>>("rates");
        QTest::addColumn<QString>("total"); // as printed
        QTest::newRow("one line") << QList<double>{3} << QList<qint64>{352160} << QList<double>{22}
                                  << "128,89"; // 105,65 + 23,24
        QTest::newRow("fractional quantities")
            << QList<double>{0.333, 1.5} << QList<qint64>{89000, 23456} << QList<double>{10, 4}
            << "6,92"; // 2,96 + 0,30 + 3,52 + 0,14
        QTest::newRow("prices with three and four decimals")
            << QList<double>{3, 7} << QList<qint64>{352160, 12345} << QList<double>{22, 22}
            << "139,43"; // (105,65 + 8,64) x 1,22
        QTest::newRow("negative lines")
            << QList<double>{1, -2, 1} << QList<qint64>{1000000, 33333, -4950}
            << QList<double>{22, 22, 4} << "113,34"; // 100 - 6,67 = 93,33 + 20,53; -0,50 - 0,02
        QTest::newRow("a VAT of half a cent")
            << QList<double>{1} << QList<qint64>{5000} << QList<double>{1} << "0,51";
        QList<double> q, r;
        QList<qint64> p;
        for (int i = 0; i < 23; ++i) {
            q.append(i % 4 == 0 ? 0.333 * (i + 1) : i + 1);
            p.append(35216 + 1713 * i);
            r.append(i % 3 == 0 ? 22 : i % 3 == 1 ? 10 : 4);
        }
        QTest::newRow("23 lines of three rates") << q << p << r << QString();
    }

    void theDocumentAddsUpOnPaper()
    {
        QFETCH(QList<double>, quantities);
        QFETCH(QList<qint64>, prices);
        QFETCH(QList<double>, rates);
        QFETCH(QString, total);
        a->exec("UPDATE VALORIDEFAULT SET NUMERORIGHE = 10");
        a->addYear(2030);
        a->addOrder(2030, 1, QDate(2030, 3, 5), a->addCustomer("ROSSI MARIO"));
        for (int i = 0; i < quantities.size(); ++i)
            a->addLine(2030, 1, 0, quantities[i], db::Money::fromUnits(prices[i]), rates[i],
                       QStringLiteral("ARTICOLO %1").arg(i + 1));
        const auto r = stampa->preparaDocumentoOrdine(2030, 1);
        QVERIFY(r);
        const QString pdf = a->folder() + "/ordine.pdf";
        QVERIFY(r->writePdf(pdf));
        double pageHeight = 0;
        const QVector<Word> words = pdfWords(pdf, &pageHeight);
        QVERIFY(!words.isEmpty());
        const int last = r->pageCount() - 1;

        const report::Layout layout = TfrmFastReport::caricaLayout("frOrdine");
        auto cell = [&layout](const char *name) {
            return const_cast<report::Layout &>(layout).object(QString::fromLatin1(name));
        };
        const report::Band *footer = nullptr;
        for (const report::Band &b : layout.bands)
            if (b.kind == report::Band::Kind::PageFooter)
                footer = &b;
        QVERIFY(footer);
        const double footerTop = pageHeight - layout.marginBottom - footer->height;
        // the words standing in a cell of the lines (any row, below the column headings) or of
        // the footer
        const double headings = cell("Memo23")->y + cell("Memo23")->height;
        QStringList across;
        auto inCell = [&](int page, const report::ReportObject *o, bool ofFooter) {
            QVector<Word> found;
            const double top = ofFooter ? footerTop + o->y - footer->top : headings;
            const QRectF box(o->x, top, o->width, ofFooter ? o->height : footerTop - headings);
            for (const Word &w : words)
                if (w.page == page && box.contains(w.box.center())) {
                    // inside the frame, never across it
                    if (!box.adjusted(-0.5, -0.5, 0.5, 0.5).contains(w.box))
                        across.append(w.text + " across the frame of " + o->name);
                    found.append(w);
                }
            return found;
        };

        // each line: quantity x price as printed, rounded to the cent, is its printed amount
        qint64 lines = 0;
        int count = 0;
        for (int page = 0; page <= last; ++page) {
            const QVector<Word> q = inCell(page, cell("Memo29"), false);
            const QVector<Word> p = inCell(page, cell("Memo30"), false);
            const QVector<Word> amount = inCell(page, cell("Memo32"), false);
            QCOMPARE(p.size(), q.size());
            QCOMPARE(amount.size(), q.size());
            for (int i = 0; i < q.size(); ++i) {
                QVERIFY(qAbs(q[i].box.center().y() - amount[i].box.center().y()) < 2);
                QVERIFY2(!q[i].text.endsWith(QLatin1Char('0')) || !q[i].text.contains(','),
                         qPrintable(q[i].text));
                const double exact = printedUnits(q[i].text) / 1e4 * printedUnits(p[i].text);
                const qint64 cents = printedUnits(amount[i].text) / 100;
                QVERIFY2(qAbs(exact / 100 - cents) <= 0.5 + 1e-6,
                         qPrintable(q[i].text + " x " + p[i].text + " = " + amount[i].text));
                lines += cents;
                ++count;
            }
        }
        QCOMPARE(count, quantities.size());
        for (const Word &w : words)
            QVERIFY2(w.page != last || w.text != QLatin1String("SEGUE"), "the last page totals");

        auto sum = [&](const char *name) {
            qint64 cents = 0;
            for (const Word &w : inCell(last, cell(name), true))
                cents += printedUnits(w.text) / 100;
            return cents;
        };
        auto figure = [&](const char *name) {
            const QVector<Word> found = inCell(last, cell(name), true);
            return found.isEmpty() ? Q_INT64_C(-1) : printedUnits(found.last().text) / 100;
        };
        const qint64 taxable = figure("Memo47");
        const qint64 vat = figure("Memo45");
        const qint64 grand = figure("Memo46");
        QCOMPARE(sum("MemoImponibile"), lines);
        QCOMPARE(taxable, lines);
        QCOMPARE(sum("MemoImporto"), vat);
        QCOMPARE(taxable + vat, grand);
        if (!total.isEmpty())
            QCOMPARE(grand * 100, printedUnits(total));
        QVERIFY2(across.isEmpty(), qPrintable(across.join('\n')));
        // the rates beside their amounts, each in its own cell
        for (const report::ReportObject *o : {cell("MemoPercVal"), cell("MemoImporto")})
            for (const Word &w : inCell(last, o, true))
                QVERIFY2(w.box.left() >= o->x + 1 && w.box.right() <= o->x + o->width - 1,
                         qPrintable(w.text + " touches the frame of " + o->name));
    }

    // A document's PDF says what it is; a heading never shows the separators of empty options.
    void titlesAndHeadings_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("heading"); // the first line of the list's title
        QTest::newRow("every option")
            << QString() << "BOTTEGA [SRL] - VIA ROMA 1 - 43100 PARMA (PR)";
        QTest::newRow("none yet") << "RAGIONESOCIALE = NULL, INDIRIZZO = '', CAP = NULL, "
                                     "COMUNE = NULL, SIGLAPROVINCIA = NULL"
                                  << "Anagrafica Clienti";
        QTest::newRow("a name and a town") << "INDIRIZZO = NULL, CAP = ' ', SIGLAPROVINCIA = ''"
                                           << "BOTTEGA [SRL] - PARMA";
    }

    void titlesAndHeadings()
    {
        QFETCH(QString, options);
        QFETCH(QString, heading);
        if (!options.isEmpty())
            a->exec("UPDATE VALORIDEFAULT SET " + options);
        order(1);
        const auto list =
            stampa->preparaElenco(dataset::BoundStatement{"SELECT * FROM CLIENTI", {}}, false, "T",
                                  "Anagrafica Clienti\nfiltrata", {"Nominativo|NOMINATIVO|L|160"});
        QVERIFY(list);
        QCOMPARE(list->title, QStringLiteral("Anagrafica Clienti"));
        QString first;
        for (const QString &t : list->texts(0))
            if (t.endsWith("filtrata"))
                first = t.section('\n', 0, 0);
        QCOMPARE(first, heading);

        const auto document = stampa->preparaDocumentoOrdine(2030, 1);
        QVERIFY(document);
        const QString customer = a->scalar("SELECT DES_NOMINATIVO FROM ORDINI").toString();
        QCOMPARE(document->title, QStringLiteral("Ordine 2030/1 – ") + customer);
        const QString pdf = a->folder() + "/ordine.pdf";
        QVERIFY(document->writePdf(pdf));
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY(info.waitForFinished(30000));
        const QString said = QString::fromUtf8(info.readAllStandardOutput());
        QVERIFY2(said.contains(QRegularExpression("Title: +Ordine 2030/1 – " + customer + "\n")),
                 qPrintable(said));
        QVERIFY2(said.contains(QRegularExpression("Creator: +Carnovelta - Gestione Ordini\n")),
                 qPrintable(said));
    }

    void pdfHoldsTheDocument()
    {
        order(2);
        const auto r = stampa->preparaDocumentoOrdine(2030, 1);
        const QString path = a->folder() + "/ordine.pdf";
        QVERIFY(r->writePdf(path));
        QFile pdf(path);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        const QByteArray bytes = pdf.readAll();
        QVERIFY(bytes.startsWith("%PDF"));
        QVERIFY(bytes.contains("/FontFile")); // fonts embedded
    }

    void printConfirmationDialog()
    {
        TfrmStampaAnagrafica filtrato;
        filtrato.ImpostaStampa(nullptr, true, 57);
        QCOMPARE(filtrato.lblFiltro->text(), QStringLiteral("Archivio filtrato : SI"));
        QCOMPARE(filtrato.lblRec->text(),
                 QStringLiteral("Record interessati all'operazione di stampa : 57"));
        TfrmStampaAnagrafica vuoto;
        vuoto.ImpostaStampa(nullptr, false, 0);
        QCOMPARE(vuoto.lblFiltro->text(), QStringLiteral("Archivio filtrato : NO"));
        QVERIFY(vuoto.lblRec->text().endsWith(": 0"));

        QTimer::singleShot(0, &vuoto,
                           [&vuoto] { vuoto.findChild<QPushButton *>("BitBtn1")->click(); });
        QCOMPARE(vuoto.exec(), int(QDialog::Accepted));
        QTimer::singleShot(0, &vuoto, [&vuoto] { QTest::keyClick(&vuoto, Qt::Key_Escape); });
        QCOMPARE(vuoto.exec(), int(QDialog::Rejected));
        QTimer::singleShot(0, &vuoto, [&vuoto] { vuoto.close(); });
        QCOMPARE(vuoto.exec(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestStampa)
#include "test_stampa.moc"
