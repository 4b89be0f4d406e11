#pragma once

#include "DatasetModel.h"

#include <QComboBox>

namespace controls
{

class FieldLink;

// A drop-down look-up: shows a column of the look-up dataset's current row; its list shows the
// look-up rows. A name typed into the box (spaces included) is sought in the whole look-up by
// its ordering, and the box shows what was typed; Enter, Tab or leaving the box takes the row
// found, Escape gives the previous one back, a letter that matches nothing is refused with a
// beep. The drop-down opens on the row with rows before and after it. Choosing a row moves the
// look-up, which writes its key into the source dataset (see Dataset::setKeySource), or a criterion
// while the source searches; then Delete or Backspace removes the criterion. Every drop-down reads
// the look-up again and gives the list the box's own width. The look-up follows its source only
// while the box is on screen: rows passed by meanwhile cost nothing.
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

    // The text typed and not yet taken; empty when none.
    const QString &typedText() const { return m_typed; }
    // Takes the row found for the text typed, if any (Enter handled by a window does this first).
    void takeTyped();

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
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void readOnWhileClosed();
    void followLookup();
    void chosen(int row);
    // Seeks `typed` (empty: the typing given up, the previous row back).
    void retype(const QString &typed);

    dataset::Dataset *m_lookup;
    dataset::DatasetModel *m_model;
    FieldLink *m_link = nullptr;
    QString m_shown;
    QString m_typed;
    bool m_following = false;
    bool m_followsSource = true;
};

} // namespace controls
