#pragma once

// The summary report dialog ("Сводный отчет"): the figures of one template for one period
// consolidated over organisations, either for one organisation with the organisations below it,
// for all branches of the owner, or for the owner with all its branches. "Подготовить" has the
// server sum the figures into the work table under a negative DATAID and opens the report data
// window read-only on them.
//
// Lives for one modal showing; while it is open it narrows the data module's template table
// (only consolidating templates for the first choice) and gives that table its filter back when
// it is destroyed. GUI thread only; needs the data module DM1 with its tables open.

#include "frame/FormAction.h"

#include <QString>
#include <QVariant>

#include <memory>

class QButtonGroup;
class QGroupBox;
class QRadioButton;
class TrDBLookupCombo;
namespace Ui {
class FormRepSum;
}

class TFormRepSum : public TFormAction
{
    Q_OBJECT

public:
    // What is consolidated: the items of the Branch group, by index.
    enum TBranchItem { biParent = 0, biAllBranches = 1, biOwnerWithBranches = 2 };

    explicit TFormRepSum(QWidget *parent = nullptr);
    ~TFormRepSum() override;

    QGroupBox *Branch = nullptr;
    TrDBLookupCombo *branchCombo = nullptr; // Branch1
    TrDBLookupCombo *Report = nullptr;
    TrDBLookupCombo *Period = nullptr;

    // The chosen item of Branch (-1 when none), and choosing one as the user does (runs
    // BranchClick).
    int BranchIndex() const;
    void SetBranchIndex(int index);
    QRadioButton *BranchItem(int index) const;

    // The template table's filter when the dialog opened.
    const QString &SavedReportFilter() const { return m_reportFilter; }

    // The text shown when the consolidation holds no figures at all.
    static QString EmptyResultText();

    void BranchClick();
    // "Подготовить": runs the consolidation and opens the data window on it. The dialog has
    // already been accepted when this runs, so it closes whatever happens here.
    void onAcceptClicked();

private:
    void FormCreate();
    void FormDestroy();
    // Whether the work table holds any figure under the DATAID.
    static bool HasFigures(const QVariant &dataId);

    std::unique_ptr<Ui::FormRepSum> ui;
    QButtonGroup *m_items = nullptr;
    QString m_reportFilter;
};
