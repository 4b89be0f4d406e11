/*
 * Binds a one-line text box to a dataset column through a FieldLink, which calls back to show
 * values and to switch editing on or off. Each user edit passes the column validator first, then
 * userEdited either writes the parsed value through the link or records an input error on the
 * dataset. Leaving the field redraws it from the dataset, unless its text cannot be read. While
 * the dataset is in its Search state, texts are criteria and go through unparsed.
 */
#include "DbEdit.h"

#include "BrowseHint.h"
#include "Dataset.h"
#include "DatasetModel.h"
#include "FieldLink.h"
#include "MessageService.h"
#include "NumberText.h"

#include <QKeyEvent>
#include <QValidator>

#include <QFocusEvent>

namespace controls
{

namespace
{

// Lets through, as they are typed, only texts that can still become what the column holds.
class ColumnValidator : public QValidator
{
public:
    ColumnValidator(dataset::Dataset *dataset, const QString &column, QObject *parent)
        : QValidator(parent), m_dataset(dataset), m_column(column)
    {
    }

    // Intermediate is never returned, even for an unfinished number: QLineEdit holds back
    // editingFinished on text that is not Acceptable, and the redraw on leaving hangs on that
    // signal.
    State validate(QString &input, int &) const override
    {
        const int index = m_dataset->columnIndex(m_column);
        if (index < 0 || m_dataset->state() == dataset::State::Search)
            return Acceptable; // criteria are read when the search runs
        const dataset::Column &c = m_dataset->column(index);
        const dataset::NumberKind kind = dataset::numberKind(c);
        if (kind != dataset::NumberKind::NotANumber) {
            // The input is rewritten in place, so the box takes the converted text, not the one
            // typed.
            if (kind != dataset::NumberKind::Whole)
                input = dataset::withDecimalComma(input);
            return dataset::isNumberInProgress(kind, input) ? Acceptable : Invalid;
        }
        // the limit counts what the archive stores: bytes of UTF-8
        if (c.isText() && c.maxBytes > 0 && input.toUtf8().size() > c.maxBytes)
            return Invalid;
        return Acceptable;
    }

private:
    dataset::Dataset *m_dataset;
    QString m_column;
};

} // namespace

DbEdit::DbEdit(dataset::Dataset *dataset, const QString &column, QWidget *parent)
    : QLineEdit(parent)
{
    setObjectName(column);
    m_link = new FieldLink(
        this, dataset, column, [this](const db::Value &v) { show(v.toVariant()); },
        [this](bool editable) { applyEditable(editable); });
    setValidator(new ColumnValidator(dataset, column, this));
    connect(this, &QLineEdit::textEdited, this, &DbEdit::userEdited);
    connect(this, &QLineEdit::editingFinished, m_link, [this] {
        // a field left with an unreadable text keeps it, so the user sees what to mend
        const dataset::Dataset *d = m_link->dataset();
        QVariant value;
        // Here parse is only a test and its value is dropped, since userEdited has already written
        // it.
        if (!d || d->state() == dataset::State::Search || parse(text(), &value))
            m_link->refresh();
    });
}

// Runs at each show until the column is known, then once only. With maxBytes 10, ten plain letters
// fit, but the validator stops at five "è", which take two bytes each.
void DbEdit::adaptToColumn()
{
    // the column's description is known once the dataset is open
    const dataset::Column *c = m_link ? m_link->columnInfo() : nullptr;
    if (!c || m_adapted)
        return;
    m_adapted = true;
    if (c->isNumeric())
        setMaxLength(32);
    else if (c->isText() && c->maxBytes > 0)
        setMaxLength(c->maxBytes); // at most one character a byte; the validator counts bytes
}

void DbEdit::show(const QVariant &value)
{
    adaptToColumn();
    // The link is tested because m_link is still null if FieldLink calls back from within its own
    // constructor.
    const dataset::Column *c = m_link ? m_link->columnInfo() : nullptr;
    QString text = c && c->isNumeric() && !m_listFormat
                       ? dataset::numberEditText(db::Value::fromVariant(value))
                       : dataset::DatasetModel::displayText(value, c && c->unitPrice);
    // "37,50" becomes "37,5" and "45,00" becomes "45". Without a comma nothing is cut, or "100"
    // would shrink to "1".
    if (m_shortAmounts && text.contains(QLatin1Char(','))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char(',')))
            text.chop(1);
    }
    // An equal text is left alone: setText would move the cursor to the end and clear the undo
    // history.
    if (text != this->text())
        setText(text);
}

