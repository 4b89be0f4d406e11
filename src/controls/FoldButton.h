#pragma once

#include <QToolButton>

namespace controls
{

// A small arrow that shows and hides a panel: pointing right while the panel is folded away,
// down while it is open. Tells when it folds and unfolds.
class FoldButton : public QToolButton
{
    Q_OBJECT
public:
    // Starts folded, with `panel` hidden.
    explicit FoldButton(QWidget *panel, QWidget *parent = nullptr);

    bool isFolded() const { return !isChecked(); }
    void setFolded(bool folded) { setChecked(!folded); }

signals:
    void folded();
    void unfolded();

private:
    QWidget *m_panel;
};

} // namespace controls
