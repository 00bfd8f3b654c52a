#pragma once

// The periods window: the reporting periods grouped by kind (a list of kinds beside the grid:
// all periods, years, half-years, quarters, months, weeks, days, intervals, periods on a date),
// the reporting module's working period above them, and the commands "Создать периоды года..."
// and "Сделать рабочим периодом". Works on the dictionaries data module; GUI thread only.

#include "frame/FormMDI.h"

#include <memory>

class QAction;
class QLabel;
class QListWidget;
class QToolBar;
class TDictDM;
namespace Ui {
class FormPeriodsContent;
}

class TFormPeriods : public TFormMDI
{
    Q_OBJECT

public:
    explicit TFormPeriods(TDictDM *dm, QWidget *parent = nullptr);
    ~TFormPeriods() override;

    QListWidget *ListKinds = nullptr;
    QLabel *LabelWork = nullptr;
    QToolBar *toolBar = nullptr; // ToolBar1
    QAction *ACreateYear = nullptr;  // "Создать периоды года..."
    QAction *AWorkPeriod = nullptr;  // "Сделать рабочим периодом"

    void FormActivate() override;
    void FormDeactivate() override;

    void ACreateYearExecute();
    void AWorkPeriodExecute();
    void ShowWorkPeriod();

private:
    void ListKindsChange();

    std::unique_ptr<Ui::FormPeriodsContent> ui;
    TDictDM *m_dm;
};
