#pragma once

class QWidget;

namespace controls
{

// True for a widget on a page not shown while its top-level window is on screen (another tab, a
// form inside the main window not shown yet or minimised): hidden by a container, or itself a page
// its stack of pages hides. A widget hidden for its own sake, or in a top-level window not yet
// shown, is not on such a page. The data-aware widgets there show their row when their page is
// shown, not at every move of the rows.
bool onPageNotShown(const QWidget *widget);

} // namespace controls
