#pragma once

#include <QToolBox>

class QFontMetrics;
class QToolButton;

// The navigator on the left: groups of large-icon items. A click tells the group's caption and the
// item's caption; the main window finds the command through its menu.
class Navigatore : public QToolBox
{
    Q_OBJECT
public:
    static constexpr int LarghezzaVoce = 90;

    explicit Navigatore(QWidget *parent = nullptr);

    void aggiungiGruppo(const QString &caption);
    QToolButton *aggiungiVoce(const QString &caption, bool visibile = true);
    // The item of that caption (as given, whatever lines it is shown on).
    QToolButton *voce(const QString &gruppo, const QString &caption) const;
    // The caption as an item `width` pixels wide shows it: on two lines when it does not fit.
    static QString testoSuRighe(const QString &caption, const QFontMetrics &metrics, int width);

signals:
    void itemClicked(const QString &gruppo, const QString &voce);
};
