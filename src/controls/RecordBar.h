#pragma once

#include <QFlags>
#include <QToolBar>

class QAction;

namespace dataset
{
class Dataset;
}

namespace controls
{

// The record bar of an archive window: navigation (first, previous, next, last), update (edit,
// insert, delete, post, cancel, optionally refresh) and search (search, count) buttons, each
// enabled only where its command means something in the dataset's state.
class RecordBar : public QToolBar
{
    Q_OBJECT
public:
    enum Part { Navigation = 1, Update = 2, Refresh = 4, Search = 8 };
    Q_DECLARE_FLAGS(Parts, Part)

    RecordBar(dataset::Dataset *dataset, Parts parts, QWidget *parent = nullptr);

    // The icon theme's names the bar uses.
    static QStringList iconNames();
    // Pictures alone, the captions in the tooltips: for a narrow panel. Otherwise the bar drops
    // its captions by itself when it is too narrow for them, before it hides any command.
    void setCompact(bool compact);

    QAction *first = nullptr;
    QAction *prior = nullptr;
    QAction *next = nullptr;
    QAction *last = nullptr;
    QAction *edit = nullptr;
    QAction *insert = nullptr;
    QAction *remove = nullptr;
    QAction *post = nullptr;
    QAction *cancel = nullptr;
    QAction *refresh = nullptr;
    QAction *search = nullptr;
    QAction *count = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateActions();
    void showCaptions(bool shown);
    QAction *make(const QString &caption, const QString &hint, std::function<void()> run);

    dataset::Dataset *m_dataset;
    bool m_compact = false;
    int m_widthWithCaptions = 0;
};

} // namespace controls

Q_DECLARE_OPERATORS_FOR_FLAGS(controls::RecordBar::Parts)
