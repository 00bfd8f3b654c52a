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
    TrDBGrid *DBGrid1() const { return m_grid; }
    QFrame *Panel1() const { return m_panel; }
    QMenu *PopupMenu1() const { return m_popup; }
    // The grid report of DBGrid1 (its page header is the report title, the window's caption).
    TQRDBGridReport *QRDBGridReport1() const { return m_gridReport.get(); }

    // The popup's items: the frame's actions (null without a frame); a window may put items of
    // its own in their place.
    QAction *Insert1 = nullptr;
    QAction *Edit1 = nullptr;
    QAction *View1 = nullptr;
    QAction *Delete1 = nullptr;
    QAction *GroupDelete1 = nullptr;
    QAction *Refresh1 = nullptr;
    QAction *Print1 = nullptr;
    QAction *Setup1 = nullptr;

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
    void PopupMenu1Popup();
    // Double click on a grid: edit, else insert, else view, as the frame's buttons allow.
    void DBGrid1DblClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    // Connects a descendant's further grid: its double click and popup menu act as DBGrid1's.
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
