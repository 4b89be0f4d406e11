#pragma once

#include "AreaDiLavoro.h"
#include "Dataset.h"
#include "DbGrid.h"
#include "IncrementalSearchBox.h"
#include "TfrmArchivio.h"
#include "TfrmMaster.h"

#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>

// An archive window as the benchmarks drive it: opened from the menu, painted on demand.
struct Window {
    TfrmArchivio *form = nullptr;
    dataset::Dataset *data = nullptr;
    controls::DbGrid *grid = nullptr;
    controls::IncrementalSearchBox *search = nullptr;
};

inline void paint(Window &w)
{
    w.grid->viewport()->repaint();
}

// The window of a menu item of the archives (its name, "mnuArticoli").
inline Window openWindow(TfrmMaster &main, const QString &menu)
{
    main.voceMenu(menu)->trigger();
    Window w;
    w.form = qobject_cast<TfrmArchivio *>(main.workspace()->activeSubWindow()->widget());
    w.data = w.form->datasetPrincipale();
    w.grid = w.form->findChild<controls::DbGrid *>();
    w.search = w.form->findChild<controls::IncrementalSearchBox *>();
    QApplication::processEvents();
    paint(w);
    return w;
}

inline Window openCustomers(TfrmMaster &main)
{
    return openWindow(main, QStringLiteral("mnuClienti"));
}

inline void closeAll(TfrmMaster &main)
{
    main.workspace()->closeAllSubWindows();
    QApplication::processEvents();
}
