// Data-aware controls on real datasets, offscreen.
#include "ArchiveFixture.h"
#include "BrowseHint.h"
#include "DbCheckBox.h"
#include "DbDateEdit.h"
#include "DbEdit.h"
#include "DbGrid.h"
#include "DbLookupCombo.h"
#include "DbMemo.h"
#include "FieldLink.h"
#include "GridCellDelegate.h"
#include "GridLayoutFile.h"
#include "IconTheme.h"
#include "IncrementalSearchBox.h"
#include "KeyActions.h"
#include "RecordBar.h"
#include "ScriptedMessageService.h"
#include "StateColours.h"
#include "TextWidths.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

using dataset::Dataset;
using dataset::State;

class TestControls : public QObject
{
    Q_OBJECT

    std::unique_ptr<ArchiveFixture> a;
    // Keeps the beeps and message texts that the controls and datasets cause, for the tests to
    // read back.
    std::unique_ptr<services::ScriptedMessageService> messages;
    // Shared by the datasets of a test. It works on the archive's connection, so it has to be
    // released before the archive.
    std::unique_ptr<db::Transaction> tran;
    // The CODICE values given by the archive, compared later with the C_COMUNE a look-up box
    // writes.
    int parma = 0, modena = 0;

    // Returns the dataset still closed, so that the caller can add column settings before open().
    // The key comes second in the ordering to give rows with equal texts a definite order.
    std::unique_ptr<Dataset> dataset(const QString &sql, const QString &key, const QString &order)
    {
        auto d = std::make_unique<Dataset>(a->conn(), *tran);
        d->setSql(sql);
        d->setKeyLinks({key});
        d->setOrderingItems({order, key});
        // Orderings count from 1: this is the first item, ascending.
        d->setOrdering(1);
        return d;
    }

    // Adds to dataset() what inserting needs: the key comes from a generator, so a test can post a
    // new row without setting CODICE. The two upper-case columns are why "carpi" typed in a box is
    // stored as CARPI.
    std::unique_ptr<Dataset> comuni()
    {
        auto d = dataset("SELECT * FROM COMUNI FOR UPDATE", "CODICE", "DESCRIZIONE");
        d->setGeneratorLink("CODICE", "GEN_COMUNI");
        d->setUpperCaseColumns({"DESCRIZIONE", "SIGLAPROVINCIA"});
        // Replaces the two items set by dataset(), so that a title click can also order by
        // SIGLAPROVINCIA; the ordering is then chosen again on the new list.
        d->setOrderingItems({"DESCRIZIONE", "SIGLAPROVINCIA", "CODICE"});
        d->setOrdering(1);
        return d;
    }

    // ATTIVO holds S or N and is declared a yes/no column for the check box. No key generator is
    // linked: the tests edit rows of this dataset, or insert without posting.
    std::unique_ptr<Dataset> clienti()
    {
        auto d = dataset("SELECT * FROM CLIENTI FOR UPDATE", "CODICE", "NOMINATIVO");
        d->setYesNoColumns({"ATTIVO"});
        return d;
    }

    // The background colour of a field, which is where the state of its dataset shows.
    static QColor base(QWidget *w) { return w->palette().color(QPalette::Base); }

    // The smallest rectangle holding every pixel unlike the top-left one.
    static QRect ink(const QImage &image)
    {
        const QRgb background = image.pixel(0, 0);
        // Starts as a null rectangle: united with a pixel it becomes that pixel, and if no pixel
        // differs it is returned invalid.
        QRect found;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != background)
                    found |= QRect(x, y, 1, 1);
        return found;
    }

    // One cell painted by the grid's delegate on a white image as wide as the cell.
    static QImage paintedCell(controls::GridCellDelegate &delegate, const QModelIndex &index,
                              int width, const QFont &font, bool selected = false)
    {
        // 17 pixels is the height of a grid row, as gridFollowsAndOrders() checks.
        QImage image(width, 17, QImage::Format_RGB32);
        image.fill(Qt::white);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        option.font = font;
        option.palette = QApplication::palette();
        // Active matters for the selected case: the expected highlight is taken from the palette's
        // active group.
        option.state = QStyle::State_Enabled | QStyle::State_Active;
        if (selected)
            option.state |= QStyle::State_Selected;
        QPainter painter(&image);
        delegate.paint(&painter, option, index);
        return image;
    }

    // Types any text, accented letters included, as key presses.
    static void type(QWidget *w, const QString &text)
    {
        // Each event carries its letter as text with an unknown key code, so letters without a key
        // of their own, such as è, get through. sendEvent() returns after the widget has handled
        // the key, so the result can be compared at once.
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &release);
        }
    }

    // "C00000" to "C09999", besides the fixture's municipalities.
    void tenThousandMunicipalities()
    {
        // One statement run by the server instead of 10000 inserts from here. The zero padding
        // makes text order equal number order (C00999 before C01000), and as C sorts before F, M
        // and P the codes come ahead of the three fixture names: 10003 rows in all.
        a->execBlock("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 10000) DO BEGIN "
                     "INSERT INTO COMUNI (CODICE, DESCRIZIONE) VALUES (GEN_ID(GEN_COMUNI, 1), "
                     "'C' || LPAD(:I, 5, '0')); I = I + 1; END END");
    }

    // The first customer being edited, with the look-up box of its municipality on screen and
    // the focus.
    struct LookupBox {
        // Members are destroyed in reverse order: first the window with its box, then the look-up,
        // then the source that the look-up takes its key from.
        std::unique_ptr<Dataset> source, lookup;
        QWidget window;
        // Owned by the window, its parent.
        controls::DbLookupCombo *combo;

        explicit LookupBox(TestControls &test) : source(test.clienti()), lookup(test.comuni())
        {
            // Ties the look-up's CODICE to the customer's C_COMUNE, so opening it lands on the
            // municipality of the first customer, PARMA.
            lookup->setKeySource(source.get(), "C_COMUNE", "CODICE");
            source->open();
            lookup->open();
            combo = new controls::DbLookupCombo(lookup.get(), "DESCRIZIONE", &window);
            combo->resize(240, 24);
            window.show();
            // The box takes typed letters only while the customer is being edited; on a browsed
            // row they would end in a beep.
            source->edit();
            combo->setFocus();
        }
    };

