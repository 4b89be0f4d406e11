#pragma once

#include <QToolBox>

class QToolButton;

// The navigator on the left: groups of large-icon items. A click tells the group's caption and the
// item's caption; the main window finds the command through its menu.
class Navigatore : public QToolBox
{
    Q_OBJECT
public:
    explicit Navigatore(QWidget *parent = nullptr);

    void aggiungiGruppo(const QString &caption);
    QToolButton *aggiungiVoce(const QString &caption, bool visibile = true);
    QToolButton *voce(const QString &gruppo, const QString &caption) const;

signals:
    void itemClicked(const QString &gruppo, const QString &voce);
};
