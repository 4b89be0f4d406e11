#include "DbEdit.h"

#include "Dataset.h"
#include "DatasetModel.h"
#include "FieldLink.h"

#include <QLocale>

namespace controls
{

DbEdit::DbEdit(dataset::Dataset *dataset, const QString &column, QWidget *parent)
    : QLineEdit(parent)
{
    setObjectName(column);
    m_link = new FieldLink(
        this, dataset, column, [this](const db::Value &v) { show(v.toVariant()); },
        [this](bool editable) { setReadOnly(!editable); });
    connect(this, &QLineEdit::textEdited, this, &DbEdit::userEdited);
    connect(this, &QLineEdit::editingFinished, m_link, &FieldLink::refresh);
}

void DbEdit::show(const QVariant &value)
{
    // the column's size is known once the dataset is open
    if (m_link)
        if (const dataset::Column *c = m_link->columnInfo();
            c && c->maxBytes > 0 && maxLength() != c->maxBytes)
            setMaxLength(c->maxBytes);
    const QString text = dataset::DatasetModel::displayText(value);
    if (text != this->text())
        setText(text);
}

bool DbEdit::parse(const QString &text, QVariant *value) const
{
    const dataset::Column *c = m_link->columnInfo();
    const QString t = text.trimmed();
    if (!c || !(c->isNumeric() || c->isDate())) {
        *value = text;
        return true;
    }
    if (t.isEmpty()) {
        *value = QVariant();
        return true;
    }
    if (c->isDate()) {
        const QDate d = QDate::fromString(t, QStringLiteral("d/M/yyyy"));
        *value = d;
        return d.isValid();
    }
    if (c->scale < 0) {
        db::Money m;
        if (!db::Money::parse(t, &m))
            return false;
        *value = QVariant::fromValue(m);
        return true;
    }
    bool ok = false;
    const QLocale italian(QLocale::Italian, QLocale::Italy);
    const double d = italian.toDouble(t, &ok);
    if (!ok)
        return false;
    *value = d;
    return true;
}

void DbEdit::userEdited(const QString &typed)
{
    const dataset::Column *c = m_link->columnInfo();
    QString text = typed;
    if (c && c->upperCase && text != text.toUpper()) {
        const int cursor = cursorPosition();
        text = text.toUpper();
        setText(text);
        setCursorPosition(cursor);
    }
    if (m_link->dataset()->state() == dataset::State::Search) {
        m_link->write(db::Value(text));
        return;
    }
    QVariant value;
    if (parse(text, &value))
        m_link->write(db::Value::fromVariant(value));
}

} // namespace controls
