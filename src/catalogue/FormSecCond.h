#pragma once

// The second-element dialog of a condition ("Проверочные строки", "Проверочные столбцы",
// "Проверочные ячейки"): for new elements a range of rows (or columns) of a template, with the
// column of cell elements and a factor, created at once by the server procedure SAVEREPCOND;
// for an existing element its row (or column), column and factor. The kind of the condition
// (row, column or cell) decides which lists are offered. The data module opens it after an
// element is inserted or put into edit state; the inserted record serves only as the edit
// buffer and is cancelled once the procedure has made the elements. One modal use; GUI thread
// only. While it is open it narrows the data module's RowClone and ColumnClone with filters of
// its own and clears them when it goes.

#include "frame/FormDBBlank.h"

#include <memory>

namespace Ui {
class FormSecCondContent;
}
class QGroupBox;
class QLabel;
class QPushButton;
class TrCloneTable;
class TrDBEdit;
class TrDBLookupCombo;
class TStoredProc;

class TFormSecCond : public TFormDBBlank
{
    Q_OBJECT

public:
    TFormSecCond(
        QWidget *parent, TDataSet *dataSet, int newWordForm = 3, QList<TDataSet *> related = {});
    ~TFormSecCond() override;

    // The symbol of a relation code: its place in "EeGgLl" gives "=", "≠", "≥", ">", "≤", "<";
    // "?" for an empty or unknown code.
    static QString CondSymbol(const QString &code);
    // The kind of a condition by its main element: 'r' row (MAINCOL null), 'c' column (MAINROW
    // null), 'e' cell (both set).
    static QChar ConditionKind(const QVariant &mainRow, const QVariant &mainCol);

    void FormActivate();
    void FormDestroy();
    void ReportChange();
    void onFirstRowChanged();
    void onSignClicked();
    void onAcceptClicked();

    QChar Kind() const { return m_kind; }
    const QString &ExcludeFilter() const { return m_excludeFilter; }
    bool Inserting() const;

    QGroupBox *testedCellBox = nullptr; // GroupBox2
    QLabel *relationText = nullptr; // StaticText4
    QLabel *rowsLabel = nullptr; // Label1
    TrDBLookupCombo *Report = nullptr;
    TrDBLookupCombo *firstRowCombo = nullptr; // MainElem1
    TrDBLookupCombo *lastRowCombo = nullptr; // MainElem2
    TrDBLookupCombo *SecElem = nullptr;
    TrDBEdit *Factor = nullptr;
    QPushButton *signButton = nullptr; // Button1
    TrCloneTable *mainElementClone() const { return m_mainElementClone.get(); } // MainDataSet2
    TStoredProc *SaveRepCond() const { return m_saveRepCond.get(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    TDataSet *FirstList() const;
    void ClearListFilters();

    std::unique_ptr<Ui::FormSecCondContent> ui;
    std::unique_ptr<TrCloneTable> m_mainElementClone; // m_mainDataSet2
    std::unique_ptr<TDataSource> m_dataSource1;
    std::unique_ptr<TStoredProc> m_saveRepCond;
    QChar m_kind = QLatin1Char('r');
    QString m_excludeFilter;
    bool m_activated = false;
    bool m_filtersSet = false;
    bool m_ready = false;
};
