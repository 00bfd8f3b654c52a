#pragma once

// The row dialog ("Строка отчета"): code, designation, name, chapter, the computed flag and
// the validity interval of a row of the current template. The code's upper bound follows the
// template's code length (the data module's ROWNUM range). Opened by the data module after a
// row is inserted or put into edit state; one modal use; GUI thread only.

#include "frame/FormDBBlank.h"

#include <memory>

namespace Ui {
class FormRowContent;
}
class QLabel;
class QToolButton;
class TDBSpinEdit;
class TrDBEdit;
class TrDBLookupCombo;

class TFormRow : public TFormDBBlank
{
    Q_OBJECT

public:
    TFormRow(
        QWidget *parent, TDataSet *dataSet, int newWordForm = 2, QList<TDataSet *> related = {});
    ~TFormRow() override;

    void FormCreate();

    QLabel *reportText = nullptr; // StaticText1
    TDBSpinEdit *RowNum = nullptr;
    TrDBLookupCombo *chapterCombo = nullptr; // DBLookupComboBox1
    QToolButton *NullChapter = nullptr;

private:
    std::unique_ptr<Ui::FormRowContent> ui;
};
