#pragma once

#include "DatasetModel.h"

#include <QComboBox>

namespace controls
{

class FieldLink;

// A drop-down look-up: shows a column of the look-up dataset's current row; its list shows the
// look-up rows. Choosing a row moves the look-up, which writes its key into the source dataset
// (see Dataset::setKeySource), or a criterion while the source searches; then Delete or Backspace
// removes the criterion. Every drop-down reads the look-up again and gives the list the box's own
// width. The look-up follows its source only while the box is on screen: rows passed by
// meanwhile cost nothing.
class DbLookupCombo : public QComboBox
{
    Q_OBJECT
public:
    static constexpr int MostRowsShown = 15;

    DbLookupCombo(dataset::Dataset *lookup, const QString &shownColumn, QWidget *parent = nullptr);

    void setDropDownColumns(const QVector<dataset::DatasetModel::GridColumn> &columns);
    dataset::Dataset *lookup() const { return m_lookup; }
    bool isEditable() const;
    // Off, the look-up never follows its source: it only gives the source a key (or, in search,
    // a criterion) when a row is chosen.
    void setFollowsSource(bool follows);

    void showPopup() override;
    void hidePopup() override;

signals:
    void droppedDown();
    void closedUp();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void followLookup();
    void chosen(int row);

    dataset::Dataset *m_lookup;
    dataset::DatasetModel *m_model;
    FieldLink *m_link = nullptr;
    QString m_shown;
    bool m_following = false;
    bool m_followsSource = true;
};

} // namespace controls
