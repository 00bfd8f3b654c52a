#pragma once

// The register's search dialog ("Выбор отчетов"): narrows the register to an organisation, a
// template, a period and optionally the unchecked entries. One dialog lives with each register
// window, so its choices survive between showings. Shown modally by the main window's search
// command; GUI thread only.

#include "catalogue/RepFindCriteria.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QPushButton;
class QToolButton;
class TDataSet;
class TrDBLookupCombo;

namespace Ui {
class FormRepFind;
}

class TFormRepFind : public QDialog
{
    Q_OBJECT

public:
    // The dialog acts on the register data set and the register window's caption.
    TFormRepFind(TDataSet *reportList, QWidget *registerWindow, QWidget *parent = nullptr);
    ~TFormRepFind() override;

    TrDBLookupCombo *Branch = nullptr;
    TrDBLookupCombo *Report = nullptr;
    TrDBLookupCombo *Period = nullptr;
    QToolButton *NullBranch = nullptr;
    QToolButton *NullReport = nullptr;
    QToolButton *NullPeriod = nullptr;
    QCheckBox *onlyUncheckedBox = nullptr; // CheckBox1
    QPushButton *BBFind = nullptr;
    QPushButton *closeButton = nullptr; // acceptButton
    QPushButton *cancelSearchButton = nullptr; // cancelButton
    QPushButton *helpButton = nullptr; // BitBtn3: helpButton

    // What the lists and the check box hold now.
    TRepFindCriteria Criteria() const;

    // The main window's filter button: shown pressed or not. The register window sets it; the
    // default presses the frame's search command.
    static std::function<void(bool down)> SetFilterButtonDown;
    static bool FilterButtonDown();

    // Whether the register is filtered by a search: its filter differs from the base filter.
    static bool RegisterFiltered(const TDataSet *reportList);

    void FormActivate();
    void BBFindClick();
    void onCancelSearchClicked();
    void NullBranchClick();
    void NullReportClick();
    void NullPeriodClick();
    void FormClose();

    // Shows the dialog modally through the message service's dialog runner; returns its result.
    int Execute();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    // The filter button and the data module's record of the search (new entries take its values).
    void ShowSearchState(bool down);

    std::unique_ptr<Ui::FormRepFind> ui;
    TDataSet *m_reportList;
    QWidget *m_registerWindow;
    QString m_savedReportFilter;
    bool m_filterSaved = false;
};
