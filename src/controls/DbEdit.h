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

// A one-line field on a dataset column: texts, numbers (comma as decimal separator) and dates
// (dd/mm/yyyy). Typing in a capitals column turns the text into capitals as it is typed.
class DbEdit : public QLineEdit
{
    Q_OBJECT
public:
    DbEdit(dataset::Dataset *dataset, const QString &column, QWidget *parent = nullptr);

    FieldLink *link() const { return m_link; }

    // The value a text stands for in this column; false if it cannot be read.
    bool parse(const QString &text, QVariant *value) const;

private:
    void show(const QVariant &value);
    void userEdited(const QString &text);

    FieldLink *m_link = nullptr;
};

} // namespace controls
