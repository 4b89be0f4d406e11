#pragma once

#include <QHeaderView>
#include <QString>

namespace controls
{

// A grid's column titles, which keep their size hint while the titles stay the same. Qt's own
// header forgets it at every reset of the rows and measures every title again: a tenth of a move
// to another order's lines.
class GridHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit GridHeader(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    QString contentKey() const;

    mutable QString m_key;
    mutable QSize m_hint;
    mutable QString m_fontKey; // the font's part of the key, made again when the font changes
};

} // namespace controls
