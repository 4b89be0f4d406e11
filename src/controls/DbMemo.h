#pragma once

#include <QPlainTextEdit>

namespace dataset
{
class Dataset;
}

namespace controls
{

class FieldLink;

// A multi-line field for the long notes. Tells when the focus leaves it for another control.
class DbMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    DbMemo(dataset::Dataset *dataset, const QString &column, QWidget *parent = nullptr);
    FieldLink *link() const { return m_link; }

signals:
    void exited();

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    FieldLink *m_link = nullptr;
    bool m_showing = false;
};

} // namespace controls
