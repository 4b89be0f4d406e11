#pragma once

#include <QLineEdit>
#include <QVariant>

namespace dataset
{
class Dataset;
}

namespace controls
{

class FieldLink;

// A one-line field on a dataset column: texts, numbers and dates (dd/mm/yyyy). Typing in a
// capitals column turns the text into capitals as it is typed; a text column takes no more than
// the column holds. Whole numbers take digits only; amounts and rates take digits and one
// decimal comma (a point or the keypad's decimal key gives the comma). A text that still cannot
// be read keeps the row from being posted, with a message naming the field. Tells when the focus
// leaves it.
class DbEdit : public QLineEdit
{
    Q_OBJECT
public:
    DbEdit(dataset::Dataset *dataset, const QString &column, QWidget *parent = nullptr);

    FieldLink *link() const { return m_link; }

    // The value a text stands for in this column; false if it cannot be read.
    bool parse(const QString &text, QVariant *value) const;
    // The label the refusal message names; the column's own label otherwise.
    void setCaption(const QString &caption) { m_caption = caption; }
    // Only the digits 0 to 9 can be typed; any other printable character beeps.
    void setDigitsOnly(bool on) { m_digitsOnly = on; }
    // Shows the column in every state, never writes it.
    void setAlwaysReadOnly(bool on);
    // Read-only always, yet a criterion can be typed while the dataset searches (after a click:
    // Tab still passes the field by).
    void setCriterionAllowed(bool on);
    // Amounts without trailing zeros ("37,5", "45") instead of at least two decimals.
    void setShortAmounts(bool on) { m_shortAmounts = on; }
    // Numbers as the lists show them ("37.773,42"): for fields that are only read.
    void setListFormat(bool on) { m_listFormat = on; }

signals:
    // The focus left the field for another control (not for another window or a menu).
    void exited();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void show(const QVariant &value);
    void userEdited(const QString &text);
    void adaptToColumn();

    void applyEditable(bool editable);

    FieldLink *m_link = nullptr;
    QString m_caption;
    bool m_adapted = false;
    bool m_digitsOnly = false;
    bool m_alwaysReadOnly = false;
    bool m_criterionAllowed = false;
    bool m_shortAmounts = false;
    bool m_listFormat = false;
};

} // namespace controls
