#pragma once

// The column dialog ("Столбец отчета"): number, designation, title, display format, computed
// flag, carry-over of figures from an earlier period with its source column, and the validity
// interval of a column of the current template. COPYMODE "0", "1", "2" carry the figures over
// (from the previous period, the beginning of the year, the same period a year earlier) from
// the source column, the column itself when none is chosen ("(текуший)"); "3" ("не
// переносить", offered for existing columns) carries nothing over and has no source column.
// Opened by the data module after a column is inserted or put into edit state; one modal use;
// GUI thread only.

#include "frame/FormDBBlank.h"

#include <memory>

namespace Ui {
class FormColumnContent;
}
class QLabel;
class TDBRadioGroup;
class TDBSpinEdit;
class TrCloneTable;
class TrDBLookupCombo;

class TFormColumn : public TFormDBBlank
{
    Q_OBJECT

public:
    TFormColumn(
        QWidget *parent, TDataSet *dataSet, int newWordForm = 1, QList<TDataSet *> related = {});
    ~TFormColumn() override;

    // Carry-over items in order and what each stores.
    static QStringList CopyModeItems();
    static QStringList CopyModeValues();
    enum { CopyNone = 3 }; // the index of "не переносить"

    void FormActivate();
    void SourceColChange();
    void CopyModeClick();

    QLabel *reportText = nullptr; // StaticText1
    TDBSpinEdit *numberEdit = nullptr; // DBSpinEdit1
    TDBRadioGroup *CopyMode = nullptr;
    TrDBLookupCombo *SourceCol = nullptr;
    // The columns of the current template offered as source columns.
    TrCloneTable *ColumnClone() const { return m_columnClone.get(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::FormColumnContent> ui;
    std::unique_ptr<TrCloneTable> m_columnClone;
    bool m_activated = false;
    bool m_inRule = false;
};
