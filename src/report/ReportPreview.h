#pragma once

#include "PreparedReport.h"

#include <QPrinter>
#include <QWidget>

class QLabel;
class QScrollArea;
class QAction;

namespace report
{

class PageView;

// The preview of a prepared report: zoom, pages, print, save and load, find, PDF export.
class ReportPreview : public QWidget
{
    Q_OBJECT
public:
    enum class Zoom { WholePage, Normal, PageWidth };

    explicit ReportPreview(const PreparedReport &report, QWidget *parent = nullptr);

    // The icon theme's names the preview uses.
    static QStringList iconNames();

    const PreparedReport &report() const { return m_report; }
    int currentPage() const { return m_page; }
    QString pageText() const;
    void goToPage(int page);
    void setZoom(Zoom zoom);
    Zoom zoom() const { return m_zoom; }
    // Screen pixels a page point takes at the current zoom.
    double scale() const;
    bool saveTo(const QString &path) const;
    bool loadFrom(const QString &path);
    // Moves to the next page holding the text; false if there is none.
    bool findNext(const QString &text);

    QAction *actionFirst = nullptr;
    QAction *actionPrevious = nullptr;
    QAction *actionNext = nullptr;
    QAction *actionLast = nullptr;
    QAction *actionWholePage = nullptr;
    QAction *actionNormal = nullptr;
    QAction *actionPageWidth = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void askSave();
    void askLoad();
    void askPdf();
    void askFind();
    void printReport();

    PreparedReport m_report;
    QPrinter m_printer;
    int m_page = 0;
    Zoom m_zoom = Zoom::PageWidth;
    QScrollArea *m_scroll = nullptr;
    PageView *m_view = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_status = nullptr;
    bool m_centred = false;
};

} // namespace report
