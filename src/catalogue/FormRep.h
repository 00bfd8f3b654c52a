#pragma once

// The report setup window ("Отчеты"): the templates on the left; for the current template its
// chapters, rows and columns on the tab "Структура" and its check conditions with their second
// elements on the tab "Проверки". The grids follow the data module's master-detail links, so
// every list shows the records of the current template (and condition). The frame's record
// actions, locate and column setup act on the grid that has the focus; a read-only memo under
// everything shows the full name of the current record of the focused structure grid.
// One window exists at a time (object name "FormRep"); GUI thread only.

#include "frame/FormMDI.h"

#include <memory>

class QLabel;
class QSplitter;
class QTabWidget;
class TDataSource;
class TrDBGrid;
class TrDBMemo;

class TFormRep : public TFormMDI
{
    Q_OBJECT

public:
    explicit TFormRep(QWidget *parent = nullptr);
    ~TFormRep() override;

    TrDBGrid *DBGrid2 = nullptr; // rows
    TrDBGrid *DBGrid3 = nullptr; // chapters
    TrDBGrid *DBGrid4 = nullptr; // columns
    TrDBGrid *RxDBGrid1 = nullptr; // conditions
    TrDBGrid *RxDBGrid2 = nullptr; // second elements of the current condition
    TrDBMemo *DBMemo1 = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr; // "Структура"
    QWidget *TabSheet2 = nullptr; // "Проверки"
    QSplitter *Splitter1 = nullptr;

    TDataSource *DSChapter() const { return m_dsChapter.get(); }
    TDataSource *DSRepCond() const { return m_dsRepCond.get(); }
    TDataSource *DSCondRep() const { return m_dsCondRep.get(); }

    // The grid whose entry rule applies (the last one that had the focus).
    TrDBGrid *FocusedGrid() const { return m_focused; }

    void FormCreate();
    void FormDestroy();
    void FormActivate() override;
    void FormDeactivate() override;
    // Entering a structure grid (templates, chapters, rows, columns).
    void DBGrid1Enter(TrDBGrid *grid);
    // Entering a conditions grid (conditions, their second elements).
    void RxDBGrid1Enter(TrDBGrid *grid);
    void DBGrid2GetCellParams(TrDBGrid *grid, const QModelIndex &index, QColor &background);
    void RxDBGrid1GetCellParams(const QModelIndex &index, QColor &background);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool IsStructureGrid(TrDBGrid *grid) const;
    void EnterGrid(TrDBGrid *grid);
    QWidget *Titled(const QString &title, TrDBGrid *grid, QWidget *parent);
    QString FieldAt(TrDBGrid *grid, int row, const char *field) const;

    std::unique_ptr<TDataSource> m_dsChapter;
    std::unique_ptr<TDataSource> m_dsRepCond;
    std::unique_ptr<TDataSource> m_dsCondRep;
    TrDBGrid *m_focused = nullptr;
};