private slots:
    void init()
    {
        a = std::make_unique<ArchiveFixture>();
        messages = std::make_unique<services::ScriptedMessageService>();
        tran = std::make_unique<db::Transaction>(a->conn());
        parma = a->addMunicipality("PARMA", "PR", "43100");
        a->addMunicipality("FIDENZA", "PR", "43036");
        modena = a->addMunicipality("MODENA", "MO", "41100");
        // By NOMINATIVO, ROSSI comes before VERDI, so a customer dataset opens on this row:
        // active, in PARMA, with the note "nota".
        a->exec("INSERT INTO CLIENTI (CODICE, ATTIVO, NOMINATIVO, C_COMUNE, NOTE) VALUES (1, 'S', "
                "'ROSSI', :C, 'nota')",
                {{"C", parma}});
        a->exec("INSERT INTO CLIENTI (CODICE, ATTIVO, NOMINATIVO, C_COMUNE) VALUES (2, 'N', "
                "'VERDI', :C)",
                {{"C", modena}});
    }

    void cleanup()
    {
        // The transaction goes first because the archive owns the connection it runs on.
        tran.reset();
        messages.reset();
        a.reset();
    }

    void editShowsTheRowAndWritesOnlyWhileEditing()
    {
        auto d = comuni();
        d->open();
        DbEditHolder holder;
        auto *edit = new controls::DbEdit(d.get(), "DESCRIZIONE", &holder.widget);
        holder.widget.show();
        QCOMPARE(edit->text(), QStringLiteral("FIDENZA"));
        QVERIFY(edit->isReadOnly());

        QSignalSpy typedSpy(edit, &QLineEdit::textEdited);
        QSignalSpy fieldSpy(d.get(), &Dataset::fieldChanged);
        QVERIFY(d->next()); // a change made by the program emits no edit
        QCoreApplication::processEvents();
        QCOMPARE(edit->text(), QStringLiteral("MODENA"));
        QCOMPARE(typedSpy.size(), 0);
        QCOMPARE(fieldSpy.size(), 0);

        d->edit();
        QVERIFY(!edit->isReadOnly());
        edit->setFocus();
        edit->end(false);
        type(edit, QStringLiteral("ès"));
        QCOMPARE(edit->text(), QStringLiteral("MODENAÈS"));
        QCOMPARE(d->value("DESCRIZIONE").toString(), QStringLiteral("MODENAÈS"));
        QCOMPARE(fieldSpy.size(), 2); // once per key
        d->cancel();
        QCOMPARE(edit->text(), QStringLiteral("MODENA"));
        QVERIFY(edit->isReadOnly());
    }

    // A letter typed into a field of a row only browsed is not lost without a sign, in every
    // kind of field: a beep, and the hint line says how to edit. Read-only columns stay silent.
    void typingIntoABrowsedRowIsTold()
    {
        // Sits on the window as an event filter: a status tip sent to a field passes up through
        // its parents unless one of them takes it. Returning false lets the event go on.
        struct TipCatcher : QObject {
            QStringList tips;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::StatusTip)
                    tips.append(static_cast<QStatusTipEvent *>(event)->tip());
                return false;
            }
        } catcher;
        auto d = clienti();
        auto lookup = comuni();
        lookup->setKeySource(d.get(), "C_COMUNE", "CODICE");
        // Set before open(), so that one column is read-only whatever the state of the row.
        d->setReadOnlyColumns({"NOTEBREVI"});
        d->open();
        lookup->open();
        QWidget window;
        window.installEventFilter(&catcher);
        auto *layout = new QVBoxLayout(&window);
        QWidget *fields[] = {new controls::DbEdit(d.get(), "NOMINATIVO", &window),
                             new controls::DbMemo(d.get(), "NOTE", &window),
                             new controls::DbLookupCombo(lookup.get(), "DESCRIZIONE", &window)};
        for (QWidget *field : fields)
            layout->addWidget(field);
        auto *readOnly = new controls::DbEdit(d.get(), "NOTEBREVI", &window);
        layout->addWidget(readOnly);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The expected count of both beeps and tips: each field must add exactly one of each.
        int told = 0;
        for (QWidget *field : fields) {
            field->setFocus();
            type(field, "x");
            ++told;
            QCOMPARE(messages->beeps, told);
            QCOMPARE(catcher.tips.size(), told);
            QCOMPARE(catcher.tips.last(), controls::BrowseHint::Text);
        }
        QCOMPARE(d->value("NOMINATIVO").toString(), QStringLiteral("ROSSI")); // nothing written
        QCOMPARE(d->state(), State::Browse);
        readOnly->setFocus();
        type(readOnly, "x");
        // The count from the loop still holds: the read-only column added no beep.
        QCOMPARE(messages->beeps, told);
    }

    // Too narrow for its captions, a record bar shows pictures alone, every command in view; wide
    // again, the captions come back.
    void recordBarDropsCaptionsBeforeCommands()
    {
        IconTheme::use(); // as the program does at its start: pictures for the buttons
        auto d = comuni();
        d->open();
        QWidget window;
        auto *bar =
            new controls::RecordBar(d.get(),
                                    controls::RecordBar::Navigation | controls::RecordBar::Update |
                                        controls::RecordBar::Refresh | controls::RecordBar::Search,
                                    &window);
        window.resize(1400, 60);
        bar->resize(1400, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(bar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        const int withCaptions = bar->sizeHint().width();
        bar->resize(withCaptions - 40, 40); // too narrow for the captions
        QTRY_COMPARE(bar->toolButtonStyle(), Qt::ToolButtonIconOnly);
        // room for the pictures alone: every command shows
        QVERIFY2(bar->sizeHint().width() < withCaptions, qPrintable(QString::number(withCaptions)));
        bar->resize(bar->sizeHint().width() + 4, 40);
        QCOMPARE(bar->toolButtonStyle(), Qt::ToolButtonIconOnly);
        for (QAction *a : {bar->first, bar->edit, bar->refresh, bar->search, bar->count})
            QTRY_VERIFY2(bar->widgetForAction(a)->isVisible(), qPrintable(a->text()));
        bar->resize(1400, 40);
        QTRY_COMPARE(bar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        QCOMPARE(qobject_cast<QToolButton *>(bar->widgetForAction(bar->first))->toolButtonStyle(),
                 Qt::ToolButtonIconOnly); // the arrows stay pictures
    }

    // A column of codes grows to its widest value as rows arrive, so that no code is cut short.
    void codeColumnsFitTheirLongestCode()
    {
        tenThousandMunicipalities();
        // Sorts after every other name, so it is not among the first rows read and the column
        // cannot have been fitted to it yet.
        a->addMunicipality("ZZZ UN NOME PIUTTOSTO LUNGO", "", "");
        auto d = comuni();
        d->setFetchBatch(50);
        controls::DbGrid grid(d.get());
        grid.setColumns({{"DESCRIZIONE", 30}, {"CAP", 40}});
        grid.setFittedColumns({"DESCRIZIONE"});
        grid.resize(300, 20 * controls::DbGrid::RowHeight);
        grid.show();
        // Opened after the grid is shown, so that the widths have to follow rows arriving in a
        // visible grid.
        d->open();
        const QFontMetrics metrics(grid.font());
        // With batches of 50, C00049 is the last row of the first batch.
        QVERIFY(grid.columnWidth(0) > metrics.horizontalAdvance("C00049"));
        // Brings in the end of the list, and with it the long name the column has to grow for.
        QVERIFY(d->last());
        QVERIFY(grid.columnWidth(0) > metrics.horizontalAdvance("ZZZ UN NOME PIUTTOSTO LUNGO"));
        QCOMPARE(grid.columnWidth(1), 40); // not a code column: as it was set
    }

    // A fitted column is measured by adding up its characters: never narrower than the text
    // laid out (pairs the font draws closer included), so no value is cut short.
    void quickTextWidthsAreNeverShort()
    {
        controls::TextWidths widths;
        widths.setFont(QApplication::font());
        const QFontMetricsF metrics(QApplication::font());
        for (const QString &text :
             {QStringLiteral("1.605,6045"), QStringLiteral("-12.345.678,90"),
              QStringLiteral("A000038"), QStringLiteral("AVVOCATO TOVAGLIA WAVE"),
              QStringLiteral("To Ty Vo Yo LT"), QStringLiteral("PERCHÉ CITTÀ €"), QString()})
            QVERIFY2(widths.of(text) >= std::floor(metrics.horizontalAdvance(text)),
                     qPrintable(QStringLiteral("%1: %2 < %3")
                                    .arg(text)
                                    .arg(widths.of(text))
                                    .arg(metrics.horizontalAdvance(text))));
    }

    void stateColours_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QColor>("colour");
        // An invalid colour stands for the normal one: while browsing, the test expects the
        // application's own background.
        QTest::newRow("browse") << int(State::Browse) << QColor();
        QTest::newRow("edit") << int(State::Edit) << QColor(255, 255, 0);
        QTest::newRow("insert") << int(State::Insert) << QColor(0, 255, 0);
        QTest::newRow("delete pending") << int(State::DeletePending) << QColor(255, 0, 0);
        QTest::newRow("search") << int(State::Search) << QColor(0, 255, 255);
    }

    void stateColours()
    {
        QFETCH(int, state);
        QFETCH(QColor, colour);
        auto d = clienti();
        d->open();
        QWidget window;
        auto *edit = new controls::DbEdit(d.get(), "NOMINATIVO", &window);
        auto *exempt = new controls::DbCheckBox("Attivo?", d.get(), "ATTIVO", &window);
        // An exempt control keeps its colours in every state; its button colour is noted first and
        // must be the same at the end.
        exempt->link()->setColourExempt(true);
        const QColor exemptBefore = exempt->palette().color(QPalette::Button);
        // Each state is reached by the dataset's own call, not set directly. deleteRow() only
        // marks the row: it is pending until a post or a cancel.
        switch (State(state)) {
        case State::Edit:
            d->edit();
            break;
        case State::Insert:
            d->insert();
            break;
        case State::DeletePending:
            d->deleteRow();
            break;
        case State::Search:
            d->search();
            break;
        default:
            break;
        }
        // Makes sure the call reached the state, so that a wrong colour is not blamed on the
        // control.
        QCOMPARE(d->state(), State(state));
        QCOMPARE(base(edit),
                 colour.isValid() ? colour : QApplication::palette(edit).color(QPalette::Base));
        QCOMPARE(exempt->palette().color(QPalette::Button), exemptBefore);
    }

    void numbersAndDates()
    {
        a->exec("INSERT INTO ARTICOLI (CODICE, DESCRIZIONE, PREZZOSCONTATO, DATAULTIMOACQUISTO) "
                "VALUES (1, 'VITI', 1234.5, '2024-03-05')");
        auto d = dataset("SELECT * FROM ARTICOLI FOR UPDATE", "CODICE", "DESCRIZIONE");
        d->open();
        QWidget window;
        auto *price = new controls::DbEdit(d.get(), "PREZZOSCONTATO", &window);
        auto *date = new controls::DbEdit(d.get(), "DATAULTIMOACQUISTO", &window);
        window.show();
        // Shown in the Italian way: point for thousands, comma for decimals, two decimals.
        QCOMPARE(price->text(), QStringLiteral("1.234,50"));
        QCOMPARE(date->text(), QStringLiteral("05/03/2024"));
        d->edit();
        price->setFocus();
        price->selectAll();
        QTest::keyClicks(price, "12,5");
        // Money counts ten-thousandths: 12,5 × 10000 = 125000 units. The value is in the dataset
        // as soon as the keys are typed, before the field is left.
        QCOMPARE(d->value("PREZZOSCONTATO").toMoney(), db::Money::fromUnits(125000));
        QTest::keyClicks(price, "x"); // not a number: the last good value stays
        QCOMPARE(d->value("PREZZOSCONTATO").toMoney(), db::Money::fromUnits(125000));
        date->setFocus();
        date->selectAll();
        // Day first: 9 April, not 4 September. Single digits are accepted.
        QTest::keyClicks(date, "9/4/2024");
        QCOMPARE(d->value("DATAULTIMOACQUISTO").toDate(), QDate(2024, 4, 9));
        date->selectAll();
        QTest::keyClick(date, Qt::Key_Delete);
        // An emptied date is a value in its own right and becomes NULL; unlike the x in the price,
        // it does not leave the old value in place.
        QVERIFY(d->value("DATAULTIMOACQUISTO").isNull());
        QVERIFY(d->post());
        // Read from the table rather than from the dataset, to show that the post stored both
        // fields.
        QCOMPARE(a->scalar("SELECT PREZZOSCONTATO FROM ARTICOLI").toMoney(),
                 db::Money::fromUnits(125000));
        QVERIFY(a->scalar("SELECT DATAULTIMOACQUISTO FROM ARTICOLI").isNull());
    }

    void dateEditCalendar()
    {
        a->exec("INSERT INTO ARTICOLI (CODICE, DESCRIZIONE, DATAULTIMOACQUISTO) VALUES (1, 'VITI', "
                "'2024-03-05')");
        auto d = dataset("SELECT * FROM ARTICOLI FOR UPDATE", "CODICE", "DESCRIZIONE");
        d->open();
        QWidget window;
        auto *date = new controls::DbDateEdit(d.get(), "DATAULTIMOACQUISTO", &window);
        window.show();
        date->showCalendar(); // browsing: no calendar
        QVERIFY(!date->calendar()->isVisible());
        d->edit();
        date->showCalendar();
        QVERIFY(date->calendar()->isVisible());
        QCOMPARE(date->calendar()->selectedDate(), QDate(2024, 3, 5));
        // Stands for the user choosing a day: QCalendarWidget emits this signal on a double click
        // or Enter.
        emit date->calendar()->activated(QDate(2025, 12, 24));
        QVERIFY(!date->calendar()->isVisible());
        QCOMPARE(date->text(), QStringLiteral("24/12/2025"));
        QCOMPARE(d->value("DATAULTIMOACQUISTO").toDate(), QDate(2025, 12, 24));
        // The calendar opens on the date just chosen, so it takes its day from the field each
        // time, not from its first opening.
        QTest::keyClick(date, Qt::Key_Down, Qt::AltModifier); // the calendar from the keyboard
        QVERIFY(date->calendar()->isVisible());
        QCOMPARE(date->calendar()->selectedDate(), QDate(2025, 12, 24));
    }

    // A date typed at one go is read whole and shown the program's way once the field is left; a
    // day the calendar does not have keeps the row from being saved, in words, and stays to mend.
    void dateTypedWhole()
    {
        a->exec("INSERT INTO ARTICOLI (CODICE, DESCRIZIONE, DATAULTIMOACQUISTO) VALUES (1, 'VITI', "
                "'2024-03-05')");
        auto d = dataset("SELECT * FROM ARTICOLI FOR UPDATE", "CODICE", "DESCRIZIONE");
        d->open();
        QWidget window;
        auto *date = new controls::DbDateEdit(d.get(), "DATAULTIMOACQUISTO", &window);
        window.show();
        d->edit();
        date->setFocus();
        QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
        // Six digits without separators are read as day, month, year: 01 01 26 is 1 January 2026.
        // The dataset has the date at once, while the text gets its slashes only with Return.
        QTest::keyClicks(date, "010126");
        QCOMPARE(d->value("DATAULTIMOACQUISTO").toDate(), QDate(2026, 1, 1));
        QTest::keyClick(date, Qt::Key_Return);
        QCOMPARE(date->text(), QStringLiteral("01/01/2026"));

        QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
        // 31 February 2026 does not exist. Return leaves the digits as typed, so the user can see
        // and correct them.
        QTest::keyClicks(date, "310226");
        QTest::keyClick(date, Qt::Key_Return);
        QCOMPARE(date->text(), QStringLiteral("310226"));
        // The refused post leaves the row in editing, and the message quotes the text that could
        // not be read.
        QVERIFY(!d->post());
        QCOMPARE(d->state(), dataset::State::Edit);
        QVERIFY2(messages->texts().join(QLatin1Char('\n')).contains(QStringLiteral("\"310226\"")),
                 qPrintable(messages->texts().join(QLatin1Char('\n'))));
        // Still the date inserted at the start: the valid 1 January typed before was in the
        // dataset but was never posted.
        QCOMPARE(a->scalar("SELECT DATAULTIMOACQUISTO FROM ARTICOLI").toDate(), QDate(2024, 3, 5));
    }

    void checkBoxAndMemo()
    {
        auto d = clienti();
        d->open();
        QWidget window;
        auto *check = new controls::DbCheckBox("Attivo?", d.get(), "ATTIVO", &window);
        auto *memo = new controls::DbMemo(d.get(), "NOTE", &window);
        // A plain field whose one purpose is to take the focus away from the memo.
        auto *other = new QLineEdit(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(check);
        layout->addWidget(memo);
        layout->addWidget(other);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(check->isChecked());
        QCOMPARE(memo->toPlainText(), QStringLiteral("nota"));

        // A click without a position lands in the middle of the widget, which the layout may
        // stretch well past the caption; this point is at the left, on the box.
        const QPoint box(8, check->height() / 2);
        QTest::mouseClick(check, Qt::LeftButton, {}, box); // browsing: nothing changes
        QVERIFY(check->isChecked());
        QCOMPARE(d->value("ATTIVO").toString(), QStringLiteral("S"));

        d->edit();
        QTest::mouseClick(check, Qt::LeftButton, {}, box);
        QVERIFY(!check->isChecked());
        // Unchecking writes N, the column's own value for no, rather than NULL.
        QCOMPARE(d->value("ATTIVO").toString(), QStringLiteral("N"));

        QSignalSpy exited(memo, &controls::DbMemo::exited);
        memo->setFocus();
        // Without this the text could go in ahead of "nota" instead of after it.
        memo->moveCursor(QTextCursor::End);
        QTest::keyClicks(memo, " lunga");
        QCOMPARE(d->value("NOTE").toString(), QStringLiteral("nota lunga"));
        other->setFocus();
        // The signal comes once, when the focus leaves, not once per key.
        QCOMPARE(exited.size(), 1);
        QVERIFY(d->post());
        QCOMPARE(a->scalar("SELECT NOTE FROM CLIENTI WHERE CODICE = 1").toString(),
                 QStringLiteral("nota lunga"));
        QCOMPARE(a->scalar("SELECT ATTIVO FROM CLIENTI WHERE CODICE = 1").toString(),
                 QStringLiteral("N"));
    }

    void lookupComboFollowsReopensAndWrites()
    {
        auto d = clienti();
        auto lookup = comuni();
        lookup->setKeySource(d.get(), "C_COMUNE", "CODICE");
        d->open();
        lookup->open();
        QWidget window;
        auto *combo = new controls::DbLookupCombo(lookup.get(), "DESCRIZIONE", &window);
        combo->setDropDownColumns({{"DESCRIZIONE", 0}, {"SIGLAPROVINCIA", 50}});
        combo->resize(240, 24);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(combo->currentText(), QStringLiteral("PARMA"));
        QVERIFY(d->next());
        QCOMPARE(combo->currentText(), QStringLiteral("MODENA"));

        QSignalSpy dropped(combo, &controls::DbLookupCombo::droppedDown);
        combo->showPopup(); // browsing: no list
        QCOMPARE(dropped.size(), 0);

        d->edit();
        a->addMunicipality("ZIBELLO", "PR", "43010"); // added meanwhile elsewhere
        combo->showPopup();
        QCOMPARE(dropped.size(), 1);
        QCOMPARE(combo->count(), 4);
        QCOMPARE(combo->view()->window()->width(), combo->width());
        combo->hidePopup();

        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Down); // the next municipality after MODENA
        QCOMPARE(combo->currentText(), QStringLiteral("PARMA"));
        QCOMPARE(d->value("C_COMUNE").toInt(), qint64(parma));
        QVERIFY(d->post());
        QCOMPARE(a->scalar("SELECT C_COMUNE FROM CLIENTI WHERE CODICE = 2").toInt(), qint64(parma));

        // a long list drops down at most 15 rows high, in a list's own colours
        a->execBlock("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 40) DO BEGIN "
                     "INSERT INTO COMUNI (CODICE, DESCRIZIONE) VALUES (GEN_ID(GEN_COMUNI, 1), "
                     "'Z' || :I); I = I + 1; END END");
        d->edit();
        combo->showPopup();
        QVERIFY(combo->count() > 40);
        const int rows = controls::DbLookupCombo::MostRowsShown;
        QVERIFY2(combo->view()->window()->height() <= rows * 17 + 40,
                 qPrintable(QString::number(combo->view()->window()->height())));
        QVERIFY(combo->view()->window()->height() >= 10 * 17);
        QCOMPARE(combo->view()->palette().color(QPalette::Base),
                 QApplication::palette().color(QPalette::Base));
        QVERIFY(combo->palette().color(QPalette::Base) !=
                QApplication::palette().color(QPalette::Base));
        combo->hidePopup();
        d->cancel();
    }

    // A name typed into a look-up is sought in the whole list by its ordering, however far it
    // stands: the box shows what was typed, Enter takes the row found, Escape gives the previous
    // one back, a letter that matches nothing is refused with a beep.
    void lookupComboFindsByTyping_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("finish");
        QTest::addColumn<QString>("found");
        QTest::addColumn<QString>("shownWhileTyping");
        QTest::addColumn<int>("beeps");
        // The search ignores case, but the box keeps the letters as they were typed.
        QTest::newRow("first row") << "c00000" << int(Qt::Key_Return) << "C00000"
                                   << "c00000" << 0;
        QTest::newRow("middle row") << "C05000" << int(Qt::Key_Return) << "C05000"
                                    << "C05000" << 0;
        QTest::newRow("last row, with a space") << "zzz q" << int(Qt::Key_Return) << "ZZZ QUARZO"
                                                << "zzz q" << 0;
        // The space is part of the searched text: "ROSSI" alone stops at ROSSI ANDREA, and the M
        // after the space moves on to ROSSI MARIO.
        QTest::newRow("a space tells names apart")
            << "ROSSI M" << int(Qt::Key_Return) << "ROSSI MARIO"
            << "ROSSI M" << 0;
        // The q is refused and leaves "rossi", so Enter takes the first row that matches it, ROSSI
        // ANDREA.
        QTest::newRow("a letter that matches nothing")
            << "rossiq" << int(Qt::Key_Return) << "ROSSI ANDREA"
            << "rossi" << 1;
        QTest::newRow("escape gives the previous row back")
            << "C05" << int(Qt::Key_Escape) << "PARMA"
            << "C05" << 0;
        // M finds a row of its own, MODENA; once the text is empty again the look-up must return
        // to PARMA.
        QTest::newRow("backspace to nothing gives it back too")
            << "M" << int(Qt::Key_Backspace) << "PARMA"
            << "M" << 0;
    }

    void lookupComboFindsByTyping()
    {
        QFETCH(QString, typed);
        QFETCH(int, finish);
        QFETCH(QString, found);
        QFETCH(QString, shownWhileTyping);
        QFETCH(int, beeps);
        tenThousandMunicipalities();
        for (const char *name : {"ROSSI ANDREA", "ROSSI MARIO", "ZZZ QUARZO"})
            a->addMunicipality(name, "", "");
        LookupBox box(*this);
        QVERIFY(QTest::qWaitForWindowExposed(&box.window));
        Dataset *d = box.source.get();
        Dataset *lookup = box.lookup.get();
        controls::DbLookupCombo *combo = box.combo;
        type(combo, typed);
        QCOMPARE(combo->typedText(), shownWhileTyping);
        QCOMPARE(d->value("C_COMUNE").toInt(), qint64(parma)); // nothing taken while typing
        // The list has 10006 rows. Holding at most 120 of them shows that even the last row is
        // reached by a search, not by reading through.
        QVERIFY2(lookup->fetchedRows() <= 120, qPrintable(QString::number(lookup->fetchedRows())));
        QTest::keyClick(combo, Qt::Key(finish));
        // Both Enter and Escape end the search, as does deleting its last letter; from then on the
        // box shows the row's own text.
        QCOMPARE(combo->typedText(), QString());
        QCOMPARE(lookup->value("DESCRIZIONE").toString(), found);
        QCOMPARE(combo->currentText(), found);
        // The look-up's row, the text in the box and the customer's key must agree after taking a
        // row as well as after giving it up.
        QCOMPARE(d->value("C_COMUNE"), lookup->value("CODICE"));
        QCOMPARE(messages->beeps, beeps);
        QVERIFY(d->post());
    }

    // Typed, then dropped down by any of its keys: the list opens on the row found, with the
    // rows before it.
    void lookupComboDropsDownAroundTheRowFound_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // Key 0 means no key: the test calls showPopup() itself.
        QTest::newRow("called") << 0 << int(Qt::NoModifier);
        QTest::newRow("Alt+Down") << int(Qt::Key_Down) << int(Qt::AltModifier);
        QTest::newRow("F4") << int(Qt::Key_F4) << int(Qt::NoModifier);
    }

    void lookupComboDropsDownAroundTheRowFound()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        tenThousandMunicipalities();
        LookupBox box(*this);
        QVERIFY(QTest::qWaitForWindowExposed(&box.window));
        Dataset *d = box.source.get();
        Dataset *lookup = box.lookup.get();
        controls::DbLookupCombo *combo = box.combo;
        // Ten names begin with C0700; the search stops at the first of them, C07000.
        type(combo, "C0700");
        if (key == 0)
            combo->showPopup();
        else
            QTest::keyClick(combo, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(combo->view()->isVisible());
        const int row = combo->currentIndex();
        // At least half a list of rows stands before the one found, so the user sees what precedes
        // it instead of a list that starts there.
        QVERIFY2(row >= controls::DbLookupCombo::MostRowsShown / 2,
                 qPrintable(QString::number(row)));
        QCOMPARE(combo->itemText(row), QStringLiteral("C07000"));
        QCOMPARE(combo->itemText(row - 1), QStringLiteral("C06999"));
        QCOMPARE(combo->itemText(row + 1), QStringLiteral("C07001"));
        // The keys go to the open list: Down moves from C07000 to C07001 and Return takes it,
        // which writes its key into the customer.
        QTest::keyClick(combo->view(), Qt::Key_Down);
        QTest::keyClick(combo->view(), Qt::Key_Return);
        QCOMPARE(d->value("C_COMUNE"), lookup->value("CODICE"));
        QCOMPARE(lookup->value("DESCRIZIONE").toString(), QStringLiteral("C07001"));
        d->cancel();
    }

    // A look-up moved to a row far down its list holds that row alone while its box is closed:
    // the hidden list reads nothing. Walked with the keys it reads on; dropped down, it shows the
    // rows around it and reads on as it is scrolled.
    void closedLookupBoxReadsNoRows()
    {
        tenThousandMunicipalities();
        LookupBox box(*this);
        QVERIFY(QTest::qWaitForWindowExposed(&box.window));
        Dataset *lookup = box.lookup.get();
        const db::Value far = a->scalar("SELECT CODICE FROM COMUNI WHERE DESCRIZIONE = 'C08000'");
        box.source->setValue("C_COMUNE", far); // the look-up follows its source there
        QTest::qWait(50);
        QCOMPARE(lookup->fetchedRows(), 1);
        QCOMPARE(lookup->value("DESCRIZIONE").toString(), QStringLiteral("C08000"));
        // walked while closed, it reads on
        QTest::keyClick(box.combo, Qt::Key_Down);
        QCOMPARE(box.combo->currentText(), QStringLiteral("C08001"));
        QTest::keyClick(box.combo, Qt::Key_Down);
        QCOMPARE(box.combo->currentText(), QStringLiteral("C08002"));

        box.combo->showPopup();
        QTRY_VERIFY(box.combo->view()->isVisible());
        const int shown = lookup->fetchedRows();
        QVERIFY2(shown > controls::DbLookupCombo::MostRowsShown,
                 qPrintable(QString::number(shown)));
        box.combo->view()->scrollToBottom();
        QTRY_VERIFY(lookup->fetchedRows() > shown);
        box.combo->hidePopup();
        box.source->cancel();
    }

    // A grid on a tab not shown reads no rows for itself: a far row reached meanwhile stays
    // alone in it until its tab is shown again, and then the screen around it is read. The
    // widths it has (set, or given by the user) stay.
    void aGridOnAPageNotShownReadsNoRows()
    {
        tenThousandMunicipalities();
        auto d = comuni();
        QTabWidget tabs;
        auto *grid = new controls::DbGrid(d.get());
        grid->setColumns({{"DESCRIZIONE", 120}, {"CAP", 60}});
        grid->setFittedColumns({"CAP"});
        tabs.addTab(grid, QStringLiteral("Elenco"));
        tabs.addTab(new QWidget, QStringLiteral("Dettagli"));
        tabs.resize(400, 30 * controls::DbGrid::RowHeight);
        tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));
        d->open();
        grid->setColumnWidth(0, 150); // widened by the user
        tabs.setCurrentIndex(1);
        const db::Value far = a->scalar("SELECT CODICE FROM COMUNI WHERE DESCRIZIONE = 'C08000'");
        QVERIFY(d->locate("CODICE", far));
        QTest::qWait(50);
        QCOMPARE(d->fetchedRows(), 1);
        // its widths are the ones it has whenever they are asked for (saved, printed), shown or not
        const auto widths = grid->columns();
        QCOMPARE(widths.size(), 2);
        QCOMPARE(widths[0].width, 150);
        QCOMPARE(widths[1].width, 60);
        tabs.setCurrentIndex(0);
        QTRY_VERIFY(d->fetchedRows() > 20);
        QCOMPARE(d->value("DESCRIZIONE").toString(), QStringLiteral("C08000"));
        // shown, it stands on the row reached meanwhile
        QCOMPARE(grid->datasetModel()->datasetRow(grid->currentIndex().row()), d->currentRow());
        QCOMPARE(grid->columnWidth(0), 150);
        QCOMPARE(grid->columnWidth(1), 60);
    }

    // Browsing, fields on screen take the row once a turn of the event loop, before they are
    // painted, however many moves came before; a field the user reaches, a change of state or a
    // field hidden meanwhile does not wait for the turn, and a field gone leaves nothing behind.
    void fieldsOnScreenShowTheRowOnceATurn()
    {
        tenThousandMunicipalities();
        auto d = comuni();
        d->open();
        QWidget window;
        auto *edit = new controls::DbEdit(d.get(), "DESCRIZIONE", &window);
        auto *other = new controls::DbEdit(d.get(), "SIGLAPROVINCIA", &window);
        auto *gone = new controls::DbEdit(d.get(), "CAP", &window);
        auto *layout = new QVBoxLayout(&window);
        for (QWidget *w : {static_cast<QWidget *>(edit), static_cast<QWidget *>(other),
                           static_cast<QWidget *>(gone)})
            layout->addWidget(w);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto shows = [&](controls::DbEdit *e, const char *column) {
            return e->text() == d->value(column).toString();
        };
        QVERIFY(shows(edit, "DESCRIZIONE"));
        QSignalSpy texts(edit, &QLineEdit::textChanged);

        for (int i = 0; i < 3; ++i)
            QVERIFY(d->next());
        delete gone;
        QCOMPARE(texts.size(), 0);
        QCoreApplication::processEvents();
        QVERIFY(shows(edit, "DESCRIZIONE"));
        QVERIFY(shows(other, "SIGLAPROVINCIA"));
        QCOMPARE(texts.size(), 1);

        // the user's click, or the focus, finds the row the dataset stands on
        QVERIFY(d->next());
        QTest::mouseClick(edit, Qt::LeftButton);
        QVERIFY(shows(edit, "DESCRIZIONE"));
        QVERIFY(d->next());
        other->setFocus();
        QVERIFY(shows(other, "SIGLAPROVINCIA"));

        // editing, every field shows its value at once
        QVERIFY(d->next());
        d->edit();
        QVERIFY(shows(edit, "DESCRIZIONE"));
        QVERIFY(shows(other, "SIGLAPROVINCIA"));
        d->cancel();

        // hidden before the turn, a field takes the row when shown again
        QVERIFY(d->next());
        edit->hide();
        QCoreApplication::processEvents();
        const int before = texts.size();
        edit->setVisible(true);
        QVERIFY(shows(edit, "DESCRIZIONE"));
        QCOMPARE(texts.size(), before + 1);

        // hidden in a window shown, a field takes no row while the rows move, and the current
        // one when shown
        edit->hide();
        const int hidden = texts.size();
        for (int i = 0; i < 3; ++i)
            QVERIFY(d->next());
        QCoreApplication::processEvents();
        QCOMPARE(texts.size(), hidden);
        QVERIFY(shows(other, "SIGLAPROVINCIA"));
        edit->setVisible(true);
        QVERIFY(shows(edit, "DESCRIZIONE"));
        QCOMPARE(texts.size(), hidden + 1);
        // a change of state reaches it at once, hidden or not
        edit->hide();
        QVERIFY(d->next());
        d->edit();
        QVERIFY(shows(edit, "DESCRIZIONE"));
        d->cancel();
    }

    // A look-up box following its key changes its rows in place: it shows the new key's row,
    // with its list's current row on it.
    void aLookUpBoxFollowsItsKeyInPlace()
    {
        LookupBox box(*this);
        box.source->cancel();
        QCOMPARE(box.combo->currentText(), QStringLiteral("PARMA")); // ROSSI's
        QSignalSpy resets(box.combo->model(), &QAbstractItemModel::modelReset);
        QVERIFY(box.source->next());
        QCOMPARE(box.combo->currentText(), QStringLiteral("MODENA")); // VERDI's
        QCOMPARE(box.combo->currentIndex(), box.lookup->currentRow());
        QVERIFY(box.source->prior());
        QCOMPARE(box.combo->currentText(), QStringLiteral("PARMA"));
        QCOMPARE(box.combo->currentIndex(), box.lookup->currentRow());
        QCOMPARE(resets.size(), 0);
    }

    // The events delivered while a long read is waited for come in the middle of the rows' reset:
    // a field's row put off then is not shown from rows half replaced, and shows the row reached
    // once the read is done.
    void aFieldPutOffWaitsForTheRowsBeingReplaced()
    {
        tenThousandMunicipalities();
        // every read of the list takes a while: a count over a million pairs of rows
        auto d = dataset("SELECT * FROM COMUNI WHERE (SELECT COUNT(*) FROM COMUNI A, COMUNI B "
                         "WHERE A.CODICE <= 1000 AND B.CODICE <= 1000) > 0 FOR UPDATE",
                         "CODICE", "DESCRIZIONE");
        d->open();
        QWidget window;
        auto *edit = new controls::DbEdit(d.get(), "DESCRIZIONE", &window);
        new QVBoxLayout(&window);
        window.layout()->addWidget(edit);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString first = edit->text();
        QVERIFY(d->next()); // put off
        bool seen = false, resetting = false;
        QString shownMeanwhile;
        struct Probe : QObject {
            std::function<void()> run;
            bool event(QEvent *e) override
            {
                if (e->type() != QEvent::User)
                    return QObject::event(e);
                run();
                return true;
            }
        } probe;
        probe.run = [&] {
            seen = true;
            resetting = d->isResetting();
            shownMeanwhile = edit->text();
        };
        QCoreApplication::postEvent(&probe, new QEvent(QEvent::User));
        QVERIFY(d->last());
        QVERIFY2(seen && resetting, "the read was too quick to deliver events in its wait");
        QCOMPARE(shownMeanwhile, first);
        QCoreApplication::processEvents();
        QCOMPARE(edit->text(), d->value("DESCRIZIONE").toString());
        QCOMPARE(edit->text(), QStringLiteral("PARMA"));
    }

    // Fields on a tab not shown take no text while the rows are browsed, and show the row's
    // value when their tab is shown; editing, they show each value at once, tab shown or not.
    void fieldsOnAPageNotShownShowTheRowWhenShown()
    {
        auto d = comuni();
        d->open();
        QTabWidget tabs;
        tabs.addTab(new QWidget, QStringLiteral("Elenco"));
        auto *page = new QWidget;
        auto *edit = new controls::DbEdit(d.get(), "DESCRIZIONE", page);
        auto *memo = new controls::DbMemo(d.get(), "SIGLAPROVINCIA", page);
        new QVBoxLayout(page);
        page->layout()->addWidget(edit);
        page->layout()->addWidget(memo);
        tabs.addTab(page, QStringLiteral("Dettagli"));
        tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));
        QSignalSpy editTexts(edit, &QLineEdit::textChanged);
        QSignalSpy memoTexts(memo, &QPlainTextEdit::textChanged);
        auto showsTheRow = [&] {
            return edit->text() == d->value("DESCRIZIONE").toString() &&
                   memo->toPlainText() == d->value("SIGLAPROVINCIA").toString();
        };
        QVERIFY(d->next());
        QVERIFY(d->next());
        QCOMPARE(editTexts.size(), 0);
        QCOMPARE(memoTexts.size(), 0);
        tabs.setCurrentIndex(1);
        QVERIFY(showsTheRow());
        QCOMPARE(editTexts.size(), 1);

        tabs.setCurrentIndex(0);
        QVERIFY(d->first());
        d->edit();
        QVERIFY(showsTheRow());
        d->setValue("DESCRIZIONE", QStringLiteral("FIDENZA BASSA"));
        QCOMPARE(edit->text(), QStringLiteral("FIDENZA BASSA"));
        d->cancel();
        QVERIFY(d->next());
        d->close();
        tabs.setCurrentIndex(1);
        QVERIFY(edit->text().isEmpty());
        QVERIFY(memo->toPlainText().isEmpty());
    }

    // The titles keep their size while they stay the same, and are measured again when their
    // texts or font change: the size is always the one Qt's own header would give.
    void gridTitlesKeepTheirSizeUntilTheyChange()
    {
        auto d = comuni();
        controls::DbGrid grid(d.get());
        grid.setColumns({{"DESCRIZIONE", 120}, {"CAP", 60}});
        grid.resize(300, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        d->open();
        auto plainHint = [&grid] {
            QHeaderView plain(Qt::Horizontal);
            plain.setFont(grid.horizontalHeader()->font());
            plain.setModel(grid.model());
            return plain.sizeHint();
        };
        const QSize first = grid.horizontalHeader()->sizeHint();
        QCOMPARE(first, plainHint());
        d->refresh(); // the rows read again: the model resets
        QCOMPARE(grid.horizontalHeader()->sizeHint(), first);

        // a longer title, as many columns
        grid.setColumns({{"DESCRIZIONE", 120}, {"SIGLAPROVINCIA", 60}});
        const QSize longer = grid.horizontalHeader()->sizeHint();
        QVERIFY(longer.width() > first.width());
        QCOMPARE(longer, plainHint());
        // the longer title hidden, then shown again
        grid.horizontalHeader()->hideSection(1);
        QVERIFY(grid.horizontalHeader()->sizeHint().width() < longer.width());
        grid.horizontalHeader()->showSection(1);
        QCOMPARE(grid.horizontalHeader()->sizeHint(), longer);

        QFont large = grid.font();
        large.setPointSize(large.pointSize() * 3);
        grid.setFonts(grid.font(), large);
        QVERIFY(grid.horizontalHeader()->sizeHint().height() > longer.height());
        QCOMPARE(grid.horizontalHeader()->sizeHint(), plainHint());
    }

    // Rows replaced in the same columns and ordering (a detail following its master) change in
    // place, as many or not: the grid keeps the widths the user gave and shows the new rows; a new
    // ordering resets it.
    void rowsReplacedChangeInPlace_data()
    {
        QTest::addColumn<bool>("editable");
        QTest::newRow("read-only grid") << false;
        QTest::newRow("editable grid, browsing") << true;
    }

    void rowsReplacedChangeInPlace()
    {
        QFETCH(bool, editable);
        const db::Value fidenza =
            a->scalar("SELECT CODICE FROM COMUNI WHERE DESCRIZIONE = 'FIDENZA'");
        for (const auto &[code, name, comune] :
             {std::tuple{3, "BIANCHI", fidenza}, std::tuple{4, "NERI", db::Value(qint64(parma))}})
            a->exec("INSERT INTO CLIENTI (CODICE, ATTIVO, NOMINATIVO, C_COMUNE) VALUES (:K, 'S', "
                    ":N, :C)",
                    {{"K", code}, {"N", QString::fromLatin1(name)}, {"C", comune}});
        auto master = comuni(); // FIDENZA, MODENA, PARMA
        auto d = clienti();
        d->setMasterLink(master.get(), {{"C_COMUNE", "CODICE"}});
        master->open();
        d->open();
        controls::DbGrid grid(d.get());
        grid.setColumns({{"NOMINATIVO", 120}, {"CODICE", 60}});
        grid.setEditable(editable);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QAbstractItemModel *model = grid.model();
        QAbstractItemModelTester tester(model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("BIANCHI"));
        grid.setColumnWidth(0, 150); // widened by the user
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(model, &QAbstractItemModel::dataChanged);
        QSignalSpy added(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy taken(model, &QAbstractItemModel::rowsRemoved);

        QVERIFY(master->next()); // MODENA: VERDI alone
        QCOMPARE(changes.size(), 1);
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("VERDI"));

        QVERIFY(master->next()); // PARMA: NERI and ROSSI
        QCOMPARE(added.size(), 1);
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("NERI"));
        QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("ROSSI"));
        QVERIFY(d->next());
        QCOMPARE(grid.currentIndex().row(), 1);

        // the grid's row taken away moves neither the dataset nor the master
        QVERIFY(master->prior());
        QCOMPARE(taken.size(), 1);
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(d->value("NOMINATIVO").toString(), QStringLiteral("VERDI"));
        QCOMPARE(master->value("DESCRIZIONE").toString(), QStringLiteral("MODENA"));
        QCOMPARE(grid.currentIndex().row(), 0);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(grid.columnWidth(0), 150);

        // ordered otherwise, the rows reset the views: the ordering column is shown
        QVERIFY(master->next());
        d->toggleOrdering("CODICE");
        QCOMPARE(resets.size(), 1);
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("ROSSI"));
        if (!editable)
            return;
        // a row being inserted is shown, and the rows read again with it reset the views
        d->insert();
        QCOMPARE(model->rowCount(), 3);
        d->setValue("CODICE", 5);
        d->setValue("ATTIVO", "S");
        d->setValue("NOMINATIVO", "GIALLI");
        QVERIFY(d->post());
        QCOMPARE(d->state(), dataset::State::Browse);
        QCOMPARE(model->rowCount(), 3);
        QVERIFY(master->prior()); // MODENA again, browsing: in place
        const qsizetype resetsBefore = resets.size();
        QCOMPARE(model->rowCount(), 1);
        QVERIFY(master->next());
        QCOMPARE(resets.size(), resetsBefore);
        QCOMPARE(model->rowCount(), 3);
    }

    // A list closed under an editable grid: the grid hears of it while the rows it knows are
    // there, and of their going before they go.
    void anEditableGridHearsOfItsListClosingInOrder()
    {
        auto d = comuni();
        d->open();
        controls::DbGrid grid(d.get());
        grid.setColumns({{"DESCRIZIONE", 120}});
        grid.setEditable(true);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QAbstractItemModel *model = grid.model();
        QAbstractItemModelTester tester(model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(model->rowCount() > 0);
        bool told = false, sameRows = false;
        connect(d.get(), &dataset::Dataset::stateChanged, &grid, [&] {
            sameRows = model->rowCount() == grid.verticalHeader()->count();
        });
        connect(model, &QAbstractItemModel::modelAboutToBeReset, &grid,
                [&] { told = d->fetchedRows() > 0; });
        d->close();
        QVERIFY(sameRows);
        QVERIFY(told);
        QCOMPARE(model->rowCount(), 0);
    }

    void gridModelStaysConsistent()
    {
        auto d = comuni();
        dataset::DatasetModel model(d.get());
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (const char *name : {"A1", "A2", "A3", "A4", "A5", "A6"})
            a->addMunicipality(name, "XX", "");
        d->setFetchBatch(2);
        d->open(); // the tester itself fetches more as it checks
        QCOMPARE(model.rowCount(), d->fetchedRows());
        while (model.canFetchMore(QModelIndex()))
            model.fetchMore(QModelIndex());
        QCOMPARE(model.rowCount(), 9);
        d->insert();
        d->setValue("DESCRIZIONE", "BOLOGNA");
        QVERIFY(d->post());
        QCOMPARE(model.rowCount(), 10);
        messages->setFallbackAnswer(true);
        d->deleteRow();
        QVERIFY(d->post());
        QCOMPARE(model.rowCount(), 9);
        d->toggleOrdering("DESCRIZIONE"); // it stays on A1, now the last row
        while (d->canFetchBackward())
            d->fetchBackward(2);
        QCOMPARE(model.rowCount(), 9);
        QCOMPARE(model.index(0, model.modelColumn("DESCRIZIONE")).data().toString(),
                 QStringLiteral("PARMA"));
        QCOMPARE(model.index(8, model.modelColumn("DESCRIZIONE")).data().toString(),
                 QStringLiteral("A1"));
        QCOMPARE(d->currentRow(), 8);
        d->close();
        QCOMPARE(model.rowCount(), 0);
    }

    // A jump holds a screen of rows; the grid reads on above and below as it is scrolled, and
    // its model stays consistent throughout.
    void gridReadsAroundJumps()
    {
        // C00000 to C04999 come first, followed by FIDENZA, MODENA and PARMA: 5003 rows.
        a->execBlock("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 5000) DO BEGIN "
                     "INSERT INTO COMUNI (CODICE, DESCRIZIONE) VALUES (GEN_ID(GEN_COMUNI, 1), "
                     "'C' || LPAD(:I, 5, '0')); I = I + 1; END END");
        auto d = comuni();
        d->setFetchBatch(50);
        controls::DbGrid grid(d.get());
        grid.setColumns({{"DESCRIZIONE", 200}});
        QAbstractItemModelTester tester(grid.datasetModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        grid.resize(300, 20 * controls::DbGrid::RowHeight);
        grid.show();
        d->open();
        auto shown = [&](int row) { return grid.datasetModel()->index(row, 0).data().toString(); };
        auto current = [&] { return shown(grid.currentIndex().row()); };

        QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(current(), QStringLiteral("PARMA"));
        // A jump to the end must not have read the 5003 rows in between.
        QVERIFY2(grid.datasetModel()->rowCount() <= 250,
                 qPrintable(QString::number(grid.datasetModel()->rowCount())));
        for (int i = 0; i < 60; ++i)
            QTest::keyClick(&grid, Qt::Key_Up);
        // Two presses reach FIDENZA, the third C04999, and the other 57 end on 4999 - 57 = 4942.
        QCOMPARE(current(), QStringLiteral("C04942")); // 3 names, then 57 codes back
        QCOMPARE(d->value("DESCRIZIONE").toString(), current());
        QTest::keyClick(&grid, Qt::Key_PageUp);
        QVERIFY(current() < QStringLiteral("C04942"));

        QVERIFY(d->locateIncremental("C04000"));
        QCOMPARE(current(), QStringLiteral("C04000"));
        // The row found is at the top of the view and is row 0 of the model, so nothing before it
        // has been read yet.
        QCOMPARE(grid.rowAt(0), 0);
        // One step up from the top makes the grid read the rows before. They are put in front, so
        // the row numbers of what is on screen grow, while the view and the current row stay on
        // the same data.
        grid.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        QVERIFY(grid.rowAt(0) > 0); // rows read above, the view where it was, then one up
        QCOMPARE(shown(grid.rowAt(0)), QStringLiteral("C03999"));
        QCOMPARE(current(), QStringLiteral("C04000"));
        // The strict comparison also catches a row read twice where two reads meet.
        for (int r = 1; r < grid.datasetModel()->rowCount(); ++r)
            QVERIFY(shown(r - 1) < shown(r));

        QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(current(), QStringLiteral("C00000"));
        QVERIFY(d->onFirstRow());
    }

    // A jump near the end of the list (a search, a re-sort) shows the rows before the current one
    // above it: the view is full, never a few rows and blank lines as if the list were short.
    void aJumpNearTheEndFillsTheViewWithTheRowsBefore()
    {
        tenThousandMunicipalities();
        auto d = comuni();
        d->setFetchBatch(50);
        controls::DbGrid grid(d.get());
        grid.setColumns({{"DESCRIZIONE", 200}});
        grid.resize(300, 20 * controls::DbGrid::RowHeight);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        d->open();
        auto shown = [&](int row) { return grid.datasetModel()->index(row, 0).data().toString(); };
        // The number of whole rows that fit in the view, the measure of "full" in the checks
        // below.
        const int rows = grid.viewport()->height() / grid.rowHeight(0);

        QVERIFY(d->locateIncremental("MO")); // MODENA, then only PARMA
        int current = grid.currentIndex().row();
        QCOMPARE(shown(current), QStringLiteral("MODENA"));
        // Rows before the one found are there without any scrolling, and they join up across the
        // end of the codes.
        QCOMPARE(shown(current - 1), QStringLiteral("FIDENZA"));
        QCOMPARE(shown(current - 2), QStringLiteral("C09999"));
        QVERIFY2(grid.datasetModel()->rowCount() >= rows,
                 qPrintable(QString::number(grid.datasetModel()->rowCount())));
        const QRect last =
            grid.visualRect(grid.datasetModel()->index(grid.datasetModel()->rowCount() - 1, 0));
        // The gap below the last row must be smaller than one row.
        QVERIFY2(grid.viewport()->height() - last.bottom() < grid.rowHeight(0),
                 "no blank line below the last row");

        // the fourth row, then the ordering turned: it is the fourth from the end
        QVERIFY(d->first());
        // Rows count from 0, so this is C00003.
        QVERIFY(d->moveTo(3));
        d->toggleOrdering("DESCRIZIONE");
        QVERIFY(d->orderingDescending());
        current = grid.currentIndex().row();
        // Turning the order keeps the same record current; its neighbour above is now the next
        // higher code.
        QCOMPARE(shown(current), QStringLiteral("C00003"));
        QCOMPARE(shown(current - 1), QStringLiteral("C00004"));
        QVERIFY2(grid.datasetModel()->rowCount() >= rows,
                 qPrintable(QString::number(grid.datasetModel()->rowCount())));
        // Three rows follow C00003, which with it fill 4 places, so the other rows - 4 must stand
        // above it. In a view of 18 rows that makes 14.
        QVERIFY(grid.rowAt(0) <= current - (rows - 4));
    }

    // The scroll bar stands for the whole list: where the rows in view are, and dragging it
    // moves to about that place, all without counting rows.
    void positionBarStandsForTheWholeList()
    {
        a->execBlock("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 5000) DO BEGIN "
                     "INSERT INTO COMUNI (CODICE, DESCRIZIONE) VALUES (GEN_ID(GEN_COMUNI, 1), "
                     "'C' || LPAD(:I, 5, '0')); I = I + 1; END END");
        a->exec("UPDATE COMUNI SET DESCRIZIONE = 'C00000' || DESCRIZIONE WHERE DESCRIZIONE NOT "
                "STARTING WITH 'C'");
        auto d = comuni();
        d->setFetchBatch(50);
        controls::DbGrid grid(d.get());
        grid.setColumns({{"DESCRIZIONE", 200}});
        grid.resize(300, 20 * controls::DbGrid::RowHeight);
        grid.show();
        d->open();
        QScrollBar *bar = grid.positionBar();
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->value(), 0);
        // it is the bar the user reaches beside the rows, left to right or right to left
        auto under = [&] {
            QCoreApplication::processEvents();
            return grid.childAt(grid.mapFromGlobal(bar->mapToGlobal(bar->rect().center())));
        };
        QCOMPARE(under(), bar);
        grid.setLayoutDirection(Qt::RightToLeft);
        QCOMPARE(under(), bar);
        QVERIFY(bar->mapTo(&grid, QPoint(0, 0)).x() < grid.viewport()->geometry().left());
        grid.setLayoutDirection(Qt::LeftToRight);
        QCOMPARE(under(), bar);

        QVERIFY(d->locateIncremental("C02500"));
        QVERIFY2(qAbs(bar->value() - 500) <= 10, qPrintable(QString::number(bar->value())));
        QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(bar->value(), controls::DbGrid::PositionSteps);

        bar->setSliderDown(true);
        bar->setSliderPosition(250);
        bar->setSliderDown(false); // let go: about a quarter of the list
        const QString reached = d->value("DESCRIZIONE").toString();
        QVERIFY2(reached >= "C01200" && reached <= "C01300", qPrintable(reached));
        QCOMPARE(messages->shown().size(), 0);
        QVERIFY2(qAbs(bar->value() - 250) <= 10, qPrintable(QString::number(bar->value())));

        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        QCOMPARE(d->value("DESCRIZIONE").toString(), QStringLiteral("C00000"));
        QCOMPARE(bar->value(), 0);
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd); // a page of rows, as PageDown
        QVERIFY(grid.rowAt(0) > 10);
    }

    void gridFollowsAndOrders()
    {
        auto d = comuni();
        d->open();
        controls::DbGrid grid(d.get());
        grid.setColumns({{"DESCRIZIONE", 0}, {"SIGLAPROVINCIA", 60}});
        grid.setStretchColumn("DESCRIZIONE");
        grid.resize(400, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QCOMPARE(grid.rowHeight(0), 17);
        QCOMPARE(grid.columnWidth(1), 60);
        QCOMPARE(grid.horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
        // The title of the ordering column has a background of its own; the other titles supply
        // none and keep the normal look.
        QCOMPARE(
            grid.model()->headerData(0, Qt::Horizontal, Qt::BackgroundRole).value<QBrush>().color(),
            QColor(0, 255, 255));
        QVERIFY(!grid.model()->headerData(1, Qt::Horizontal, Qt::BackgroundRole).isValid());

        // a click on a row moves the dataset
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                          grid.visualRect(grid.model()->index(2, 0)).center());
        QCOMPARE(d->value("DESCRIZIONE").toString(), QStringLiteral("PARMA"));
        // not while a row is edited
        d->edit();
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                          grid.visualRect(grid.model()->index(0, 0)).center());
        // The click is refused by the dataset, so the grid has to put its own current cell back;
        // otherwise it would mark a row other than the one being edited.
        QCOMPARE(d->currentRow(), 2);
        QCOMPARE(grid.currentIndex().row(), 2);
        d->cancel();

        // a title click switches the ordering
        const QPoint title(grid.horizontalHeader()->sectionViewportPosition(1) + 5, 5);
        QTest::mouseClick(grid.horizontalHeader()->viewport(), Qt::LeftButton, {}, title);
        // The first click on another title orders by that column, and a second click on the same
        // title reverses it.
        QCOMPARE(d->orderingColumn(), QStringLiteral("SIGLAPROVINCIA"));
        QTest::mouseClick(grid.horizontalHeader()->viewport(), Qt::LeftButton, {}, title);
        QVERIFY(d->orderingDescending());
        QCOMPARE(
            grid.model()->headerData(1, Qt::Horizontal, Qt::BackgroundRole).value<QBrush>().color(),
            QColor(0, 255, 255));
        QCOMPARE(d->value("DESCRIZIONE").toString(), QStringLiteral("PARMA")); // same row kept
        // The record has a new row number after the re-sort, and the grid's current row must
        // follow it.
        QCOMPARE(grid.currentIndex().row(), d->currentRow());
    }

    void gridCellsKeepTheirTextsInside()
    {
        // A plain item model is enough here: the delegate takes its text and alignment from the
        // index it is given.
        QStandardItemModel model(1, 2);
        model.setData(model.index(0, 0), QStringLiteral("DESCRIZIONE MOLTO LUNGA DI UN ARTICOLO"));
        model.setData(model.index(0, 1), QStringLiteral("1.234,50"));
        model.setData(model.index(0, 1), int(Qt::AlignRight | Qt::AlignVCenter),
                      Qt::TextAlignmentRole);
        controls::GridCellDelegate delegate;
        const QFont font = QApplication::font();
        const int margin = controls::GridCellDelegate::TextMargin;

        // cut to the cell, margins kept; the same text in a wider cell is not the cut one again
        const QRect narrow = ink(paintedCell(delegate, model.index(0, 0), 60, font));
        // An invalid rectangle would mean that nothing was painted, and the margin checks would
        // then say nothing.
        QVERIFY(narrow.isValid());
        QVERIFY2(narrow.left() >= margin && narrow.right() < 60 - margin,
                 qPrintable(QStringLiteral("%1..%2").arg(narrow.left()).arg(narrow.right())));
        const QRect wide = ink(paintedCell(delegate, model.index(0, 0), 600, font));
        // The delegate has just laid out this text for 60 pixels; if that result were used again,
        // the wide cell would show the cut text.
        QVERIFY(wide.width() > 3 * narrow.width());
        QVERIFY(wide.right() < 600 - margin);

        // amounts end at the right margin
        const QRect amount = ink(paintedCell(delegate, model.index(0, 1), 120, font));
        // The last digit may stop a little short of its own advance width, hence the 3 pixels of
        // tolerance.
        QVERIFY2(amount.right() >= 120 - margin - 3 && amount.right() < 120 - margin,
                 qPrintable(QString::number(amount.right())));

        // a larger font lays the texts out again
        QFont large = font;
        large.setPointSizeF(font.pointSizeF() * 1.5);
        // Same cell, same text and same width as before: only the font differs, so taller ink
        // means a new layout.
        QVERIFY(ink(paintedCell(delegate, model.index(0, 1), 120, large)).height() >
                amount.height());

        // the selected row in the selection colour
        const QImage selected = paintedCell(delegate, model.index(0, 1), 120, font, true);
        // A pixel near the top left corner, away from the right-aligned amount, so it shows the
        // background of the cell.
        QCOMPARE(QColor(selected.pixel(1, 1)),
                 QApplication::palette().color(QPalette::Active, QPalette::Highlight));
    }

    void editingGridShowsAndWritesTheRow()
    {
        auto d = comuni();
        d->open();
        controls::DbGrid grid(d.get());
        grid.setColumns({{"DESCRIZIONE", 200}, {"SIGLAPROVINCIA", 60}});
        grid.setEditable(true);
        QAbstractItemModelTester tester(grid.model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        grid.resize(400, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QSignalSpy enters(&grid, &controls::DbGrid::enterPressed);
        QSignalSpy typed(&grid, &controls::DbGrid::cellTyped);
        auto cell = [&](int row, int column) {
            return grid.model()->index(row, column).data().toString();
        };
        auto type = [](const QString &text) {
            for (const QChar c : text) {
                QTest::keyPress(QApplication::focusWidget(), c.toLatin1());
                QTest::keyRelease(QApplication::focusWidget(), c.toLatin1());
            }
        };

        // the row being inserted shows where it will be stored, before the current one
        QVERIFY(d->moveTo(1));
        QCOMPARE(cell(1, 0), QStringLiteral("MODENA"));
        d->insert();
        QCOMPARE(grid.model()->rowCount(), 4);
        QCOMPARE(grid.datasetModel()->pendingRow(), 1);
        QCOMPARE(grid.currentIndex().row(), 1);
        QVERIFY(cell(1, 0).isEmpty());
        QCOMPARE(cell(2, 0), QStringLiteral("MODENA"));
        // given up, it goes
        d->cancel();
        QCOMPARE(grid.model()->rowCount(), 3);
        QCOMPARE(cell(1, 0), QStringLiteral("MODENA"));

        // typed into its cell and confirmed with Enter: in the row, capitals as the column wants
        d->insert();
        grid.setFocus();
        grid.setCurrentIndex(grid.model()->index(1, 0));
        type("reggio");
        QCOMPARE(typed.last().at(0).toString(), QStringLiteral("DESCRIZIONE"));
        QCOMPARE(typed.last().at(1).toString(), QStringLiteral("reggio"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(enters.count(), 1);
        QCOMPARE(enters.last().at(0).toString(), QStringLiteral("DESCRIZIONE"));
        QCOMPARE(QApplication::focusWidget(), &grid);
        QCOMPARE(d->value("DESCRIZIONE").toString(), QStringLiteral("REGGIO"));
        QCOMPARE(cell(1, 0), QStringLiteral("REGGIO"));
        // a text still open in its cell is written when the row is posted
        grid.setCurrentIndex(grid.model()->index(1, 1));
        type("re");
        QVERIFY(d->post());
        QCOMPARE(grid.model()->rowCount(), 4);
        QCOMPARE(grid.datasetModel()->pendingRow(), -1);
        QCOMPARE(
            a->scalar("SELECT SIGLAPROVINCIA FROM COMUNI WHERE DESCRIZIONE = 'REGGIO'").toString(),
            QStringLiteral("RE"));
        QCOMPARE(cell(1, 0), QStringLiteral("REGGIO"));

        // typing in a stored row edits it; leaving the row posts it
        grid.setFocus();
        grid.setCurrentIndex(grid.model()->index(0, 1));
        QCOMPARE(d->currentRow(), 0);
        type("xx");
        QCOMPARE(d->state(), State::Edit);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(d->state(), State::Browse);
        QCOMPARE(d->currentRow(), 1);
        QCOMPARE(
            a->scalar("SELECT SIGLAPROVINCIA FROM COMUNI WHERE DESCRIZIONE = 'FIDENZA'").toString(),
            QStringLiteral("XX"));
    }

    void editingGridKeepsTheNewRowWhileRowsArrive()
    {
        a->execBlock("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 1000) DO BEGIN "
                     "INSERT INTO COMUNI (CODICE, DESCRIZIONE) VALUES (GEN_ID(GEN_COMUNI, 1), "
                     "'C' || LPAD(:I, 3, '0')); I = I + 1; END END");
        auto d = comuni();
        d->setFetchBatch(20);
        d->open();
        controls::DbGrid grid(d.get());
        grid.setColumns({{"DESCRIZIONE", 200}});
        grid.setEditable(true);
        grid.resize(300, 120);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        auto *model = grid.datasetModel();
        auto text = [&](int row) { return grid.model()->index(row, 0).data().toString(); };

        // rows read after the window while a row is inserted come below it (the tester reads
        // on as a view would)
        QVERIFY(d->locate("DESCRIZIONE", "C500"));
        QVERIFY(d->moveTo(5));
        const QString fifth = text(5);
        d->insert();
        // Taken before the tester is created, since the tester may itself read more rows.
        const int held = d->fetchedRows();
        QAbstractItemModelTester tester(grid.model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        d->fetchMore(20);
        QVERIFY(d->fetchedRows() > held);
        QCOMPARE(model->pendingRow(), 5);
        // The rows held by the dataset and the one being inserted.
        QCOMPARE(grid.model()->rowCount(), d->fetchedRows() + 1);
        // The row that was at 5 is still right below the new one: rows added at the end must not
        // disturb either.
        QCOMPARE(text(6), fifth);
        d->cancel();
        QCOMPARE(text(5), fifth);

        // rows read before the window push the inserted row down with the place it will take
        QVERIFY(d->canFetchBackward());
        QVERIFY(d->moveTo(0));
        const QString first = text(0);
        d->insert();
        QCOMPARE(model->pendingRow(), 0);
        const int came = d->fetchBackward(20);
        QVERIFY(came > 0);
        // Every row number grows by the rows put in front, so the new row moves from 0 to the
        // number that came, which may be fewer than the 20 asked for.
        QCOMPARE(model->pendingRow(), came);
        QCOMPARE(text(came + 1), first);
        d->setValue("DESCRIZIONE", "C479X");
        QVERIFY(d->post());
        QCOMPARE(model->pendingRow(), -1);
        // After the post the row stands where it was shown while being entered, with the same
        // neighbour below.
        QCOMPARE(text(came), QStringLiteral("C479X"));
        QCOMPARE(text(came + 1), first);

        // closed in the middle of an insert: an empty grid, no row left over
        d->insert();
        d->close();
        QCOMPARE(grid.model()->rowCount(), 0);
        // Closing in mid-insert must also clear the mark of the new row, or the grid would still
        // count a row over a closed dataset.
        QCOMPARE(model->pendingRow(), -1);
    }

    void editingGridRefusesAnUnreadableNumber()
    {
        auto d = clienti();
        d->open();
        controls::DbGrid grid(d.get());
        grid.setColumns({{"NOMINATIVO", 200}, {"SALDO", 80}});
        grid.setEditable(true);
        grid.resize(400, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.setFocus();
        grid.setCurrentIndex(grid.model()->index(0, 1));
        // The first letter opens the editor, so the rest is sent to whatever has the focus by
        // then.
        QTest::keyClicks(&grid, "a");
        QTest::keyClicks(QApplication::focusWidget(), "bc");
        QCOMPARE(d->state(), State::Edit);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // A value the column cannot hold stops the post. The row stays in editing, and a single
        // message quotes the text typed.
        QVERIFY(!d->post());
        QCOMPARE(messages->texts().size(), 1);
        QVERIFY(messages->texts().first().contains(QStringLiteral("\"abc\"")));
        QCOMPARE(d->state(), State::Edit);
        // mended, it goes in; the point typed is the decimal comma
        grid.setCurrentIndex(grid.model()->index(0, 1));
        QTest::keyClicks(&grid, "1");
        QTest::keyClicks(QApplication::focusWidget(), "2.5");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(d->post());
        // 12.5 read as 12,5 gives 125000 units of a ten-thousandth. Taken as the separator of
        // thousands, the point would have made it 125.
        QCOMPARE(a->scalar("SELECT SALDO FROM CLIENTI WHERE CODICE = 1").toMoney(),
                 db::Money::fromUnits(125000));
    }

    void gridOverManyRowsFetchesOnlyWhatItShows()
    {
        a->execBlock("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 20000) DO BEGIN "
                     "INSERT INTO COMUNI (CODICE, DESCRIZIONE) VALUES (GEN_ID(GEN_COMUNI, 1), "
                     "'C' || :I); I = I + 1; END END");
        auto d = comuni();
        d->setFetchBatch(60);
        d->open();
        controls::DbGrid grid(d.get());
        grid.resize(500, 600);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // A view 600 pixels high shows some 35 rows of 17 pixels; a few batches of 60 are
        // accepted, the whole list is not.
        QVERIFY2(d->fetchedRows() <= 400, qPrintable(QString::number(d->fetchedRows())));
        // The 20000 added and the three of the fixture: the count covers the whole list although
        // few of its rows are held.
        QCOMPARE(d->countRows(), qint64(20003));
    }

    void gridLayoutFile()
    {
        auto d = clienti();
        d->open();
        controls::DbGrid grid(d.get());
        const QVector<dataset::DatasetModel::GridColumn> designed{{"NOMINATIVO", 200},
                                                                  {"TELEFONO1", 90}};
        grid.setColumns(designed);
        const QString path = a->folder() + "/Clienti.grd";

        QVERIFY(!grid.loadColumns(path)); // missing: the designed list stays
        QCOMPARE(grid.columns().size(), 2);

        // Changed on the grid as a user would by dragging, so the file must take the present
        // width, not the designed 90.
        grid.setColumnWidth(1, 120);
        QVERIFY(grid.saveColumns(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // One line per column, in the order shown; reading the file back restores both the order
        // and the widths.
        QCOMPARE(file.readAll(), QByteArray("NOMINATIVO=WIDTH=200\nTELEFONO1=WIDTH=120\n"));
        file.close();

        controls::DbGrid other(d.get());
        // Starts with a different column, to show that loading replaces the list rather than
        // adding to it.
        other.setColumns({{"CODICE", 50}});
        QVERIFY(other.loadColumns(path));
        QCOMPARE(other.columns().size(), 2);
        QCOMPARE(other.columns()[0].name, QStringLiteral("NOMINATIVO"));
        QCOMPARE(other.columnWidth(1), 120);

        const QList<QByteArray> unusable{"NOMINATIVO=LARGHEZZA=abc\n", "\xff\xfe\x00garbage",
                                         "NON_ESISTE=WIDTH=10\n", ""};
        for (const QByteArray &content : unusable) {
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(content);
            file.close();
            // A new grid for each content, so that one bad file cannot affect the result of the
            // next.
            controls::DbGrid kept(d.get());
            kept.setColumns(designed);
            // A file is refused as a whole: loadColumns() returns false and the designed columns
            // remain.
            QVERIFY2(!kept.loadColumns(path), content.constData());
            QCOMPARE(kept.columns()[0].name, QStringLiteral("NOMINATIVO"));
            QCOMPARE(kept.columns().size(), 2);
        }
        // The missing folders are not created; the failure is reported by the return value.
        QVERIFY(!controls::writeGridLayout(a->folder() + "/no/such/folder/x.grd", designed));
    }

    void functionKeys()
    {
        auto d = comuni();
        d->open();
        QWidget window;
        auto *edit = new controls::DbEdit(d.get(), "DESCRIZIONE", &window);
        // With false as third argument no search action is made and its pointer stays null.
        controls::KeyActions keys(&window, d.get(), false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        edit->setFocus();
        QCOMPARE(keys.edit->text(), QStringLiteral("Edita"));
        QCOMPARE(keys.post->toolTip(), QStringLiteral("Salva le modifiche"));
        QVERIFY(!keys.search);

        QTest::keyClick(edit, Qt::Key_F2);
        QCOMPARE(d->state(), State::Edit);
        QTest::keyClick(edit, Qt::Key_F6);
        QCOMPARE(d->state(), State::Browse);
        QTest::keyClick(edit, Qt::Key_F3);
        QCOMPARE(d->state(), State::Insert);
        // Typed in small letters and stored as CARPI, which is the name the query below counts.
        QTest::keyClicks(edit, "carpi");
        QTest::keyClick(edit, Qt::Key_F5);
        QCOMPARE(d->state(), State::Browse);
        QCOMPARE(a->scalar("SELECT COUNT(*) FROM COMUNI WHERE DESCRIZIONE = 'CARPI'").toInt(),
                 qint64(1));
        QTest::keyClick(edit, Qt::Key_F4);
        QCOMPARE(d->state(), State::DeletePending);
        // Cancelling takes the row out of its pending delete before the last two keys are tried.
        QTest::keyClick(edit, Qt::Key_F6);
        QTest::keyClick(edit, Qt::Key_F8); // no search in this window
        QTest::keyClick(edit, Qt::Key_F7);
        QCOMPARE(d->state(), State::Browse);

        QWidget lines;
        auto linesData = clienti();
        linesData->open();
        // With Shift added to its keys, a second dataset can have the same commands without its F2
        // clashing with that of the first.
        controls::KeyActions shifted(&lines, linesData.get(), true, Qt::ShiftModifier);
        QCOMPARE(shifted.edit->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F2));
        QCOMPARE(shifted.search->toolTip(), QStringLiteral("Ricerca nell'archivio"));
    }

    void recordBarFollowsTheState()
    {
        auto d = comuni();
        d->open();
        controls::RecordBar bar(d.get(), controls::RecordBar::Navigation |
                                             controls::RecordBar::Update |
                                             controls::RecordBar::Search);
        QVERIFY(bar.edit->isEnabled());
        QVERIFY(!bar.post->isEnabled());
        QVERIFY(!bar.first->isEnabled()); // already on the first row
        // An action whose group was not asked for does not exist at all, so its pointer has to be
        // tested before use.
        QVERIFY(!bar.refresh);
        bar.edit->trigger();
        QCOMPARE(d->state(), State::Edit);
        QVERIFY(!bar.edit->isEnabled());
        // The commands that move to another row are off while this one is being edited.
        QVERIFY(!bar.next->isEnabled());
        QVERIFY(bar.post->isEnabled());
        // Back to browsing first, so that the bar can move to the last row again.
        bar.cancel->trigger();
        bar.count->trigger();
        QCOMPARE(messages->texts(), QStringList{"Numero di record: 3"});
        bar.last->trigger();
        QCOMPARE(d->value("DESCRIZIONE").toString(), QStringLiteral("PARMA"));
    }

    void incrementalSearchBox()
    {
        auto d = comuni();
        // The captions given here are the words the box puts after "Cerca per".
        d->setLabels({}, {{"DESCRIZIONE", "Comune"}, {"SIGLAPROVINCIA", "Provincia"}});
        d->open();
        controls::IncrementalSearchBox box(d.get());
        box.show();
        QTest::keyClicks(&box, "mo");
        QCOMPARE(box.text(), QStringLiteral("MO"));
        QCOMPARE(d->value("DESCRIZIONE").toString(), QStringLiteral("MODENA"));
        // No name begins with MOX, and the dataset stays on the last match.
        QTest::keyClicks(&box, "x"); // no match: stays
        QCOMPARE(d->value("DESCRIZIONE").toString(), QStringLiteral("MODENA"));
        // it says what it searches, and follows the ordering
        QCOMPARE(box.placeholderText(), QStringLiteral("Cerca per Comune"));
        // Another ordering column means another column to search, so the hint changes with it.
        d->toggleOrdering("SIGLAPROVINCIA");
        QCOMPARE(box.placeholderText(), QStringLiteral("Cerca per Provincia"));
        d->toggleOrdering("DESCRIZIONE");
        QCOMPARE(box.placeholderText(), QStringLiteral("Cerca per Comune"));
    }

private:
    struct DbEditHolder {
        QWidget widget;
    };
};

// Widgets need a QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(TestControls)
#include "test_controls.moc"
