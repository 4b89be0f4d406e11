#pragma once

#include <QCheckBox>

namespace dataset
{
class Dataset;
}

namespace controls
{

class FieldLink;

// A yes/no column stored as "S" or "N".
class DbCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    DbCheckBox(const QString &caption, dataset::Dataset *dataset, const QString &column,
               QWidget *parent = nullptr);
    FieldLink *link() const { return m_link; }

private:
    FieldLink *m_link = nullptr;
};

} // namespace controls
