#pragma once

// The register entry dialog ("Отчет"): organisation, template, period and unit of a filled
// report, with "Данные" to go straight on to its figures. For a new entry "Данные" offers to
// carry the figures over from the previous period. The data module opens it after an entry is
// inserted or put into edit state (and the view command in browse state). One modal use;
// GUI thread only.

#include "frame/FormDBBlank.h"

#include <QList>

#include <functional>
#include <memory>

class QPushButton;
class QToolButton;
class TDataSet;
class TrDBLookupCombo;

namespace Ui {
class FormRepEditContent;
}

class TFormRepEdit : public TFormDBBlank
{
    Q_OBJECT

public:
    // related: the template table, the valid periods, all periods, the organisations and the
    // units, in this order.
    TFormRepEdit(QWidget *parent, TDataSet *dataSet, int newWordForm, QList<TDataSet *> related);
    ~TFormRepEdit() override;

    TrDBLookupCombo *branchCombo = nullptr; // DBLookupComboBox1
    TrDBLookupCombo *reportCombo = nullptr; // DBLookupComboBox2
    TrDBLookupCombo *periodCombo = nullptr; // DBLookupComboBox3
    TrDBLookupCombo *unitCombo = nullptr; // DBLookupComboBox4
    QPushButton *dataButton = nullptr; // BitBtn4

    void FormActivate();
    void onReportChosen();
    void onDataClicked();
    void FormDestroy();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TDataSet *Related(int index) const;

    std::unique_ptr<Ui::FormRepEditContent> ui;
    QList<TDataSet *> m_related;
    QString m_savedReportFilter;
    bool m_filterSaved = false;
    // The organisations list narrowed to those the user may enter figures for, while editing.
    bool m_objectsNarrowed = false;
    bool m_objectsWereFiltered = false;
    bool m_activated = false;
};
