#pragma once

#include <QLineEdit>

namespace dataset
{
class Dataset;
}

namespace controls
{

// A white box that moves the dataset, key by key, to the first row whose value in the current
// ordering column begins with the text typed. While empty it says which column that is.
class IncrementalSearchBox : public QLineEdit
{
    Q_OBJECT
public:
    explicit IncrementalSearchBox(dataset::Dataset *dataset, QWidget *parent = nullptr);
    void setUpperCase(bool on) { m_upperCase = on; }

private:
    void typed(const QString &text);
    void showWhatItSearches();

    dataset::Dataset *m_dataset;
    bool m_upperCase = true;
};

} // namespace controls
