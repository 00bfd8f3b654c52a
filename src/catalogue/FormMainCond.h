#pragma once

// The condition dialog ("Условие проверки"): the tested element of a template (a row, a column
// or one cell; an empty row or column means every one), the relation, the recommendations
// shown with a failure, whether the condition is applied in calculation and in force, and its
// validity interval. Once a condition has second elements its kind stays: an open main element
// cannot be narrowed, a single one cannot be opened. The data module opens it after a condition
// is inserted or put into edit state; one modal use; GUI thread only.

#include "frame/FormDBBlank.h"

#include <memory>

namespace Ui {
class FormMainCondContent;
}
class QLabel;
class QToolButton;
class TrDBCheckBox;
class TrDBLookupCombo;
class TrDBMemo;

class TFormMainCond : public TFormDBBlank
{
    Q_OBJECT

public:
    TFormMainCond(
        QWidget *parent, TDataSet *dataSet, int newWordForm = 0, QList<TDataSet *> related = {});
    ~TFormMainCond() override;

    void FormActivate();
    // The enabled state of the null buttons.
    void NullRowActiveChanged();
    // Whether the condition has second elements (the element table, which follows the current
    // condition, has a current record).
    static bool HasSecondElements();

    QLabel *reportText = nullptr; // StaticText1
    TrDBLookupCombo *MainRow = nullptr;
    QToolButton *NullRow = nullptr;
    TrDBLookupCombo *MainCol = nullptr;
    QToolButton *NullCol = nullptr;
    TrDBLookupCombo *relationCombo = nullptr; // RxDBLookupCombo1
    TrDBMemo *recommendationMemo = nullptr; // DBMemo1
    TrDBCheckBox *Calculate = nullptr;
    TrDBCheckBox *Enabled = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::FormMainCondContent> ui;
    bool m_activated = false;
};
