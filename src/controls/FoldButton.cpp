/*
 * The checked state drives everything: a click or setFolded() raises toggled, which turns the
 * arrow, shows or hides the panel and emits the matching signal.
 */
#include "FoldButton.h"

namespace controls
{

FoldButton::FoldButton(QWidget *panel, QWidget *parent) : QToolButton(parent), m_panel(panel)
{
    setCheckable(true);
    setAutoRaise(true);
    setArrowType(Qt::RightArrow);
    setFocusPolicy(Qt::NoFocus);
    m_panel->hide();
    connect(this, &QToolButton::toggled, this, [this](bool open) {
        setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_panel->setVisible(open);
        if (open)
            emit unfolded();
        else
            emit folded();
    });
}

} // namespace controls
