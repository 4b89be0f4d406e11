#pragma once

#include <QTimer>
#include <QWidget>

// A line of text that scrolls from right to left.
class Banner : public QWidget
{
    Q_OBJECT
public:
    explicit Banner(const QString &testo, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_testo;
    int m_scostamento = 0;
    QTimer m_timer;
};
