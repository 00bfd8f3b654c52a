#pragma once

// The template dialog ("Отчет"): code, classifier code, name, print form, cumulative and
// single-period flags, period or date, unit, group of templates, read-only flag, the parameters of rows and
// columns in data entry and the validity interval of a template record. The data module opens
// it after a template is inserted or put into edit state (and the view command in browse
// state); the dialog posts or cancels the record itself. One modal use; GUI thread only.

#include "frame/FormDBBlank.h"

#include <QStringList>

#include <memory>

namespace Ui {
class FormReportContent;
}
class QToolButton;
class TDBRadioGroup;
class TDBSpinEdit;
class TrDBComboBox;
class TrDBEdit;
class TrDBLookupCombo;

class TFormReport : public TFormDBBlank
{
    Q_OBJECT

public:
    TFormReport(
        QWidget *parent, TDataSet *dataSet, int newWordForm = 1, QList<TDataSet *> related = {});
    ~TFormReport() override;

    // The print forms offered, as shown and as stored in REPORT.
    static QStringList PrintFormItems();
    static QStringList PrintFormValues();

    TrDBEdit *RepCode = nullptr;
    TrDBEdit *OKUD = nullptr;
    TrDBEdit *nameEdit = nullptr; // DBEdit1
    TrDBComboBox *printFormCombo = nullptr; // RxDBComboBox1
    TDBRadioGroup *periodKindGroup = nullptr; // DBRadioGroup1
    TrDBLookupCombo *unitCombo = nullptr; // DBLookupComboBox1
    TDBSpinEdit *RowNumSize = nullptr;
    QToolButton *NullReport = nullptr;
    QToolButton *NullUnit = nullptr;
    QToolButton *RefreshUnit = nullptr;
    TrDBLookupCombo *groupCombo = nullptr; // the template's group (REPGROUP), or none
    QToolButton *clearGroupButton = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::FormReportContent> ui;
};