void DbEdit::setAlwaysReadOnly(bool on)
{
    m_alwaysReadOnly = on;
    m_link->setColourExempt(on);
    setReadOnly(on || !m_link->isEditable());
    setFocusPolicy(on ? Qt::NoFocus : Qt::StrongFocus);
}

void DbEdit::setCriterionAllowed(bool on)
{
    m_criterionAllowed = on;
    // Reads m_alwaysReadOnly as it stands now, so setAlwaysReadOnly must come before this call.
    m_link->setColourOnlyInSearch(on && m_alwaysReadOnly);
}

void DbEdit::applyEditable(bool editable)
{
    const dataset::Dataset *d = m_link ? m_link->dataset() : nullptr;
    const bool criterion =
        m_alwaysReadOnly && m_criterionAllowed && d && d->state() == dataset::State::Search;
    // A criterion lifts only the field's own lock; when the link says not editable, the box stays
    // read-only.
    setReadOnly(!editable || (m_alwaysReadOnly && !criterion));
    if (m_alwaysReadOnly && m_criterionAllowed)
        setFocusPolicy(criterion ? Qt::ClickFocus : Qt::NoFocus);
}

void DbEdit::focusOutEvent(QFocusEvent *event)
{
    // The base class goes first because it emits editingFinished, so listeners to exited find the
    // text already redrawn.
    QLineEdit::focusOutEvent(event);
    // another window or a menu taking the focus for a while is not leaving the field
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        emit exited();
}

void DbEdit::keyPressEvent(QKeyEvent *event)
{
    if (!m_alwaysReadOnly && isReadOnly() && BrowseHint::tell(this, *m_link, *event))
        return;
    const QString typed = event->text();
    // Backspace and control shortcuts carry no printable character, so they pass on to the base
    // class.
    if (m_digitsOnly && !isReadOnly() && typed.size() == 1 && typed[0].isPrint() &&
        !(typed[0] >= QLatin1Char('0') && typed[0] <= QLatin1Char('9'))) {
        services::MessageService::current().beep();
        return;
    }

    const dataset::Column *c = m_link->columnInfo();
    const dataset::NumberKind kind = c ? dataset::numberKind(*c) : dataset::NumberKind::NotANumber;
    // the keypad's decimal key gives a point or a comma depending on the keyboard
    const bool decimalKey = event->key() == Qt::Key_Period || event->key() == Qt::Key_Comma;
    if (!isReadOnly() && decimalKey &&
        (kind == dataset::NumberKind::Decimal || kind == dataset::NumberKind::Amount)) {
        insert(QStringLiteral(",")); // the validator refuses a second one
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// On false, value is left untouched.
bool DbEdit::parse(const QString &text, QVariant *value) const
{
    const dataset::Column *c = m_link->columnInfo();
    if (!c) {
        *value = text;
        return true;
    }
    db::Value read;
    if (!dataset::readTypedText(*c, text, &read))
        return false;
    *value = read.toVariant();
    return true;
}

void DbEdit::userEdited(const QString &typed)
{
    const dataset::Column *c = m_link->columnInfo();
    QString text = typed;
    if (c && c->upperCase && text != text.toUpper()) {
        // setText sends the cursor to the end, so its place is kept for typing mid-word. It does
        // not emit textEdited, so this method is not entered again.
        const int cursor = cursorPosition();
        text = text.toUpper();
        setText(text);
        setCursorPosition(cursor);
    }
    dataset::Dataset *d = m_link->dataset();
    if (d->state() == dataset::State::Search) {
        m_link->write(db::Value(text));
        return;
    }
    QVariant value;
    if (parse(text, &value)) {
        d->clearInputError(m_link->column());
        m_link->write(db::Value::fromVariant(value));
        return;
    }
    // The name comes from setCaption, else the column's label, else the bare column name.
    const QString caption = !m_caption.isEmpty() ? m_caption
                            : c                  ? c->displayLabel
                                                 : m_link->column();
    d->setInputError(m_link->column(), dataset::unreadableTextMessage(text, caption));
}

} // namespace controls
