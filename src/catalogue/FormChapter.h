#pragma once

// The chapter dialog ("Раздел отчета"): number, name and validity interval of a chapter of the
// current template. Opened by the data module after a chapter is inserted or put into edit
// state; one modal use; GUI thread only.

#include "frame/FormDBBlank.h"

#include <memory>

namespace Ui {
class FormChapterContent;
}
class QLabel;
class TDBSpinEdit;
class TrDBEdit;

class TFormChapter : public TFormDBBlank
{
    Q_OBJECT

public:
    TFormChapter(
        QWidget *parent, TDataSet *dataSet, int newWordForm = 1, QList<TDataSet *> related = {});
    ~TFormChapter() override;

    QLabel *reportText = nullptr; // StaticText1
    TDBSpinEdit *numberEdit = nullptr; // DBSpinEdit1
    TrDBEdit *nameEdit = nullptr; // DBEdit1

private:
    std::unique_ptr<Ui::FormChapterContent> ui;
};
