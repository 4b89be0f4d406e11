#pragma once

#include "Dataset.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class QWidget;

namespace controls
{

// Ties one widget to one column of a dataset: shows the value whenever the row, the state or the
// column changes, lets the widget write only in edit, insert and search, and colours it by state.
// Browsing, a widget on screen takes its value at the next turn of the event loop, before it is
// painted (ShownAtNextTurn), and a widget on a page not shown (another tab of a window on screen)
// when the page is shown, not at every move of the rows; editing or searching, each value is
// shown at once, since the window may read it from the widget.
class FieldLink : public QObject
{
    Q_OBJECT
public:
    using Show = std::function<void(const db::Value &value)>;
    using SetEditable = std::function<void(bool editable)>;

    FieldLink(QWidget *widget, dataset::Dataset *dataset, const QString &column, Show show,
              SetEditable setEditable);
    ~FieldLink() override;

    dataset::Dataset *dataset() const { return m_dataset; }
    const QString &column() const { return m_column; }
    // The dataset's description of the column, or nullptr before the dataset is open.
    const dataset::Column *columnInfo() const;
    bool isEditable() const;
    // Some controls keep their own colour whatever the state.
    void setColourExempt(bool exempt);
    // A field read-only on screen that still takes criteria: the search colour while searching,
    // the plain one otherwise.
    void setColourOnlyInSearch(bool on);

    // Called by the widget when the user changed the value.
    void write(const db::Value &value);
    // Shows the dataset's value again, at once (a widget undoing what the user did to it).
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Follows a change of the dataset: browsing, the value waits for its page, and when the
    // rows moved, for the next turn.
    void follow(bool rowsMoved);
    void showValue();
    void applyState();

    QWidget *m_widget;
    QPointer<dataset::Dataset> m_dataset;
    QString m_column;
    Show m_show;
    SetEditable m_setEditable;
    bool m_writing = false;
    bool m_waiting = false; // for its page to be shown
    bool m_colourExempt = false;
    bool m_colourOnlyInSearch = false;
    struct Applied {
        dataset::State state;
        bool editable;
    };
    std::optional<Applied> m_appliedFor; // the state the widget's editability and colour are for
};

} // namespace controls
