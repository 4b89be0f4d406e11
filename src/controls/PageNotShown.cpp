#include "PageNotShown.h"

#include <QStackedWidget>
#include <QWidget>

namespace controls
{

bool onPageNotShown(const QWidget *widget)
{
    if (widget->isVisible() || !widget->window()->isVisible())
        return false;
    return !widget->isHidden() || qobject_cast<const QStackedWidget *>(widget->parentWidget());
}

} // namespace controls
