#pragma once

// The dialog of "Перенести в...": chooses the organisation an organisation is to be subordinate
// to, or the top level. Lists every organisation indented by its place in the tree; the
// organisation itself is not offered. One modal use; GUI thread only.

#include "model/DictDM.h"

#include <QDialog>

#include <memory>

namespace Ui {
class FormMoveCompany;
}
class QComboBox;

class TFormMoveCompany : public QDialog
{
    Q_OBJECT

public:
    TFormMoveCompany(const QList<TCompanyNode> &nodes, const QVariant &compId,
        const QVariant &currentHigher, QWidget *parent = nullptr);
    ~TFormMoveCompany() override;

    QComboBox *CBHigher = nullptr;
    // The chosen higher organisation (null: the top level).
    QVariant ChosenHigher() const;

private:
    std::unique_ptr<Ui::FormMoveCompany> ui;
};
