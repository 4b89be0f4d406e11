#pragma once

#include <QWidget>

// The about window, also the splash screen at start. Closes itself 3 seconds after creation.
class TfrmAbout : public QWidget
{
    Q_OBJECT
public:
    static constexpr int DurataMs = 3000;

    explicit TfrmAbout(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
