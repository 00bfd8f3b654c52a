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

    TrDBGrid *rowsGrid = nullptr; // DBGrid2: rows
    TrDBGrid *chaptersGrid = nullptr; // DBGrid3: chapters
    TrDBGrid *columnsGrid = nullptr; // DBGrid4: columns
    TrDBGrid *conditionsGrid = nullptr; // RxDBGrid1: conditions
    TrDBGrid *secondElementsGrid = nullptr; // RxDBGrid2: second elements of the current condition
    TrDBMemo *recommendationMemo = nullptr; // DBMemo1
    QTabWidget *pages = nullptr; // PageControl1
    QWidget *structurePage = nullptr; // TabSheet1: "Структура"
    QWidget *conditionsPage = nullptr; // TabSheet2: "Проверки"
    QWidget *groupsPage = nullptr;     // "Группы": the groups of templates
    TrDBGrid *groupsGrid = nullptr;
    QSplitter *splitter = nullptr; // Splitter1

    TDataSource *DSChapter() const { return m_dsChapter.get(); }
    TDataSource *DSRepCond() const { return m_dsRepCond.get(); }
    TDataSource *DSCondRep() const { return m_dsCondRep.get(); }
    TDataSource *DSRepGroups() const { return m_dsGroups.get(); }

    // The grid whose entry rule applies (the last one that had the focus).
    TrDBGrid *FocusedGrid() const { return m_focused; }

    void FormCreate();
    void FormDestroy();
    void FormActivate() override;
    void FormDeactivate() override;
    // Entering a structure grid (templates, chapters, rows, columns).
    void onStructureGridEntered(TrDBGrid *grid);
    // Entering a conditions grid (conditions, their second elements).
    void onConditionsGridEntered(TrDBGrid *grid);
    void rowsGridCellParams(TrDBGrid *grid, const QModelIndex &index, QColor &background);
    void conditionsGridCellParams(const QModelIndex &index, QColor &background);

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
    std::unique_ptr<TDataSource> m_dsGroups;
    TrDBGrid *m_focused = nullptr;
};
