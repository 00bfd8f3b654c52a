#pragma once

#include <QAbstractScrollArea>
#include <QList>
#include <QPoint>

class TQRPrinter;

// The preview pane: an ordered list of prepared reports, one of them current, whose current
// page it shows at a zoom in percent with scroll bars. A report is in the list at most once;
// a report whose pages are deleted leaves the list by itself.
class TQRPreview : public QAbstractScrollArea
{
    Q_OBJECT
public:
    enum ZoomMode { zmPercent, zmPageWidth, zmWholePage };
    static constexpr int kMinZoom = 2;
    static constexpr int kMaxZoom = 2000;

    explicit TQRPreview(QWidget *parent = nullptr);
    ~TQRPreview() override;

    int reportCount() const { return int(m_reports.size()); }
    int currentIndex() const { return m_reports.indexOf(m_current); }
    TQRPrinter *current() const { return m_current; }
    TQRPrinter *report(int index) const;
    int indexOf(TQRPrinter *printer) const { return int(m_reports.indexOf(printer)); }

    int addReport(TQRPrinter *printer);
    int removeReport(TQRPrinter *printer);
    void showReport(TQRPrinter *printer);
    void replaceReport(TQRPrinter *oldPrinter, TQRPrinter *newPrinter);

    int pageNumber() const { return m_page; }
    int pageCount() const;
    // Ignored outside 1..page count. Scroll returns to the top left unless kept.
    void setPageNumber(int page, bool keepScroll = false);

    int zoom() const { return m_zoom; }
    ZoomMode zoomMode() const { return m_zoomMode; }
    void setZoom(int percent);
    void zoomToWidth();
    void zoomToFit();

    bool isDragging() const { return m_dragging; }
    // Set while the owning window is being destroyed: removed reports make none current.
    void setDestroying(bool on) { m_destroying = on; }

    // Pixels of the screen to the millimetre at the current zoom.
    double pixelsPerMm() const;

signals:
    void reportAdded(TQRPreview *pane, TQRPrinter *printer);
    void reportRemoved(TQRPreview *pane, TQRPrinter *printer);
    void reportReplaced(TQRPreview *pane, TQRPrinter *oldPrinter, TQRPrinter *newPrinter);
    void pageChanged(int page);
    void zoomChanged(int zoom);
    void pagesChanged();
    void scrolled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void watch(TQRPrinter *printer);
    void unwatch(TQRPrinter *printer);
    void printerDestroyed(QObject *object);
    void updateScrollBars();
    QSizeF pageSizeMm() const;
    QSize pagePixels() const;
    void applyZoomMode();

    QList<TQRPrinter *> m_reports;
    TQRPrinter *m_current = nullptr;
    int m_page = 1;
    int m_zoom = 100;
    ZoomMode m_zoomMode = zmPercent;
    bool m_dragging = false;
    QPoint m_dragStart;
    bool m_destroying = false;
};
