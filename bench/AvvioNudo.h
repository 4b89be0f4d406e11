#pragma once

#include "Attachment.h"
#include "Statement.h"
#include "Transaction.h"

#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>

// The bare start the program's is set against: a Qt main window with a menu bar and a status
// bar, an attachment, and, when asked, a read of the years.
namespace AvvioNudo
{

inline void componi(QMainWindow &window)
{
    window.menuBar()->addMenu(QStringLiteral("&Archivi"))->addAction(QStringLiteral("Clienti"));
    window.statusBar()->addWidget(new QLabel(QStringLiteral("Esercizio :")));
    window.setCentralWidget(new QLabel(QStringLiteral("Carnovelta")));
}

inline void leggiAnni(db::Attachment &conn)
{
    db::Transaction tr(conn);
    db::Statement years(conn, tr, QStringLiteral("SELECT * FROM ANNI ORDER BY ANNO"));
    years.execute();
    while (years.fetch()) {
    }
    years.close();
    tr.commit();
}

} // namespace AvvioNudo
