#pragma once

// A child window of the frame with one grid bound to a data source. While it is active the
// frame's record actions, locate, column setup and grid printing act on its grid and data; the
// popup menu of the grid offers the frame's record actions. Descendants set the data set of
// DataSource() and call BindDataSource with the data source of their focused grid on
// activation. The frame puts the window into its MDI area (TMainFormMDI::AddChild); closing it
// frees it.

#include <QWidget>

#include <memory>

class QAction;
class QFrame;
class QMenu;
class TDataSource;
class TMainFormMDI;
class TQRDBGridReport;
class TrDBGrid;

class TFormMDI : public QWidget
{
    Q_OBJECT

public:
    explicit TFormMDI(QWidget *parent = nullptr);
    ~TFormMDI() override;

    TMainFormMDI *Frame() const { return m_frame; }
    TDataSource *DataSource() const { return m_dataSource.get(); }
    TrDBGrid *mainGrid() const { return m_grid; } // DBGrid1
    QFrame *mainPanel() const { return m_panel; } // Panel1
    QMenu *popupMenu() const { return m_popup; } // PopupMenu1
    // The grid report of mainGrid (its page header is the report title, the window's caption).
    TQRDBGridReport *gridReport() const { return m_gridReport.get(); } // QRDBGridReport1

    // The popup's items: the frame's actions (null without a frame); a window may put items of
    // its own in their place.
    QAction *insertItem = nullptr; // Insert1
    QAction *editItem = nullptr; // Edit1
    QAction *viewItem = nullptr; // View1
    QAction *deleteItem = nullptr; // Delete1
    QAction *groupDeleteItem = nullptr; // GroupDelete1
    QAction *refreshItem = nullptr; // Refresh1
    QAction *printItem = nullptr; // Print1
    QAction *setupItem = nullptr; // Setup1

    // Called by the frame when the window becomes the active child and when it stops being it.
    // The frame is going: the window no longer reports to it.
    void DetachFrame()
    {
        m_frame = nullptr;
        m_active = false;
    }

    virtual void FormActivate();
    virtual void FormDeactivate();
    // Sets the default item of the popup by the state of the frame's actions.
    void onPopupShown();
    // Double click on a grid: edit, else insert, else view, as the frame's buttons allow.
    void onGridDoubleClicked();

protected:
    void closeEvent(QCloseEvent *event) override;
    // Connects a descendant's further grid: its double click and popup menu act as mainGrid's.
    void AttachGrid(TrDBGrid *grid);

private:
    void FormCreate();

    TMainFormMDI *m_frame = nullptr;
    std::unique_ptr<TDataSource> m_dataSource;
    QFrame *m_panel = nullptr;
    TrDBGrid *m_grid = nullptr;
    std::unique_ptr<TQRDBGridReport> m_gridReport;
    QMenu *m_popup = nullptr;
    bool m_active = false;
};
